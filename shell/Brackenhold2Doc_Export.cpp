// The document's decal merge (the decals of another project in place of the scene's own) and the VRML
// export of the level's textured brush surfaces.

#include "entities/DecalTemplate.h"
#include "entities/WarnMessage.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/DialogHost.h"
#include "platform/FileDialog.h"
#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t ANY_ID = 0xFFFFFFFF;

// "%.2f" and "%d" with "." as the decimal point whatever the locale.
void AppendPoint(std::string& out, const _D3DVECTOR& v)
{
    // Negating z mirrors the geometry, which also reverses the winding of each triangle;
    // AppendSurfaceBlock makes up for that by listing the indices backwards.
    out += bh::Format(" %.2f %.2f %.2f,", double(v.x), double(v.y), double(-v.z));
}

// Drops the comma that ends `out` after position `from`, if it is there.
void DropTrailingComma(std::string& out, size_t from)
{
    // When no entry was added, the size still equals `from` and nothing before the list is
    // touched.
    if (out.size() > from && out.back() == ',') out.pop_back();
}

void AppendSurfaceBlock(std::string& out, const std::string& name, const std::vector<_D3DVECTOR>& vertices,
                        int vertex_count, const std::vector<TRIANGLE>& triangles, int triangle_count)
{
    // The name already begins with "DEF ", so it can open the block directly. With suffixes it
    // also names the inner nodes, as in "DEF Brush3Surface0-FACES".
    std::string block = name;
    block += " Transform {\r\n  translation 0 0 0\r\n  children [\r\n    Shape {\r\n      appearance Appearance {\r\n";
    block += "        material Material {\r\n          diffuseColor 0.8 0.8 0.8\r\n        }\r\n      }\r\n";
    block += "      geometry " + name + "-FACES IndexedFaceSet {\r\n        ccw TRUE\r\n        solid TRUE\r\n";
    block += "        coord " + name + "-COORD Coordinate { point [";
    size_t list_start = block.size();
    // The stored count may differ from the vector's length; the smaller one is used so that the
    // loop never reads past the end. The triangles below are limited in the same way.
    const int vn = std::min(vertex_count, int(vertices.size()));
    for (int i = 0; i < vn; i++) {
        // Starts a new line before the first entry and then after every four.
        if (i % 4 == 0) block += "\r\n         ";
        AppendPoint(block, vertices[size_t(i)]);
    }
    DropTrailingComma(block, list_start);
    block += "]\r\n        }\r\n        coordIndex [";
    list_start = block.size();
    const int tn = std::min(triangle_count, int(triangles.size()));
    for (int j = 0; j < tn; j++) {
        if (j % 4 == 0) block += "\r\n         ";
        const TRIANGLE& t = triangles[size_t(j)];
        // In an IndexedFaceSet -1 ends a face. A triangle 0, 1, 2 is written as "2, 1, 0, -1",
        // which keeps its front side outward after the z flip under "ccw TRUE".
        block += bh::Format(" %d, %d, %d, -1,", int(t.i[2]), int(t.i[1]), int(t.i[0]));
    }
    DropTrailingComma(block, list_start);
    block += "]\r\n        }\r\n    }\r\n  ]\r\n}\r\n\r\n";
    out += block;
}

}  // namespace

std::string CBrackenhold2Doc::BuildVRML(World& scene)
{
    std::string text = "#VRML V2.0 utf8\r\n\r\n#Produced by Brackenhold 2000 VRML Exporter\r\n\r\n";
    for (int b = 0; b < scene.brush_count; b++) {
        Brush* brush = scene.brush[b];
        if (brush->type == 11 || brush->type == 13) continue;  // portals and occluders steer the compiler only
        for (int s = 0; s < brush->surface_count && size_t(s) < brush->surface_texture.size(); s++) {
            // Texture index 0 stands for a surface without a material, which is left out.
            if (brush->surface_texture[size_t(s)].index == 0) continue;
            // The name uses the positions in the scene, so skipped brushes and surfaces leave
            // gaps: brush 4, surface 2 is "Brush4Surface2" whatever was left out before it.
            AppendSurfaceBlock(text, bh::Format("DEF Brush%dSurface%d", b, s), brush->surface_vertices[size_t(s)],
                               brush->surface_vertex_count[size_t(s)], brush->surface_tri_indices[size_t(s)],
                               brush->surface_tri_count[size_t(s)]);
        }
        // Curved surfaces are numbered from 0 again; the different word in their names keeps them
        // distinct from the flat surfaces of the same brush.
        for (int s = 0; s < brush->curved_surface_count && size_t(s) < brush->curved_surface_texture.size(); s++) {
            if (brush->curved_surface_texture[size_t(s)].index == 0) continue;
            AppendSurfaceBlock(text, bh::Format("DEF Brush%dCurvedSurface%d", b, s),
                               brush->curved_surface_vertices[size_t(s)], brush->curved_surface_vertex_count[size_t(s)],
                               brush->curved_surface_tri_indices[size_t(s)],
                               brush->curved_surface_tri_count[size_t(s)]);
        }
    }
    return text;
}

bool CBrackenhold2Doc::ExportVRML(const char* path)
{
    if (path == nullptr || world == nullptr) return false;
    // The whole text is built in memory before any file is touched.
    const std::string text = BuildVRML(*world);
    // Written beside the target and renamed over it: a failed write keeps the file that was there.
    if (bh::WriteFileAtomically(path, text.data(), text.size())) return true;
    ShowMessageBox("Error writing to a file.", "Error", MB_OK);
    return false;
}

void CBrackenhold2Doc::OnFileExport()
{
    if (world == nullptr) return;
    FileDialogModel dialog;
    dialog.is_open = false;
    dialog.overwrite_prompt = true;
    dialog.title = "Export";
    dialog.filter = "VRML(*.wrl)|*.wrl||";
    dialog.default_extension = "*.wrl";
    dialog.initial_folder = "Brackenhold\\Projects\\";
    std::error_code code;
    const std::filesystem::path directory = std::filesystem::current_path(code);
    const int answer = DoModal(dialog);
    // The dialog may have changed the working directory, on which the editor's relative folders
    // depend.
    if (!code) std::filesystem::current_path(directory, code);
    if (answer != IDOK || dialog.path.empty()) return;
    // The result needs no check here, since ExportVRML reports a failed write itself.
    ExportVRML(dialog.path.c_str());
}

int CBrackenhold2Doc::MergeDecals(const char* filename)
{
    if (filename == nullptr || world == nullptr) return -1;
    UChunkFile file(filename, CFM_Open);
    if (!file.IsValid()) return -1;
    // Every record is read before the scene's decals go, so a damaged list changes nothing.
    std::vector<std::unique_ptr<DecalTemplate>> loaded;
    // When no "Decals" chunk opens, the merge still goes on: the list stays empty, the scene's
    // decals are cleared and the result is 0.
    if (file.OpenChunk("Decals", ANY_ID, COT_One)) {
        uint8_t bytes[4];
        // The first array of the chunk must be exactly the 4-byte little-endian count of the
        // decals.
        if (file.GetCurrentArrayLength() != 4 || !file.GetNextArray(bytes, sizeof bytes)) {
            ShowMessageBox("The decal list of this project is damaged. No decal was changed.", "Error", MB_OK);
            return -1;
        }
        const uint32_t count = bh::ReadU32LE(bytes);
        // The chunk holds one array for the count and one for each decal, so a count of 3 needs 4
        // arrays. The sum is made in 64 bits so that a count of 0xFFFFFFFF cannot wrap to 0.
        if (count > uint32_t(World::MAX_DECAL_TEMPLATES) || int64_t(count) + 1 != file.GetArraysCountInChunk()) {
            ShowMessageBox("The decal list of this project is damaged. No decal was changed.", "Error", MB_OK);
            return -1;
        }
        LoadWarnings warnings;
        for (uint32_t k = 0; k < count; k++) {
            auto t = std::make_unique<DecalTemplate>();
            // On a bad record the return frees the decals read so far through their unique_ptr,
            // and the scene has not been touched yet.
            if (!t->Load(file, &warnings)) {
                ShowMessageBox("The decal list of this project is damaged. No decal was changed.", "Error", MB_OK);
                return -1;
            }
            loaded.push_back(std::move(t));
        }
    }
    world->ClearAllDecals();
    const int count = int(loaded.size());
    // release() gives up ownership, so from here the world is responsible for the decal and
    // `loaded` no longer deletes it.
    for (auto& t : loaded) world->AddNewDecal(t.release());
    // The decals are part of the project: it has changed.
    if (theInterface) theInterface->project_file_need_save = 1;
    // This changes only the title, and only for a named project; the mark that triggers the save
    // question is the field set above.
    MarkFileAsDirty(true);
    ShowMessageBox(bh::Format("%d decals were successfully added.", count).c_str(), "", MB_OK);
    return count;
}

// The compiled map as a whole: every chunk in the order the game reads them, from the scene and this
// compile's tables.
#include "compiler/MapBrushRecord.h"
#include "compiler/MapFile.h"
#include "compiler/MapSceneRecords.h"
#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"
#include "entities/ActorGroup.h"
#include "entities/DecalTemplate.h"
#include "entities/Entity.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/ByteOrder.h"
#include "platform/DialogHost.h"
#include "platform/Paths.h"
#include "scene/World.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The id given to the "FileID", "MPGames" and "Decals" chunks, which have no index of their own;
// "BrushInitialCount", "OctalTree" and "SoundTraceData" are created with id 0 instead, so the two
// values are not interchangeable.
constexpr uint32_t ONE_OFF_ID = 0xFFFFFFFF;

// One call is one array of the open chunk, even for an empty writer: arrays are found by their
// position, so leaving one out would shift those after it.
void Put(UChunkFile& file, const bh::ByteWriter& w)
{
    file.WriteArray(w.Bytes().data(), uint32_t(w.Size()));
}

void PutU32(UChunkFile& file, uint32_t v)
{
    uint8_t b[4];
    bh::WriteU32LE(b, v);
    file.WriteArray(b, sizeof b);
}

// An index takes 4 bytes, so a list of 3 makes a 12-byte array; the entity update compares such
// lengths with the counts in a cell's record.
void PutIndices(UChunkFile& file, const std::vector<int32_t>& v)
{
    bh::ByteWriter w;
    for (int32_t i : v) w.WriteI32(i);
    Put(file, w);
}

// Writes the chunks of one map; `ok` falls when a chunk could not be written.
class MapWriter {
public:
    MapWriter(UChunkFile& file, World& scene, WorldSubdivide& state) : file_(file), scene_(scene), ws_(state) {}

    // Goes on after a failed chunk, since the caller discards the file whenever this returns
    // false.
    bool Write()
    {
        Create("FileID", ONE_OFF_ID);
        file_.WriteArray(MAP_FILE_ID, sizeof MAP_FILE_ID);
        Close();
        Brushes();
        LightmapPages();
        Materials();
        // The call stands before `&& ok_` so that it runs even after an earlier failure, and its
        // own success cannot turn `ok_` true again.
        ok_ = WriteMapEntities(file_, scene_) && ok_;
        Portals();
        Cells();
        RenderGroups();
        Occluders();
        OctalTree();
        SoundTable();
        ok_ = WriteMapGames(file_, scene_) && ok_;
        Decals();
        ok_ = CActorGroup::WriteAIGroups(file_, scene_.actor_groups) && ok_;
        return ok_;
    }

private:
    void Create(const char* name, uint32_t id) { file_.CreateChunk(name, id); }
    // A chunk's outcome is collected here, when it is closed; once `ok_` is false it stays false.
    void Close() { ok_ = file_.CloseChunk() && ok_; }

    void Brushes()
    {
        // Asked once per brush and handed to both passes below, because "BrushData" must hold the
        // arrays of the same surfaces that "BrushInfo" lists.
        std::vector<char> keep_all(size_t(scene_.brush_count));
        for (int i = 0; i < scene_.brush_count; i++) keep_all[i] = MapKeepsAllSurfaces(*scene_.brush[i], scene_);
        MapBrushTotals totals;
        for (int i = 0; i < scene_.brush_count; i++) {
            Create("BrushInfo", uint32_t(i));
            WriteMapBrushInfo(file_, *scene_.brush[i], keep_all[i], totals);
            Close();
        }
        // Placed between the two passes because the totals are complete only after the last
        // "BrushInfo". Surfaces come first, control points second.
        Create("BrushInitialCount", 0);
        PutU32(file_, totals.surfaces);
        PutU32(file_, totals.control_points);
        Close();
        for (int i = 0; i < scene_.brush_count; i++) {
            Create("BrushData", uint32_t(i));
            WriteMapBrushData(file_, *scene_.brush[i], keep_all[i]);
            Close();
        }
    }

    // Each page as 256 x 256 blue, green, red texels.
    void LightmapPages()
    {
        // The count may disagree with the pages held: a count of 5 with 3 pages writes 3, and a
        // negative count writes none.
        const int pages = std::clamp(scene_.lightmap_count, 0, int(scene_.lightmaps.size()));
        for (int p = 0; p < pages; p++) {
            // The scene writes as many texels as the page holds; the file takes one page's worth.
            std::vector<uint8_t> bytes(std::max(MAP_LIGHTMAP_PAGE_SIZE, scene_.lightmaps[size_t(p)].size() * 3));
            scene_.GetLightmapData(p, bytes.data());
            // Cuts a larger page down to 256 x 256 x 3 = 196608 bytes; for a smaller page the tail
            // keeps the zeros the vector started with.
            bytes.resize(MAP_LIGHTMAP_PAGE_SIZE);
            Create("LightmapData", uint32_t(p));
            file_.WriteArray(bytes.data(), uint32_t(bytes.size()));
            Close();
        }
    }

    void Materials()
    {
        const int count = std::min(scene_.material_count, World::MAX_MATERIALS);
        // Index 0 gets no chunk: a count of 4 writes materials 1, 2 and 3 under those ids.
        for (int m = 1; m < count; m++) {
            // Holds two 32-byte text fields, the class and then the name. Zeroing the record and
            // copying at most 31 characters keeps a NUL at the end of each field, so a
            // 40-character name is cut to 31.
            char record[MAP_MATERIAL_RECORD_SIZE] = {};
            std::strncpy(record, scene_.material_class[m], 31);
            std::strncpy(record + 32, scene_.material_name[m], 31);
            Create("MaterialData", uint32_t(m));
            file_.WriteArray(record, sizeof record);
            Close();
        }
    }

    void Portals()
    {
        for (size_t p = 0; p < ws_.portal.size(); p++) {
            const PORTAL& portal = ws_.portal[p];
            Create("PortalData", uint32_t(p));
            uint8_t record[MAP_PORTAL_SIZE];
            PackPortal(portal, record);
            file_.WriteArray(record, sizeof record);
            // A side without entries still gets its empty array, since a side is known only by its
            // place after the record.
            for (const std::vector<PORTALLEAF>& side : portal.PVP) {
                std::vector<uint8_t> list(side.size() * MAP_PORTALLEAF_SIZE);
                for (size_t k = 0; k < side.size(); k++) PackPortalLeaf(side[k], list.data() + k * MAP_PORTALLEAF_SIZE);
                file_.WriteArray(list.data(), uint32_t(list.size()));
            }
            Close();
        }
    }

    void Cells()
    {
        for (size_t c = 0; c < ws_.cell.size(); c++) {
            const CELL& cell = ws_.cell[c];
            Create("CellData", uint32_t(c));
            uint8_t record[MAP_CELL_SIZE];
            PackCell(CellCounts(cell), record);
            file_.WriteArray(record, sizeof record);
            // This order fixes array numbers 1 to 6 behind the record, which is array 0 and holds
            // the counts. The entity update depends on it: it replaces array 2, the entities, and
            // array 5, the occluders.
            for (const std::vector<int32_t>* list : {&cell.objects, &cell.entities, &cell.portals, &cell.portalside,
                                                     &cell.occluders, &cell.render_group_list})
                PutIndices(file_, *list);
            Close();
        }
    }

    void RenderGroups()
    {
        for (size_t g = 0; g < ws_.render_group.size(); g++) {
            Create("RenderGroup", uint32_t(g));
            // The count is an array of its own, so a group of 3 gives a 4-byte array followed by a
            // 12-byte one.
            PutU32(file_, uint32_t(ws_.render_group[g].size()));
            PutIndices(file_, ws_.render_group[g]);
            Close();
        }
    }

    void Occluders()
    {
        for (size_t o = 0; o < ws_.occluder.size(); o++) {
            Create("OccluderData", uint32_t(o));
            uint8_t record[MAP_OCCLUDER_SIZE];
            PackOccluder(ws_.occluder[o], record);
            file_.WriteArray(record, sizeof record);
            Close();
        }
    }

    // Only a terminal leaf carries brushes; an empty list is left out.
    void OctalTree()
    {
        Create("OctalTree", 0);
        PutU32(file_, uint32_t(ws_.octal_tree.size()));
        for (const OCTAL_LEAF& leaf : ws_.octal_tree) {
            // The record must state the count that is really written, as it alone tells whether an
            // index array follows. A terminal leaf with 3 brushes gives count 3 and a 12-byte
            // array; any other leaf gives count 0 and no array, whatever its list holds.
            const int32_t brushes = leaf.type == OCTAL_TERMINAL ? int32_t(leaf.brush_list.size()) : 0;
            uint8_t record[MAP_OCTAL_LEAF_SIZE];
            PackOctalLeaf(leaf, brushes, record);
            file_.WriteArray(record, sizeof record);
            if (brushes > 0) PutIndices(file_, leaf.brush_list);
        }
        Close();
    }

    void SoundTable()
    {
        Create("SoundTraceData", 0);
        // The entries go out back to back as one array with no count beside it; their number is
        // the array's length divided by MAP_SOUND_ENTRY_SIZE.
        std::vector<uint8_t> table(ws_.snd_trace_data.size() * MAP_SOUND_ENTRY_SIZE);
        for (size_t k = 0; k < ws_.snd_trace_data.size(); k++)
            PackSoundEntry(ws_.snd_trace_data[k], table.data() + k * MAP_SOUND_ENTRY_SIZE);
        file_.WriteArray(table.data(), uint32_t(table.size()));
        Close();
    }

    void Decals()
    {
        Create("Decals", ONE_OFF_ID);
        // The bounded number is both written and looped over, so the count in the file agrees with
        // the templates saved after it.
        const int count = std::clamp(scene_.decal_template_count, 0, World::MAX_DECAL_TEMPLATES);
        PutU32(file_, uint32_t(count));
        for (int k = 0; k < count; k++) ok_ = scene_.decal_template[k]->Save(file_) && ok_;
        Close();
    }

    UChunkFile& file_;
    World& scene_;
    WorldSubdivide& ws_;
    bool ok_ = true;
};

}  // namespace

// A null name counts as an empty one. "level1" gives "Maps\level1.hxm", relative to the current
// folder.
std::string MapFilePath(const char* map_file)
{
    return std::string("Maps\\") + (map_file ? map_file : "") + ".hxm";
}

// Differs from the map's path only in the extension, so the copy lies beside the map; the entity
// update reads the old map from here.
std::string MapBackupPath(const char* map_file)
{
    return std::string("Maps\\") + (map_file ? map_file : "") + ".bkp";
}

// The text is dropped when there is no progress dialog.
void MapProgressText(const std::string& text)
{
    if (progress_dlg) progress_dlg->AddText(text.c_str());
}

void MapErrorBox(const char* text, const char* caption)
{
    ShowMessageBox(text, caption, MB_OK | MB_ICONERROR);
}

// Shared by the full save and the entity update, so both give entities the same chunk layout, with
// the index in the scene as the chunk id. A failed chunk does not stop the ones after it.
bool WriteMapEntities(UChunkFile& file, const World& scene)
{
    bool ok = true;
    for (int i = 0; i < scene.entity_count; i++) {
        file.CreateChunk("EntityData", uint32_t(i));
        scene.entity[i]->Save(file);
        // The object id follows whatever the entity saved, inside the same chunk.
        PutU32(file, scene.entity[i]->GetObjectID());
        ok = file.CloseChunk() && ok;
    }
    return ok;
}

bool WriteMapGames(UChunkFile& file, const World& scene)
{
    file.CreateChunk("MPGames", ONE_OFF_ID);
    file.WriteString(scene.map_name);
    const int games = std::clamp(scene.mp_games_count, 0, MAP_MAX_MP_GAMES);
    PutU32(file, uint32_t(games));
    for (int k = 0; k < games; k++) {
        // A name fills at most its 32-byte field; the map keeps it with its NUL.
        const char* name = scene.mp_games[k];
        // Looks at 31 characters at most, so a name that fills its field without a NUL is not read
        // beyond it. "Duel" then goes out as 5 bytes, the added NUL included.
        const size_t length = strnlen(name, sizeof scene.mp_games[k] - 1);
        std::vector<char> text(name, name + length);
        text.push_back(0);
        file.WriteArray(text.data(), uint32_t(text.size()));
    }
    return file.CloseChunk();
}

bool WorldSubdivide::SaveFinalMap()
{
    if (!world) return false;
    World& scene = *world;
    const std::string path = MapFilePath(scene.map_file);
    MapProgressText("Saving map " + path + "\r\n\r\n");
    // A fresh game folder may have none yet; a map file name with folders of its own needs them to exist.
    if (!bh::IsDirectory("Maps")) bh::MakeDirectory("Maps");
    bool ok = false;
    // Kept apart from `ok` because a target that cannot be opened gets a different message from a
    // write that fails halfway.
    bool created = false;
    {
        // The inner block ends the file object's life before the tree is released and a message
        // box is shown.
        UChunkFile file(path.c_str(), CFM_Create);
        created = file.IsValid();
        if (created) {
            // The file takes its place only when every byte reached it: a failed write keeps the old map.
            ok = MapWriter(file, scene, *this).Write();
            if (ok)
                ok = file.CloseChunkFile();
            else
                file.HardCloseFile();
        }
    }
    // The writer reads the octal tree, so it can be released only now. This happens after success
    // and failure alike, so the tree cannot be used after a save.
    ReleaseOctalTree();
    if (!created) {
        MapProgressText(MAP_TARGET_ERROR_LINE);
        MapErrorBox(MAP_TARGET_ERROR_TEXT, "Error");
        return false;
    }
    if (!ok) {
        MapProgressText("!!!! Error !!!! " + path + " could not be written.\r\n");
        MapErrorBox(MAP_WRITE_ERROR_TEXT, "Error");
    }
    return ok;
}

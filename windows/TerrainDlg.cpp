/*
 * Collects and checks the numbers for a new terrain, hands them to the world, and edits the
 * controller's modifier settings. Generation goes through the same OnOK checks whether the dialog
 * ran them or not, so the world gets checked values. The modifier model keeps its own copy of the
 * settings: SetCurrentParameters pulls them from the controller and each accepted change pushes
 * the whole copy back.
 */
#include "windows/TerrainDlg.h"

#include "foundation/TGAClass.h"
#include "platform/FileDialog.h"
#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <cmath>

namespace {

constexpr const char* CAPTION = "Brackenhold 2000";

std::string FileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    // Either kind of slash ends the folder part: "Textures\maps/hill.tga" gives "hill.tga", and a
    // path without one is returned whole.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// ----- generation ------------------------------------------------------------------------------------------

bool TerrainDlg::SetHeightmap(const std::string& path)
{
    TGAInfoStruct info;
    // `info` is looked at only after the header was read, so the order of the two tests matters.
    if (TGAClass::GetImageInfo(path.c_str(), &info) != TGA_OK || info.pixel_size != 8) {
        ShowMessageBox("Texture image must be grayscale", CAPTION, MB_OK | MB_ICONWARNING);
        return false;
    }
    heightmap = path;
    m_heightmap = FileNameOf(path);
    return true;
}

void TerrainDlg::OnHeightmapbrowse()
{
    FileDialogModel dialog;
    dialog.is_open = true;
    dialog.overwrite_prompt = true;
    dialog.title = "Browse";
    dialog.filter = "Texture images(*.tga)|*.tga||";
    dialog.default_extension = "*.tga";
    dialog.initial_folder = "Textures\\";
    if (DoModal(dialog) != IDOK || dialog.path.empty()) return;
    SetHeightmap(dialog.path);
}

const char* TerrainDlg::CheckNumbers() const
{
    if (m_size_x <= 0 || m_size_z <= 0) return "The terrain size X and Z must be greater than 0.";
    if (m_size_y < 0) return "The terrain size Y must not be negative.";
    if (m_seg_x <= 0 || m_seg_y <= 0) return "The terrain needs at least one segment along X and along Y.";
    if (m_detail <= 0) return "The terrain detail must be greater than 0.";
    // Widened before multiplying: 65536 by 65536 segments is 2^32, which an int cannot hold.
    if ((long long)m_seg_x * m_seg_y > World::MAX_BRUSHES)
        return "The terrain has more segments than a level can hold.";
    // The builder's grid of one segment: one column per `detail` units, at least one.
    const double qx = double(m_size_x) / m_seg_x / m_detail, qz = double(m_size_z) / m_seg_y / m_detail;
    // With the defaults, 8192 / 8 / 128 gives 8 columns and 8 rows, so 9 * 9 = 81 vertices. A
    // detail larger than the segment still gives one column, which is 2 vertices across.
    const long long xs = qx < 1.0 ? 1 : (long long)qx, zs = qz < 1.0 ? 1 : (long long)qz;
    if (qx >= double(MAX_SEGMENT_VERTICES) || qz >= double(MAX_SEGMENT_VERTICES) ||
        (xs + 1) * (zs + 1) > MAX_SEGMENT_VERTICES)
        return "The terrain detail is too fine for the segment size: use more segments or a larger detail.";
    return nullptr;
}

bool TerrainDlg::OnOK()
{
    if (m_heightmap == NO_TEXTURE || heightmap.empty()) {
        ShowMessageBox("You must select a heightmap first", CAPTION, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (const char* why = CheckNumbers()) {
        ShowMessageBox(why, CAPTION, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

bool RunTerrainGenerator()
{
    TerrainDlg dialog;
    if (DoModal(dialog) != IDOK) return false;
    // A host that answers without running OnOK (a script, a test) still passes the same checks.
    if (!dialog.OnOK() || !world) return false;
    const bool made = world->GenerateTerrain(dialog.heightmap.c_str(), float(dialog.m_size_x), float(dialog.m_size_y),
                                             float(dialog.m_size_z), dialog.m_seg_x, dialog.m_seg_y, dialog.m_detail);
    // The views are redrawn whether or not the terrain was made.
    if (theInterface) theInterface->RedrawAllViews();
    return made;
}

// ----- modifier --------------------------------------------------------------------------------------------

const char* const TerrainModifierDlg::TYPE_NAMES[5] = {"RAISE", "NOISE", "SMOOTH", "FLATTEN", "DECORATE"};

void (*terrain_modifier_window_opener)(TerrainModifierDlg* model) = nullptr;

// These starting values last only when there is no controller; otherwise the refill replaces the
// whole struct.
TerrainModifierDlg::TerrainModifierDlg() : tm{0, 256.0f, 2.0f, 32, 1}
{
    SetCurrentParameters();
}

TerrainModifierDlg::~TerrainModifierDlg()
{
    // The view holds a pointer to this model and has to drop it now.
    if (view) view->ModelGone();
}

void TerrainModifierDlg::SetCurrentParameters()
{
    if (theInterface) tm = theInterface->GetTerrainModifier();
    // Raised before the view is told, so a view that compares the number sees the new one.
    generation++;
    if (view) view->ModelChanged();
}

TerrainModifierDlg* OpenTerrainModifierWindow()
{
    // Without an opener the model is still made and returned, with no window on it.
    auto* model = new TerrainModifierDlg;
    if (terrain_modifier_window_opener) terrain_modifier_window_opener(model);
    return model;
}

bool TerrainModifierDlg::Store()
{
    if (theInterface) theInterface->SetTerrainModifier(tm);
    return true;
}

bool TerrainModifierDlg::ReadNumber(const std::string& text, float max, float& out)
{
    double value = 0.0;
    // The negated comparison also refuses NaN, for which `value < 0.0` would be false. Both ends
    // of the range are accepted.
    if (!bh::ParseDouble(text, value) || !(value >= 0.0) || value > double(max)) {
        const std::string message = bh::Format("Please enter a number between 0 and %g.", double(max));
        ShowMessageBox(message.c_str(), "Brackenhold2", MB_OK | MB_ICONWARNING);
        return false;
    }
    out = float(value);
    return true;
}

bool TerrainModifierDlg::OnChangeRadius(const std::string& text)
{
    // ReadNumber writes its target only on success, so a refused text leaves the old radius in
    // place and skips Store.
    return ReadNumber(text, MAX_RADIUS, tm.radius) && Store();
}

bool TerrainModifierDlg::OnChangeIntensity(const std::string& text)
{
    return ReadNumber(text, MAX_INTENSITY, tm.intensity) && Store();
}

bool TerrainModifierDlg::OnChangeDensity(const std::string& text)
{
    // Density is a whole number in the settings, so it is read into a float first and then cut:
    // 12.7 becomes 12.
    float density = 0.0f;
    if (!ReadNumber(text, MAX_DENSITY, density)) return false;
    tm.density = int(density);
    return Store();
}

void TerrainModifierDlg::OnSelchangeType(int type)
{
    // The accepted range matches the five entries of TYPE_NAMES.
    if (type < 0 || type > 4) return;
    tm.type = type;
    Store();
}

void TerrainModifierDlg::OnCheckCollapse(bool checked)
{
    tm.collapse = checked ? 1 : 0;
    Store();
}

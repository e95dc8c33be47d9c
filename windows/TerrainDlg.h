#pragma once
// The terrain dialogs. TerrainDlg ("Terrain Generation", modal through the dialog host) collects an 8-bit
// grey height map and the size, segmentation and detail of a new terrain; the main frame's command then
// builds it with World::GenerateTerrain (RunTerrainGenerator). TerrainModifierDlg ("Terrain Modifier",
// modeless) shows and edits the controller's terrain modifier settings while the modifier tool is on.
// Qt-free: the widgets in windows/ui show the members and call the handlers.

#include "objects/TerrainModifier.h"
#include "platform/DialogHost.h"

#include <string>

class TerrainDlg : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 231;
    static constexpr const char* NO_TEXTURE = "no texture";
    // What one terrain segment can hold: the builder's vertex grid of a segment.
    static constexpr long long MAX_SEGMENT_VERTICES = 65536;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "TerrainDlg"; }

    // "...": asks for a TGA file below "Textures\"; an 8-bit image becomes the height map, another (or one
    // that cannot be read) gives "Texture image must be grayscale" and changes nothing.
    void OnHeightmapbrowse();
    // Takes `path` as the height map when it is an 8-bit image; false (with the message) otherwise.
    bool SetHeightmap(const std::string& path);
    // "Generate": false (the dialog stays open) without a height map or with numbers the terrain builder
    // cannot use, each with its message.
    bool OnOK();
    // Why the numbers cannot make a terrain, or null when they can.
    const char* CheckNumbers() const;

    std::string m_heightmap = NO_TEXTURE;  // the file name shown
    std::string heightmap;                 // the full path
    int m_size_x = 8192, m_size_y = 2048, m_size_z = 8192;
    int m_seg_x = 8, m_seg_y = 8, m_detail = 128;
};

// Runs the generation dialog and, on Generate, builds the terrain; true when a terrain was made.
bool RunTerrainGenerator();

class TerrainModifierDlg {
public:
    // Told when the members were refilled or the model goes (a window showing it).
    class View {
    public:
        virtual ~View() = default;
        virtual void ModelChanged() = 0;
        virtual void ModelGone() = 0;
    };

    static constexpr int TEMPLATE_ID = 245;
    static constexpr float MAX_RADIUS = 8192.0f;
    static constexpr float MAX_INTENSITY = 256.0f;
    static constexpr float MAX_DENSITY = 1024.0f;
    // The type list, by TERRAIN_MODIFIER type.
    static const char* const TYPE_NAMES[5];

    TerrainModifierDlg();
    virtual ~TerrainModifierDlg();
    TerrainModifierDlg(const TerrainModifierDlg&) = delete;
    TerrainModifierDlg& operator=(const TerrainModifierDlg&) = delete;

    // Refills the members from the controller's settings (also after the mouse wheel changed them).
    void SetCurrentParameters();
    // Each change stores into the controller's settings at once. A value outside its range is refused with
    // the range message and changes nothing; false then.
    bool OnChangeRadius(const std::string& text);
    bool OnChangeIntensity(const std::string& text);
    bool OnChangeDensity(const std::string& text);
    void OnSelchangeType(int type);
    void OnCheckCollapse(bool checked);

    TERRAIN_MODIFIER tm;
    // Counts refills, so a widget knows when to show the members again.
    unsigned generation = 0;
    View* view = nullptr;

private:
    // The number of `text` into `out` when it lies in 0..max; else the range message and false.
    bool ReadNumber(const std::string& text, float max, float& out);
    // Copies the settings into the controller; true.
    bool Store();
};

// Shows a window over a new modifier model (set by the editor's window layer; null without one).
extern void (*terrain_modifier_window_opener)(TerrainModifierDlg* model);
// A new modifier model, filled from the controller's settings and shown through the opener. The controller
// owns it (CInterface::EnableTerrainModifier) and deletes it when the tool is switched off.
TerrainModifierDlg* OpenTerrainModifierWindow();

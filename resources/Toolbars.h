#pragma once
// The two toolbars of the main frame: command ids in button order (0 is a separator) with their tooltips.
// The button images are drawn by shell/ui/ToolbarIcons.cpp from the command id.

#include <cstdint>

struct ToolbarButton {
    uint32_t command;     // 0: separator
    const char* tooltip;  // the tooltip and the status-bar prompt
};

// clang-format off
// Toolbar 128, the main toolbar.
constexpr ToolbarButton MAIN_TOOLBAR[] = {
    {57600, "New"}, {57601, "Open"}, {57603, "Save"}, {32772, "Incremental save"}, {0, nullptr},
    {57634, "Copy"}, {57637, "Paste"}, {32786, "Clone"}, {32787, "Delete"}, {0, nullptr},
    {32788, "Undo"}, {32773, "Redo"}, {0, nullptr},
    {32784, "Multi selection"}, {32905, "Texture lock"}, {0, nullptr},
    {32774, "Group"}, {32775, "Ungroup"}, {32776, "Ignore groups"}, {0, nullptr},
    {32777, "Hide selected"}, {32778, "Hide unselected"}, {32779, "Unhide all"}, {0, nullptr},
    {32793, "Clip state"}, {32780, "Cordon state"}, {32781, "Edit bounds"}, {0, nullptr},
    {32782, "Compile"}, {32783, "Run game"}, {0, nullptr},
    {32918, "Movie edit"}, {32927, "Play"}, {32928, "Stop"}, {32956, "Fast backward"},
    {32952, "Track backward"}, {32951, "Track forward"}, {32955, "Fast forward"},
};
// Toolbar 191, the brush toolbar.
constexpr ToolbarButton BRUSH_TOOLBAR[] = {
    {32799, "Rectangle"}, {32800, "Box"}, {32801, "Pyramid"}, {32802, "Prism"}, {0, nullptr},
    {32803, "Extrudable"}, {32810, "Custom"}, {0, nullptr},
    {32804, "Patch"}, {32805, "Elastic box"}, {32806, "Cone"}, {32807, "Cylinder"}, {32808, "Q-block"},
    {32809, "SFT-block"}, {0, nullptr},
    {32811, "Portal"}, {32911, "Occluder"}, {0, nullptr},
    {32812, "Colour"}, {32813, "Segments"}, {32984, "Rotation angle"},
};
// clang-format on

// Commands of the frame itself.
constexpr uint32_t CMD_AUTOCENTER = 32771;
constexpr uint32_t CMD_COMPILE = 32782;
constexpr uint32_t CMD_GAMEMODE = 32783;
constexpr uint32_t CMD_MULTISELECT = 32784;
constexpr uint32_t CMD_WIREVIEW_BGCOLOR = 32981;
constexpr uint32_t CMD_3DVIEW_BGCOLOR = 32982;
constexpr uint32_t CMD_VIEW1 = 32990;

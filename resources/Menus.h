/*
 * Describes the menu bar as one constant array to be read from front to back. A reader keeps the
 * open popups on a stack: MENU_POPUP pushes one, items and separators go into the top one, and
 * MENU_END pops it. The macros write the entries in the field order of the struct and are
 * undefined again after the list. Command ids tie the menu to the accelerator table and the
 * toolbars, as 32782 compiles the world from all three. No closing entry marks the end of the
 * array, so a reader stops at its size.
 */
#pragma once
// Menu 128, the editor's menu bar, as a flat list: a popup opens with MENU_POPUP (its text), holds items and
// separators and ends with MENU_END; popups nest. Texts are the menu's own: "&" marks the mnemonic, "&&"
// shows one ampersand, a tab separates the label from the key hint shown at the right (the hint is text
// only; resources/Accelerators.h decides which key sends a command).

#include <cstdint>

// Decides which other fields of an entry hold a value. Each MENU_POPUP needs its own MENU_END: in
// Tools, the end after "&Edit bounds" closes the Clipper popup, and the entries that follow belong
// to Tools again. One end too few would put the next popups inside the open one; one too many
// would leave nothing to close.
enum MenuEntryKind : uint8_t { MENU_ITEM, MENU_SEPARATOR, MENU_POPUP, MENU_END };

// A plain aggregate of constants, which lets the whole menu be constexpr. The macros give their
// values by position, so a change in the order of the fields has to be made there too.
struct MenuEntry {
    MenuEntryKind kind;
    // Holds 0 in the other kinds of entry. The items of this menu use ids from 256 up, so 0 cannot
    // be mistaken for a command.
    uint32_t command;  // MENU_ITEM only
    // Null for separators and ends, so kind has to be checked before the text is read. It points
    // to a string literal, which nobody frees. "Lights && Coronas\tAlt+0" is to be shown as the
    // label "Lights & Coronas" with the hint Alt+0.
    const char* text;  // MENU_ITEM and MENU_POPUP
};

// The recent-file entries take the place of the item 57616 and the ids that follow it.
constexpr uint32_t ID_FILE_MRU_FILE1 = 57616;
// This id and the three after it have the values MFC gives to its standard commands of the same
// names. A new command of the editor must stay clear of them.
constexpr uint32_t ID_APP_EXIT = 57665;
constexpr uint32_t ID_APP_ABOUT = 57664;
// In MFC this number and the next are also the window ids of the two bars, so one value can serve
// both to toggle a bar and to find it.
constexpr uint32_t ID_VIEW_TOOLBAR = 59392;
constexpr uint32_t ID_VIEW_STATUS_BAR = 59393;

// Expands to a braced initializer with no comma after it; the list supplies the commas. Since
// MAIN_MENU is constexpr, both arguments must be constants, and id must fit an unsigned 32-bit
// value.
#define BH_ITEM(id, text)   \
    {                       \
        MENU_ITEM, id, text \
    }
// Fills all three fields as well, so the entry has the same shape as an item.
#define BH_SEP                     \
    {                              \
        MENU_SEPARATOR, 0, nullptr \
    }
// Opens a level. The command is 0 because choosing a popup shows its entries and sends nothing.
#define BH_POPUP(text)      \
    {                       \
        MENU_POPUP, 0, text \
    }
// Closes the popup opened last, whichever that is, as it carries no name to match. The indentation
// of the list has no effect on the nesting and must be kept in step by hand when entries are
// moved.
#define BH_END               \
    {                        \
        MENU_END, 0, nullptr \
    }

// clang-format off
constexpr MenuEntry MAIN_MENU[] = {
    BH_POPUP("&File"),
        BH_ITEM(57600, "&New\tCtrl+N"), BH_ITEM(57601, "&Open...\tCtrl+O"), BH_ITEM(57603, "&Save\tCtrl+S"),
        BH_ITEM(57604, "Save &As..."), BH_ITEM(32772, "In&cremental save\tCtrl+Shift+S"), BH_SEP,
        BH_ITEM(32930, "New Movie"), BH_ITEM(32926, "Load Movie"), BH_ITEM(33018, "Load Movie For Selection"),
        BH_ITEM(32931, "Merge Movie"), BH_ITEM(32925, "Save Movie"), BH_ITEM(32957, "Save Movie As"), BH_SEP,
        BH_ITEM(32815, "&Import..."), BH_ITEM(32938, "&Export..."), BH_ITEM(33022, "Load decals from project..."),
        BH_SEP, BH_ITEM(ID_FILE_MRU_FILE1, "Recent File"), BH_SEP, BH_ITEM(ID_APP_EXIT, "E&xit"),
    BH_END,
    BH_POPUP("&Edit"),
        BH_ITEM(57643, "&Undo\tCtrl+Z"), BH_ITEM(57644, "&Redo\tCtrl+Y"), BH_SEP,
        BH_ITEM(32786, "C&lone\tSPACE"), BH_ITEM(32787, "&Delete\tBACKSPACE"), BH_SEP,
        BH_ITEM(32958, "Copy Path"), BH_ITEM(32959, "Paste Path"), BH_SEP,
        BH_ITEM(32977, "Link Chain\tShift-Alt-E"), BH_ITEM(32978, "Link First To All\tAlt-E"),
        BH_ITEM(33015, "Link All To First\tCtrl+Shift+Alt-E"), BH_ITEM(33001, "Change Link\tCtrl-Alt-E"),
        BH_ITEM(32979, "Unlink\tCtrl-E"),
    BH_END,
    BH_POPUP("&Brush"),
        BH_ITEM(32799, "&Rectangle"), BH_ITEM(32800, "&Box"), BH_ITEM(32801, "&Pyramid"), BH_ITEM(32802, "Pr&ism"),
        BH_SEP, BH_ITEM(32803, "&Extrudable"), BH_ITEM(32810, "Custom..."), BH_SEP,
        BH_ITEM(32804, "P&atch"), BH_ITEM(32805, "Ela&stic Box"), BH_ITEM(32806, "&Cone"), BH_ITEM(32807, "C&ylinder"),
        BH_ITEM(32808, "&Q-Block"), BH_ITEM(32809, "S&FT-Block"), BH_SEP, BH_ITEM(32811, "P&ortal"), BH_SEP,
        BH_ITEM(32812, "Co&lor..."), BH_ITEM(32813, "Se&gments..."), BH_SEP, BH_ITEM(32989, "Create pivo&t"),
    BH_END,
    BH_POPUP("&Tools"),
        BH_ITEM(32971, "Terrain &Generator...\tCtrl+T"), BH_ITEM(32972, "Sm&ooth Terrain Edges\tAlt+S"),
        BH_ITEM(32987, "Terrain Modifier...\tShift+T"), BH_SEP,
        BH_ITEM(32819, "&Rotation mode\tR"), BH_ITEM(32851, "&Sheer mode\tS"), BH_ITEM(32857, "&Vertex mode\tV"),
        BH_ITEM(32856, "&Flip normals\tAlt+N"), BH_ITEM(32845, "&Texture picker\tI"), BH_ITEM(32905, "T&exture Lock"),
        BH_ITEM(32900, "&Decals\tD"), BH_ITEM(32901, "&Prefabs\tP"), BH_SEP,
        BH_POPUP("C&lipper"),
            BH_ITEM(32793, "&Clip state"), BH_ITEM(32780, "C&ordon state"), BH_ITEM(32781, "&Edit bounds"),
        BH_END,
        BH_SEP, BH_ITEM(32918, "Movie Edit\tAlt-M"), BH_ITEM(32995, "Track Edit\tAlt+T"), BH_SEP,
        BH_ITEM(32782, "&Compile world\tF7"), BH_ITEM(32967, "Compile entities\tCtrl+F7"),
        BH_ITEM(32969, "Compile entities + visibility\tCtrl+Shift+F7"), BH_SEP,
        BH_ITEM(33008, "Convert old scripts"), BH_ITEM(257, "Reindex all object IDs"),
        BH_ITEM(33009, "Randomize bot models\tAlt+R"), BH_ITEM(32783, "R&un game\tF10"),
        BH_ITEM(33004, "Select wrong objects"), BH_ITEM(32985, "Show compilation errors\tAlt+P"),
        BH_ITEM(32980, "Validate"), BH_ITEM(33019, "Log all entities params"), BH_ITEM(33020, "Log all entities scripts"),
    BH_END,
    BH_POPUP("&Selection"),
        BH_ITEM(32892, "Select &brushes"), BH_ITEM(32893, "Select &entities"),
        BH_ITEM(32964, "Select relevant\tShift-R"), BH_ITEM(33012, "Select relevant (ignore triggers)\tCtrl-R"),
        BH_ITEM(256, "Multiple point selection"), BH_SEP,
        BH_ITEM(32826, "Select &all\tCtrl+1"), BH_ITEM(32827, "In&vert selection\tCtrl+2"),
        BH_ITEM(32792, "&Clear selection\tEsc"), BH_ITEM(32986, "Advanced brush selection"),
        BH_ITEM(33021, "Advanced entity selection"), BH_SEP,
        BH_POPUP("Show"),
            BH_ITEM(32907, "Brushes\tAlt+1"), BH_ITEM(32908, "Entities\tAlt+2"), BH_ITEM(32909, "Portals\tAlt+3"),
            BH_ITEM(32912, "Occluders\tAlt+4"), BH_ITEM(32973, "NonBox Entities\tAlt+5"),
            BH_ITEM(33006, "Links\tAlt+7"), BH_ITEM(32963, "Particles\tAlt+8"), BH_ITEM(32962, "Eyes\tAlt+9"),
            BH_ITEM(32961, "Lights && Coronas\tAlt+0"),
        BH_END,
        BH_ITEM(32777, "&Hide selected\tShift+1"), BH_ITEM(32778, "Hi&de unselected\tShift+2"),
        BH_ITEM(32779, "&Unhide all\tShift+3"), BH_SEP,
        BH_ITEM(32774, "Create &group\tG"), BH_ITEM(32775, "Des&troy group\tCtrl+G"), BH_ITEM(32776, "&Ignore groups"),
        BH_ITEM(32914, "Center to selection\tCtrl+Tab"), BH_SEP,
    BH_END,
    BH_POPUP("&View"),
        BH_ITEM(32828, "Toggle &console\t~"), BH_ITEM(259, "Show level summary\t?"),
        BH_ITEM(33013, "Show named objects list\t>"), BH_SEP,
        BH_ITEM(32844, "Te&xture window\tT"), BH_ITEM(32894, "&Entity window\tE"), BH_ITEM(32878, "&Prefab window\tP"),
        BH_ITEM(32877, "&Hierarchy window\tH"), BH_ITEM(32879, "P&references window\tF8"),
        BH_ITEM(32976, "&AIWindow\tF9"), BH_ITEM(32975, "UndoBuffer\tU"), BH_SEP,
        BH_ITEM(ID_VIEW_TOOLBAR, "&Toolbar"), BH_ITEM(ID_VIEW_STATUS_BAR, "&Status Bar"),
    BH_END,
    BH_POPUP("&Movie"),
        BH_ITEM(32927, "&Play\tM"), BH_ITEM(32928, "&Stop\t/"), BH_ITEM(32951, "Track Fw\t>"),
        BH_ITEM(32952, "Track Bk\t<"), BH_ITEM(32955, "Fast Fw\tAlt->"), BH_ITEM(32956, "Fast Bk\tAlt-<"),
        BH_ITEM(32965, "Align Time Of Points"), BH_ITEM(33002, "Compute Time\tAlt-?"),
    BH_END,
    BH_POPUP("Settings"),
        BH_ITEM(32917, "Reload last project at startup"), BH_ITEM(32968, "Create backup file when saving project"),
        BH_ITEM(33005, "Backup project before compile"), BH_ITEM(32982, "Set 3D view background color"),
        BH_ITEM(32981, "Set wired view background color"), BH_SEP, BH_ITEM(32983, "Show selection in wireframe"),
    BH_END,
    BH_POPUP("&Help"),
        BH_ITEM(ID_APP_ABOUT, "&About Brackenhold 2000..."), BH_ITEM(33024, "TestTest"),
    BH_END,
};
// clang-format on

#undef BH_ITEM
#undef BH_SEP
#undef BH_POPUP
#undef BH_END

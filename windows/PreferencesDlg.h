#pragma once
// PreferencesDlg: the preferences page of the tool window (page 4). It edits the compile options and editor
// settings the controller holds (written to the settings file when the editor ends) and the scene's map file,
// map name, movie name and multiplayer game types (saved with the project). Every control writes through at
// once; there is no OK step. InitData refills the page from the current values each time it is shown and
// after a project is loaded. Qt-free: the widget in windows/ui shows the members and calls the handlers.

#include <string>
#include <vector>

class PreferencesDlg {
public:
    static constexpr int PAGE_ID = 4;
    static constexpr int MAX_AVAILABLE_GAMES = 64;
    static constexpr int MAX_SELECTED_GAMES = 8;  // the scene's capacity
    static constexpr size_t MAX_GAME_NAME = 31;
    static constexpr size_t MAX_VOXEL_DIGITS = 8;
    static constexpr size_t MAX_SCENE_TEXT = 259;  // the scene's map file and map name hold 260 bytes
    static constexpr int MAX_UNDO_STATES = 100;
    static constexpr const char* GAMES_FILE = "Brackenhold\\mpgames.def";

    // The check boxes, each standing for one setting of the controller.
    enum Check {
        CHECK_CLIP_BOX_COMPILATION,  // "Clip Box Compilation"
        CHECK_SMOOTH_SHADOWS,        // "Smooth Shadows"
        CHECK_SUBDIVIDE_WORLD,       // "World Subdivision"
        CHECK_SAVE_FINALMAP,         // "Calculate Physics"
        CHECK_RENDER_GROUPS,         // "Render Groups"
        CHECK_METRIC_UNITS,          // "Use Metric Units"
        CHECK_MULTISELECTION,        // "Multi Selection As Default"
        CHECK_COUNT
    };

    PreferencesDlg() = default;
    virtual ~PreferencesDlg() = default;

    // Reads the game types of "Brackenhold\mpgames.def" (section "Multiplayer Games"), then InitData.
    void OnInitDialog();
    // Fills every member from the controller and the scene.
    void InitData();

    // ----- handlers: each stores its own value at once --------------------------------------------------
    void OnMethod(int method);  // "No Light", "Quick Illumination", "Raytracing"
    void OnDetail(int detail);  // "Low", "Medium", "High"
    void OnCheck(Check check, bool checked);
    // "Buffer Detail:": digits only (others are dropped), at most 8; the decimal value, 0 for none.
    void OnChangeVoxel(const std::string& text);
    void OnChangeMapFile(const std::string& text);  // "Map File:"
    void OnChangeMapName(const std::string& text);  // "Map Name:"
    void OnChangeMovieName(const std::string& text);
    // "Undo States:": a value outside 0..100 (or no number) is refused with the range message and
    // `undo_states` keeps its value; false then.
    bool OnChangeUndoStates(const std::string& text);
    void OnChangeUpdateDir(const std::string& text);
    // "Purge": empties the scene's undo and redo buffers.
    void OnUndoPurge();
    // Choosing an entry of the available list (-1 for none) and of the selected list (enables "- X -").
    void OnSelchangeAvailable(int index);
    void OnSelchangeList1(int index);
    void OnButton1();   // "< - -": adds the chosen game type
    void OnButton15();  // "- X -": removes the chosen selected game

    // ----- members (the widget shows them) ------------------------------------------------------------
    int m_method = 0, m_detail = 0;
    bool m_checks[CHECK_COUNT] = {};
    std::string m_voxel, m_mapname, m_map_name, m_movie_name, m_update_dir;
    int m_undo_states = 0;
    std::vector<std::string> available_mp_games;
    std::vector<std::string> selected_games;
    int available_choice = -1, selected_choice = -1;
    bool add_enabled = false, remove_enabled = false;

private:
    void WriteGames();
};

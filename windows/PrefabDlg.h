#pragma once
// PrefabDlg: the prefab page of the tool window (page 2). It offers two libraries: custom brush meshes
// (".msh" files in the folders of "Brackenhold\Brushes", each with an optional 64 x 64 thumbnail
// "<name>_th.tga" beside it) and prefabs (".bhk" files in the folders of "Brackenhold\Prefabs", shown by name
// with their description). One level of folders under each root, found on disk and in the mounted libraries
// alike. The controller reads the choice when it places a custom brush or a prefab; the page also saves the
// scene's selection as a prefab (SavePrefabDlg), makes prefab folders (DirectoryDlg) and re-reads both
// libraries. Qt-free: the widget in windows/ui shows the members and calls the handlers.

#include "platform/DialogHost.h"

#include <cstdint>
#include <string>
#include <vector>

// The name and description of a new prefab (template 228 "Save Prefab").
class SavePrefabDlg : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 228;
    static constexpr size_t MAX_NAME = 31;
    static constexpr size_t MAX_DESCRIPTION = 255;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "SavePrefabDlg"; }

    std::string name;
    std::string desc;
};

// The name of a new prefab folder (template 227 "Directory Name"); Cancel empties it.
class DirectoryDlg : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 227;
    static constexpr size_t MAX_NAME = 31;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DirectoryDlg"; }

    std::string directory_name;
};

class PrefabDlg {
public:
    static constexpr int PAGE_ID = 2;
    static constexpr int THUMBNAIL_SIZE = 64;
    static constexpr size_t MAX_DESCRIPTION = 255;
    // The tree's images.
    enum TreeImage {
        IMAGE_CLOSED_FOLDER = 0,
        IMAGE_OPEN_FOLDER = 1,
        IMAGE_PREFAB_DIRECTORY = 3,
        IMAGE_BRUSH_DIRECTORY = 4
    };

    // One thumbnail: 64 x 64 pixels 0xFFRRGGBB, rows from the top.
    struct Thumbnail {
        std::vector<uint32_t> pixels;
    };

    PrefabDlg() = default;
    virtual ~PrefabDlg() = default;

    // Reads both libraries; nothing chosen, the brush library current, both buttons disabled.
    void OnInitDialog();
    void ParseBrushes();
    void ParsePrefabs();

    // ----- what the controller reads when it places brush template 12 -------------------------------------
    bool IsAnythingSelected() const;
    bool IsBrushSelected() const { return brushes_selected != 0; }
    // The names of the chosen folder and file ("" when none).
    const char* GetSelectedDirectory() const;
    const char* GetSelectedFile() const;
    // The chosen file's path: "Brackenhold\Prefabs\<dir>\<name>.bhk" or "Brackenhold\Brushes\<dir>\<name>.msh";
    // "" when nothing is chosen.
    std::string GetSelectedPath() const;

    // ----- the tree -------------------------------------------------------------------------------------
    // A root was expanded or collapsed (true: "Brushes"): its open flag toggles.
    void OnItemexpandedTree(bool brushes_root);
    // Choosing a root or a folder of a library (directory -1 for the root).
    void SelectTreeItem(bool brushes, int directory);
    // The root's image: open or closed folder.
    int RootImage(bool brushes) const;

    // ----- the list -------------------------------------------------------------------------------------
    // An item of the file list was chosen: it becomes the current file and, for a prefab, its description is
    // read into `m_desc` (a file that does not open leaves it); for a brush `m_desc` is emptied.
    void OnItemchangedList(int index);
    // The names the list shows for the chosen folder (empty without one).
    const std::vector<std::string>& ListedFiles() const;

    // ----- buttons --------------------------------------------------------------------------------------
    void OnButton13();  // "&Refresh"
    void OnButton14();  // "&Make Directory"
    void OnButton1();   // "&Save Prefab"

    // The description text of a prefab file (its first "Description" chunk, at most 255 characters); false
    // when the file does not open as a chunk file or holds no description.
    static bool ReadDescription(const std::string& path, std::string& description);
    // A thumbnail made from a loaded TGA file; false when it cannot be read.
    static bool LoadThumbnail(const std::string& path, Thumbnail& thumbnail);

    // ----- state (the widget shows it) --------------------------------------------------------------------
    std::vector<std::string> brush_directory;
    std::vector<std::vector<std::string>> brush_file;
    std::vector<std::vector<Thumbnail>> brush_image_list;  // per brush folder
    std::vector<std::vector<int>> brush_image_index;       // per folder and file, -1 for none
    std::vector<std::string> prefab_directory;
    std::vector<std::vector<std::string>> prefab_file;
    std::string brush_root_label = "Brushes";
    std::string prefab_root_label = "Prefabs";
    unsigned char brush_dir_expanded = 0, prefab_dir_expanded = 0;
    unsigned char brushes_selected = 1;
    int selected_directory = -1, selected_file = -1;
    bool save_enabled = false, makedir_enabled = false;  // "&Save Prefab" and "&Make Directory"
    std::string m_desc;
    // Counts every re-read of the libraries, so a widget knows when to rebuild its tree.
    unsigned tree_generation = 0;
    // Bumped whenever the chosen folder or file changes (the widget refills its list).
    unsigned list_generation = 0;

    static const char* const BRUSH_ROOT;   // "Brackenhold\Brushes"
    static const char* const PREFAB_ROOT;  // "Brackenhold\Prefabs"

private:
    void ChooseDirectory(bool brushes, int directory);
};

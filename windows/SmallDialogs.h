#pragma once
// The small modal dialogs asked through the dialog host: a name (`DlgGetName`), a file of the file layer
// (`MyFileDialog`) and the number of clones (`CCopyDlg`). Only their state is here; the widgets that show them live in
// windows/ui.

#include "platform/DialogHost.h"

#include "platform/NumberText.h"

#include <string>
#include <vector>

// One name. The caller sets the prompt with SetInputTitle and reads `new_name` after IDOK.
class DlgGetName : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 266;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgGetName"; }
    void SetInputTitle(const char* title) { input_title = title ? title : ""; }

    std::string input_title;
    std::string new_name;
};

// A file below `rootdir` matching `pattern`, `defaultdir` preselected; `selected_file` after IDOK is the
// picked path ("<folder>\<name>", the folder beginning with the root). The picker lists the editor's own
// file layer: folders and files of the disk and of the mounted libraries together, each file with its mark.
class MyFileDialog : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 268;
    // Marks of the listed files.
    enum Mark { MARK_DISK_AND_LIBRARY = 2, MARK_LIBRARY_ONLY = 3, MARK_DISK_ONLY = 4 };
    // How deep the folder tree goes below the root.
    static constexpr int MAX_DEPTH = 64;

    MyFileDialog(const char* root, const char* initial, const char* file_pattern)
        : pattern(file_pattern ? file_pattern : "*"),
          rootdir(root ? root : ""),
          defaultdir(initial ? initial : ""),
          const_values_defined(root != nullptr)
    {
    }
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "MyFileDialog"; }
    const std::string& GetSelectedFile() const { return selected_file; }

    struct Folder {
        std::string path;  // "<root>\a\b"
        std::string name;
        int parent = -1;  // index in `dirs`, -1 below the root
        int depth = 0;
    };
    struct File {
        std::string name;
        int mark = MARK_DISK_ONLY;
    };

    // Builds the folder tree below the root (sub-folders sorted ignoring case; a folder met again through a
    // link is not entered twice) and chooses the initial folder when it is in the tree.
    void OnInitDialog();
    // Choosing a folder lists its files matching the pattern; no file is chosen.
    void SelectFolder(int index);
    // Choosing a file of the list (-1 for none); OK is enabled exactly while one is chosen.
    void SelectFile(int index);
    // With a folder and a file chosen: `selected_file` is set, true.
    bool OnOK();

    std::string pattern;
    std::string rootdir;
    std::string defaultdir;
    bool const_values_defined = false;
    std::vector<Folder> dirs;
    int default_dir_index = -1;
    int chosen_folder = -1;
    std::vector<File> files;
    int chosen_file = -1;
    bool ok_enabled = false;
    std::string selected_file;
};

// The rotation step of the rotate command (template 242 "Rot.angle"): the controller's `rotation_angle`.
class DlgRotAngle : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 242;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgRotAngle"; }
    // The edit starts with the controller's angle.
    void OnInitDialog();
    // Stores the decimal value of the edit (as typed: the spin's range 0..359 limits only its arrows).
    void OnOK();
    std::string m_rotang;
};

// The segments of the round brush templates (template 170 "Segments"): the controller's
// `active_brush_segments`; a changed count rebuilds the brush template.
class DlgSegments : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 170;
    static constexpr int MIN_SEGMENTS = 3;  // fewer sides enclose no volume
    static constexpr int MAX_SEGMENTS = 256;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgSegments"; }
    void OnInitDialog();
    // False (with the range message, nothing stored) for text that is not a count from 3 to 256.
    bool OnOK();
    std::string m_segments;
};

// A new name (template 254 "Rename", "Enter New Name:").
class CRenameDlg : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 254;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "CRenameDlg"; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    std::string m_name;
};

// Runs the rotation-angle and segments dialogs for the main frame's commands.
void RunRotAngleDialog();
void RunSegmentsDialog();

// The number of copies a clone during a move drag makes: 1 to 30,000, 1 at the start.
class CCopyDlg : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 186;
    static constexpr int MAX_COPIES = 30000;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "CCopyDlg"; }
    // The decimal value of the edit, held to 1..30,000.
    int Count() const
    {
        const int n = bh::Atoi(m_copy_count.c_str());
        return n < 1 ? 1 : n > MAX_COPIES ? MAX_COPIES : n;
    }

    std::string m_copy_count = "1";  // the edit's text, at most 5 characters
};

// The copies the last copy dialog asked for; 0 after Cancel.
extern int copy_count;

// The read-only level summary ("Summary info"): the text the level summary command fills.
class DlgSummary : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 260;
    explicit DlgSummary(const std::string& text) : sum_text(text) {}
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgSummary"; }

    std::string sum_text;
};

// The object id prompt ("Get object ID"): `m_obj_id` is the edit's text; on OK it is read as an unsigned
// 32-bit decimal into `obj_id`.
class DlgObjectID : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 261;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgObjectID"; }
    // False (with a message, the dialog stays) for text that is not such a number.
    bool OnOK();
    // The id of `text` (blanks around it allowed); false for any other text, a sign or a value past 32 bits.
    static bool ParseObjectID(const std::string& text, uint32_t& id);

    std::string m_obj_id;
    uint32_t obj_id = 0;
};

/*
 * Holds the logic of several small dialogs: a file picker, an object id entry, and the rotation
 * angle and segment count entries. The picker flattens a folder tree into `dirs`, lists the files
 * of the chosen folder and builds the result path from the two chosen indexes. Its steps depend on
 * each other: OnInitDialog, then SelectFolder, then SelectFile, then OnOK. The angle and segment
 * dialogs are filled from the controller, run modally and write back after OK.
 */
#include "windows/SmallDialogs.h"

#include "foundation/FileFindObject.h"
#include "platform/CaseCompare.h"
#include "platform/Paths.h"
#include "shell/Interface.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

int copy_count = 0;

// ----- the file picker ----------------------------------------------------------------------------------------

namespace {

// `id` has a meaning only while `on_disk` is true.
struct FolderIdentity {
    bool on_disk = false;
    std::pair<unsigned long long, unsigned long long> id;  // device, inode
};

// stat follows links, so a link and its target give the same device and inode. A path that is not
// a directory on disk comes back with `on_disk` false.
FolderIdentity IdentityOf(const std::string& folder)
{
    FolderIdentity identity;
    struct stat info {};
    if (::stat(bh::ResolvePath(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        identity.on_disk = true;
        identity.id = {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
    }
    return identity;
}

std::vector<std::string> SortedSubfolders(const std::string& folder)
{
    std::vector<std::string> names;
    FileFindObject find(folder.c_str(), "*", FFO_DirectoryFind, true);
    while (FFOInfo* info = find.FindNext()) names.emplace_back(info->name);
    // Siblings are ordered without regard to case; names that differ only in case keep the order
    // in which they were found.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return bh::StrICmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

// Appends the subfolders depth first, each parent before its children. A root holding A (with B
// inside) and C gives A (parent -1, depth 0), B (parent 0, depth 1), C (parent -1, depth 0).
void AddFolders(MyFileDialog& dialog, const std::string& folder, int parent, int depth,
                std::set<std::pair<unsigned long long, unsigned long long>>& visited)
{
    // Folders that are not on disk have no identity to remember, so this limit is what ends the
    // descent for them.
    if (depth >= MyFileDialog::MAX_DEPTH) return;
    for (const std::string& name : SortedSubfolders(folder)) {
        const std::string path = folder + "\\" + name;
        // A folder reached again through a link would be listed without end: it is entered once.
        const FolderIdentity identity = IdentityOf(path);
        // insert reports false for a folder already entered; its whole subtree is then left out.
        if (identity.on_disk && !visited.insert(identity.id).second) continue;
        dialog.dirs.push_back({path, name, parent, depth});
        // The parent is passed as an index, not a pointer, because the recursion grows `dirs` and
        // may move its elements.
        AddFolders(dialog, path, int(dialog.dirs.size()) - 1, depth + 1, visited);
    }
}

}  // namespace

void MyFileDialog::OnInitDialog()
{
    dirs.clear();
    files.clear();
    default_dir_index = chosen_folder = chosen_file = -1;
    ok_enabled = false;
    // Returning here leaves the lists empty, nothing chosen and OK disabled.
    if (!const_values_defined || rootdir.empty()) return;
    std::set<std::pair<unsigned long long, unsigned long long>> visited;
    const FolderIdentity root = IdentityOf(rootdir);
    // The root gets no entry of its own, but it is remembered so that a link back to it is not
    // entered.
    if (root.on_disk) visited.insert(root.id);
    AddFolders(*this, rootdir, -1, 0, visited);
    // The full path is compared, ignoring case: with the root "Data", the default "data\maps"
    // finds "Data\Maps". Without a match no folder is chosen.
    for (size_t k = 0; k < dirs.size(); k++)
        if (!defaultdir.empty() && bh::EqualsIgnoreCase(dirs[k].path, defaultdir)) {
            default_dir_index = int(k);
            break;
        }
    if (default_dir_index >= 0) SelectFolder(default_dir_index);
}

void MyFileDialog::SelectFolder(int index)
{
    // File indexes belong to one folder, so the old list, the choice and the OK state go before
    // the new index is even checked.
    files.clear();
    chosen_file = -1;
    ok_enabled = false;
    if (index < 0 || size_t(index) >= dirs.size()) {
        chosen_folder = -1;
        return;
    }
    chosen_folder = index;
    const std::string& folder = dirs[index].path;
    FileFindObject find(folder.c_str(), pattern.c_str(), FFO_FileFind, true);
    while (FFOInfo* info = find.FindNext()) {
        File file;
        file.name = info->name;
        // Bit 0 marks an entry that came from a library; the disk is then asked whether a file of
        // the same path exists there too.
        if (info->flags & 1)
            file.mark = bh::IsRegularFile(bh::ResolvePath(folder + "\\" + file.name)) ? MARK_DISK_AND_LIBRARY
                                                                                      : MARK_LIBRARY_ONLY;
        else
            file.mark = MARK_DISK_ONLY;
        files.push_back(std::move(file));
    }
}

void MyFileDialog::SelectFile(int index)
{
    chosen_file = (index >= 0 && size_t(index) < files.size()) ? index : -1;
    ok_enabled = chosen_file >= 0;
}

bool MyFileDialog::OnOK()
{
    // Both indexes are checked again before use; on failure `selected_file` keeps its former
    // value.
    if (chosen_folder < 0 || size_t(chosen_folder) >= dirs.size() || chosen_file < 0 ||
        size_t(chosen_file) >= files.size())
        return false;
    selected_file = dirs[chosen_folder].path + "\\" + files[chosen_file].name;
    return true;
}

// ----- object id -----------------------------------------------------------------------------------------------

bool DlgObjectID::ParseObjectID(const std::string& text, uint32_t& id)
{
    // Blanks at both ends are cut before parsing: " 42 " gives a = 1 and b = 3, so "42" is parsed.
    // A text of blanks alone leaves an empty range.
    size_t a = 0, b = text.size();
    while (a < b && bh::AsciiIsSpace((unsigned char)text[a])) a++;
    while (b > a && bh::AsciiIsSpace((unsigned char)text[b - 1])) b--;
    return bh::ParseUInt32(std::string_view(text).substr(a, b - a), id);
}

bool DlgObjectID::OnOK()
{
    // Parsed into a local, so a refused text leaves `obj_id` unchanged.
    uint32_t id = 0;
    if (!ParseObjectID(m_obj_id, id)) {
        ShowMessageBox("Please enter an object id (a whole number from 0 to 4294967295).", "Brackenhold2",
                       MB_OK | MB_ICONWARNING);
        return false;
    }
    obj_id = id;
    return true;
}

// ----- rotation angle and segments ----------------------------------------------------------------------------

void DlgRotAngle::OnInitDialog()
{
    m_rotang = std::to_string(theInterface ? theInterface->GetRotationAngle() : 0);
}

void DlgRotAngle::OnOK()
{
    if (theInterface) theInterface->SetRotationAngle(bh::Atoi(m_rotang.c_str()));
}

void DlgSegments::OnInitDialog()
{
    m_segments = std::to_string(theInterface ? theInterface->GetActiveBrushSegments() : 0);
}

bool DlgSegments::OnOK()
{
    int value = 0;
    // The range is checked while the value is still signed; a negative number cast to unsigned
    // long would become a huge count.
    if (!bh::ParseInt(m_segments, value) || value < MIN_SEGMENTS || value > MAX_SEGMENTS) {
        ShowMessageBox("Please enter an integer between 3 and 256.", "Brackenhold2", MB_OK | MB_ICONWARNING);
        return false;
    }
    // An unchanged count is accepted without rebuilding the brush, and so is a valid count when
    // there is no controller.
    if (!theInterface || (unsigned long)value == theInterface->active_brush_segments) return true;
    theInterface->active_brush_segments = (unsigned long)value;
    theInterface->RebuildBrush();
    return true;
}

void RunRotAngleDialog()
{
    DlgRotAngle dialog;
    dialog.OnInitDialog();
    // A result other than IDOK skips the write, so the controller's angle is not set from here.
    if (DoModal(dialog) == IDOK) dialog.OnOK();
}

void RunSegmentsDialog()
{
    DlgSegments dialog;
    dialog.OnInitDialog();
    if (DoModal(dialog) == IDOK) dialog.OnOK();
}

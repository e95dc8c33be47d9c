/*
 * Lists brush and prefab files by directory, tracks which one is chosen and saves new prefabs.
 * ParseBrushes and ParsePrefabs rebuild the lists from disk; brushes_selected decides which of
 * them the two selection indices refer to, with -1 for no choice. A tree choice goes through
 * ChooseDirectory, a list choice through OnItemchangedList, and the getters turn the indices into
 * names and paths. Making a directory or saving a prefab ends in OnButton13, which reads the disk
 * again. The generation counters rise when the tree or the listed files are set anew.
 */
#include "windows/PrefabDlg.h"

#include "foundation/FileFindObject.h"
#include "foundation/TGAClass.h"
#include "foundation/UChunkFile.h"
#include "platform/CaseCompare.h"
#include "platform/Paths.h"
#include "scene/World.h"
#include "windows/MaterialName.h"

#include <algorithm>
#include <numeric>

const char* const PrefabDlg::BRUSH_ROOT = "Brackenhold\\Brushes";
const char* const PrefabDlg::PREFAB_ROOT = "Brackenhold\\Prefabs";

namespace {

std::vector<std::string> List(const std::string& directory, const char* pattern, FFOSearchType type)
{
    std::vector<std::string> names;
    FileFindObject find(directory.c_str(), pattern, type, true);
    while (FFOInfo* info = find.FindNext()) names.emplace_back(info->name);
    return names;
}

// The order of `names` sorted ignoring case; names equal but for case keep their listing order, so each
// keeps what belongs to it (its thumbnail).
std::vector<size_t> SortedOrder(const std::vector<std::string>& names)
{
    // The result holds positions, not names: "b", "A" gives 1, 0. A caller can so apply one order
    // to several arrays that run parallel to `names`.
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return bh::StrICmp(names[a].c_str(), names[b].c_str()) < 0; });
    return order;
}

void SortIgnoringCase(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return bh::StrICmp(a.c_str(), b.c_str()) < 0; });
}

// The names of the files matching "*<suffix>" without the suffix.
std::vector<std::string> FilesWithout(const std::string& directory, const char* suffix)
{
    std::vector<std::string> names;
    const std::string pattern = std::string("*") + suffix;
    // "crate.msh" with the suffix ".msh" gives "crate"; a file named just ".msh" has no name left
    // and is dropped.
    const size_t cut = std::char_traits<char>::length(suffix);
    for (std::string& name : List(directory, pattern.c_str(), FFO_FileFind))
        if (name.size() > cut) names.push_back(name.substr(0, name.size() - cut));
    return names;
}

}  // namespace

void PrefabDlg::OnInitDialog()
{
    brush_root_label = "Brushes";
    prefab_root_label = "Prefabs";
    ParseBrushes();
    ParsePrefabs();
    brush_dir_expanded = prefab_dir_expanded = 0;
    brushes_selected = 1;
    // Nothing is chosen until a tree item is, so the getters answer with empty text.
    selected_directory = selected_file = -1;
    save_enabled = makedir_enabled = false;
    tree_generation++;
    list_generation++;
}

bool PrefabDlg::LoadThumbnail(const std::string& path, Thumbnail& thumbnail)
{
    TGAClass image;
    if (image.LoadImageA(path.c_str()) != TGA_OK) return false;
    TGAInfoStruct info;
    if (image.GetImageInfo(&info) != TGA_OK || !info.imgPtr || info.pixel_size < 8) return false;
    // Starts as opaque black: a smaller image leaves the remaining pixels black, and a larger one
    // is cropped, not scaled.
    thumbnail.pixels.assign(THUMBNAIL_SIZE * THUMBNAIL_SIZE, 0xFF000000u);
    const int bytes = info.pixel_size / 8;
    for (int y = 0; y < info.height && y < THUMBNAIL_SIZE; y++) {
        for (int x = 0; x < info.width && x < THUMBNAIL_SIZE; x++) {
            const unsigned char* p = info.imgPtr + (size_t(y) * info.width + x) * bytes;
            int r, g, b;
            if (bytes == 1) {
                r = g = b = p[0];
            } else if (bytes == 4) {
                const int a = p[3];
                // Blends the colour over a grey of 64: alpha 0 gives 64, alpha 255 the colour
                // itself, and 200 at alpha 128 gives 64 + 136 * 128 / 255 = 132. The arithmetic
                // must stay signed, as the difference is negative for values below 64.
                b = 64 + (p[0] - 64) * a / 255;
                g = 64 + (p[1] - 64) * a / 255;
                r = 64 + (p[2] - 64) * a / 255;
            } else {
                b = p[0], g = p[1], r = p[2];
            }
            // The source pixel has blue first; the thumbnail packs it as 0xAARRGGBB with full
            // alpha.
            thumbnail.pixels[size_t(y) * THUMBNAIL_SIZE + x] =
                0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
    return true;
}

void PrefabDlg::ParseBrushes()
{
    brush_directory = List(BRUSH_ROOT, "*", FFO_DirectoryFind);
    SortIgnoringCase(brush_directory);
    // Every array gets one empty entry per directory, so the same d indexes them all and nothing
    // of an earlier parse remains.
    brush_file.assign(brush_directory.size(), {});
    brush_image_list.assign(brush_directory.size(), {});
    brush_image_index.assign(brush_directory.size(), {});
    for (size_t d = 0; d < brush_directory.size(); d++) {
        const std::string folder = std::string(BRUSH_ROOT) + "\\" + brush_directory[d];
        const std::vector<std::string> names = FilesWithout(folder, ".msh");
        std::vector<int> images(names.size(), -1);
        for (size_t f = 0; f < names.size(); f++) {
            Thumbnail thumbnail;
            // A brush without a readable picture keeps image index -1 and still appears in the
            // list.
            if (!LoadThumbnail(folder + "\\" + names[f] + "_th.tga", thumbnail)) continue;
            images[f] = int(brush_image_list[d].size());
            brush_image_list[d].push_back(std::move(thumbnail));
        }
        // Names and thumbnails sorted as pairs, so two names that differ only in case keep their pictures.
        for (size_t k : SortedOrder(names)) {
            // Pictures stay in listing order and only their indices are reordered: names b, A, c
            // with pictures for b and c have the indices 0, -1, 1, which become -1, 0, 1 for A, b,
            // c.
            brush_file[d].push_back(names[k]);
            brush_image_index[d].push_back(images[k]);
        }
    }
}

void PrefabDlg::ParsePrefabs()
{
    prefab_directory = List(PREFAB_ROOT, "*", FFO_DirectoryFind);
    SortIgnoringCase(prefab_directory);
    prefab_file.assign(prefab_directory.size(), {});
    for (size_t d = 0; d < prefab_directory.size(); d++) {
        prefab_file[d] = FilesWithout(std::string(PREFAB_ROOT) + "\\" + prefab_directory[d], ".bhk");
        SortIgnoringCase(prefab_file[d]);
    }
}

bool PrefabDlg::IsAnythingSelected() const
{
    const auto& dirs = brushes_selected ? brush_directory : prefab_directory;
    const auto& files = brushes_selected ? brush_file : prefab_file;
    // The directory is tested first because it guards the lookup in `files`.
    return selected_directory >= 0 && size_t(selected_directory) < dirs.size() && selected_file >= 0 &&
           size_t(selected_file) < files[selected_directory].size();
}

// Needs only a chosen directory, where GetSelectedFile needs a file as well. The text belongs to
// the list, so the pointer is lost when the directories are parsed again.
const char* PrefabDlg::GetSelectedDirectory() const
{
    const auto& dirs = brushes_selected ? brush_directory : prefab_directory;
    if (selected_directory < 0 || size_t(selected_directory) >= dirs.size()) return "";
    return dirs[selected_directory].c_str();
}

const char* PrefabDlg::GetSelectedFile() const
{
    if (!IsAnythingSelected()) return "";
    const auto& files = brushes_selected ? brush_file : prefab_file;
    return files[selected_directory][selected_file].c_str();
}

std::string PrefabDlg::GetSelectedPath() const
{
    if (!IsAnythingSelected()) return {};
    if (brushes_selected)
        return std::string(BRUSH_ROOT) + "\\" + GetSelectedDirectory() + "\\" + GetSelectedFile() + ".msh";
    return std::string(PREFAB_ROOT) + "\\" + GetSelectedDirectory() + "\\" + GetSelectedFile() + ".bhk";
}

// Flips the flag instead of taking a state, so it must be called exactly once for each expansion
// or collapse; OnInitDialog starts both roots closed.
void PrefabDlg::OnItemexpandedTree(bool brushes_root)
{
    unsigned char& flag = brushes_root ? brush_dir_expanded : prefab_dir_expanded;
    flag = flag ? 0 : 1;
}

int PrefabDlg::RootImage(bool brushes) const
{
    return (brushes ? brush_dir_expanded : prefab_dir_expanded) ? IMAGE_OPEN_FOLDER : IMAGE_CLOSED_FOLDER;
}

void PrefabDlg::ChooseDirectory(bool brushes, int directory)
{
    brushes_selected = brushes ? 1 : 0;
    // Choosing the prefab root itself enables these as well; OnButton1 then refuses to save until
    // a directory below it is chosen.
    save_enabled = makedir_enabled = !brushes;
    const auto& files = brushes ? brush_file : prefab_file;
    if (directory < 0 || size_t(directory) >= files.size()) {
        selected_directory = selected_file = -1;
    } else {
        selected_directory = directory;
        // The first file becomes the choice. An empty directory has none but stays selected, so a
        // first prefab can be saved into it.
        selected_file = files[directory].empty() ? -1 : 0;
    }
    list_generation++;
}

void PrefabDlg::SelectTreeItem(bool brushes, int directory)
{
    ChooseDirectory(brushes, directory);
}

const std::vector<std::string>& PrefabDlg::ListedFiles() const
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<std::string> none;
    const auto& files = brushes_selected ? brush_file : prefab_file;
    if (selected_directory < 0 || size_t(selected_directory) >= files.size()) return none;
    return files[selected_directory];
}

bool PrefabDlg::ReadDescription(const std::string& path, std::string& description)
{
    UChunkFile file(path.c_str(), CFM_Open);
    if (!file.IsValid() || !file.OpenChunk("Description", CHUNK_ANY_ID, COT_One)) return false;
    if (file.GetArraysCountInChunk() < 1) return false;
    const int length = file.GetArrayLength(0);
    if (length < 0) return false;
    // One zero byte more than the array holds, so the text ends even when the stored bytes have no
    // NUL.
    std::vector<char> bytes(size_t(length) + 1, '\0');
    if (!file.GetArray(0, bytes.data(), size_t(length))) return false;
    // The text up to its NUL (or the array's end), held to the field's 255 characters.
    std::string text(bytes.data());
    if (text.size() > MAX_DESCRIPTION) text.resize(MAX_DESCRIPTION);
    description = std::move(text);
    return true;
}

void PrefabDlg::OnItemchangedList(int index)
{
    const auto& files = ListedFiles();
    // An index outside the list is ignored and the earlier choice stays.
    if (index < 0 || size_t(index) >= files.size()) return;
    selected_file = index;
    if (brushes_selected) {
        // No description is read for a brush, so the text of a prefab shown before is cleared.
        m_desc.clear();
        return;
    }
    std::string description;
    if (ReadDescription(GetSelectedPath(), description)) m_desc = description;
}

void PrefabDlg::OnButton13()
{
    // The choice is copied as text before parsing, because the rebuild can shift the indices and
    // invalidates the getters' pointers.
    const bool had_choice = IsAnythingSelected();
    const bool brushes = brushes_selected != 0;
    const std::string directory = had_choice ? GetSelectedDirectory() : "";
    const std::string file = had_choice ? GetSelectedFile() : "";

    brush_root_label = BRUSH_ROOT;
    prefab_root_label = PREFAB_ROOT;
    ParseBrushes();
    ParsePrefabs();
    tree_generation++;

    const auto& dirs = brushes ? brush_directory : prefab_directory;
    const auto& files = brushes ? brush_file : prefab_file;
    if (had_choice) {
        for (size_t d = 0; d < dirs.size(); d++) {
            if (dirs[d] != directory) continue;
            // The directory is chosen again only if the earlier file is still in it;
            // ChooseDirectory then puts the choice on its first file.
            if (std::find(files[d].begin(), files[d].end(), file) == files[d].end()) break;
            ChooseDirectory(brushes, int(d));
            return;
        }
    }
    selected_directory = selected_file = -1;
    save_enabled = makedir_enabled = false;
    list_generation++;
}

void PrefabDlg::OnButton14()
{
    DirectoryDlg dialog;
    // Cancel is turned into an empty name, so one test ends both cases before anything is created.
    if (DoModal(dialog) != IDOK) dialog.directory_name.clear();
    if (dialog.directory_name.empty()) return;
    // A typed name makes one folder inside the prefab root, never a path elsewhere.
    if (!IsSingleNameComponent(dialog.directory_name)) {
        ShowMessageBox("Invalid directory name", "Brackenhold 2000", MB_OK | MB_ICONWARNING);
        return;
    }
    bh::MakeDirectory(std::string(PREFAB_ROOT) + "\\" + dialog.directory_name);
    OnButton13();
}

void PrefabDlg::OnButton1()
{
    // Checked before the name is asked for; the directory index must also be valid for building
    // the path below.
    if (brushes_selected || selected_directory < 0 || size_t(selected_directory) >= prefab_directory.size()) {
        ShowMessageBox("No Prefab directory selected", "Brackenhold 2000", MB_OK | MB_ICONWARNING);
        return;
    }
    SavePrefabDlg dialog;
    if (DoModal(dialog) != IDOK || dialog.name.empty()) return;
    if (!IsSingleNameComponent(dialog.name)) {
        ShowMessageBox("Invalid prefab name", "Brackenhold 2000", MB_OK | MB_ICONWARNING);
        return;
    }
    // An overlong description is cut to the limit, whereas an unsuitable name is refused above.
    if (dialog.desc.size() > SavePrefabDlg::MAX_DESCRIPTION) dialog.desc.resize(SavePrefabDlg::MAX_DESCRIPTION);
    const std::string path =
        std::string(PREFAB_ROOT) + "\\" + prefab_directory[selected_directory] + "\\" + dialog.name + ".bhk";
    // Without a world nothing is written, but the lists are read again either way; that is how a
    // newly saved file gets into them.
    if (world) world->SavePrefab(path.c_str(), dialog.desc.c_str());
    OnButton13();
}

/*
 * Copies a material script under a new name, pointing its map lines at newly named textures and
 * copying those textures along. ParseMaterial must run first: it fills the original names, from
 * which OnInitDialog proposes the new ones. OnOK then rewrites the script in memory, writes it,
 * and only afterwards copies textures. Folder and name arrays share one slot numbering, with slot
 * 0 for the material itself and the higher slots for its maps.
 */
#include "windows/DupMatName.h"

#include "foundation/DefFileObject.h"
#include "foundation/FileFindObject.h"
#include "foundation/FileObject.h"
#include "platform/AtomicFile.h"
#include "platform/CaseCompare.h"
#include "platform/Paths.h"
#include "windows/MaterialName.h"

#include <algorithm>
#include <filesystem>

namespace {

// The position of a key is its slot in the folder and name arrays, so the order must match theirs.
// Loops over the keys start at 1.
constexpr const char* MAP_KEYS[DupMatName::SLOTS] = {"", "DIFFUSE_MAP", "BUMP_MAP", "GLOSS_MAP", "REFLECTION_MAP"};

std::string ScriptPath(const std::string& dir, const std::string& name)
{
    return "Scripts\\Materials\\" + dir + "\\" + name + ".mtl";
}

std::vector<std::string> SortedFolders(const char* directory)
{
    std::vector<std::string> names;
    FileFindObject find(directory, "*", FFO_DirectoryFind, true);
    while (FFOInfo* info = find.FindNext()) names.emplace_back(info->name);
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return bh::StrICmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

// The list box's prefix selection: the first entry beginning with `prefix` (the first for "").
std::string SelectByPrefix(const std::vector<std::string>& list, const std::string& prefix)
{
    // The lists are sorted, so an exact name is met before longer ones that begin with it: "Wood"
    // wins over "Woodland".
    for (const std::string& entry : list)
        if (entry.size() >= prefix.size() && bh::StrNICmp(entry.c_str(), prefix.c_str(), prefix.size()) == 0)
            return entry;
    return "";
}

bool IsProcedural(const std::string& name)
{
    return bh::EqualsIgnoreCase(name, "PROCEDURAL_SHADER");
}

// The script's lines, each without trailing white space (a last line without a line end counts).
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line end runs to the end of the text; a text that does end in one
        // yields no extra empty line.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The slot of a line whose first word is one of the map keys (ignoring case), else 0.
int MapSlot(const std::string& line)
{
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return 0;
    // The equals sign also ends the word, so "BUMP_MAP=x" is recognised without a space.
    const size_t end = line.find_first_of(" \t=", start);
    const std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (int slot = 1; slot < DupMatName::SLOTS; slot++)
        if (bh::EqualsIgnoreCase(word, MAP_KEYS[slot])) return slot;
    return 0;
}

bool ReadWhole(const std::string& path, std::string& text)
{
    FileObject in(path.c_str(), FO_Open);
    if (!in.IsValid()) return false;
    text.assign(in.GetFileSize(), '\0');
    // A partial read counts as failure, so a cut-off script is not taken for the whole one.
    return in.Read(text.data(), int(text.size())) == int(text.size());
}

}  // namespace

void DupMatName::ParseMaterial(const char* material_dir, const char* material_name)
{
    // Slot 0 is set before the script is opened, so the material's own name is known even when
    // reading it fails.
    org_dirs[0] = material_dir ? material_dir : "";
    org_names[0] = material_name ? material_name : "";
    DefFileObject def(ScriptPath(org_dirs[0], org_names[0]).c_str());
    if (!def.IsValid() || !def.OpenSection("Basic Material Properties")) return;
    std::vector<char> value(DFO_MAX_LINE + 1);
    while (def.OpenNextCommand()) {
        const char* name = def.GetCommandName();
        for (int slot = 1; name && slot < SLOTS; slot++) {
            if (std::string(name) != MAP_KEYS[slot]) continue;
            def.GetCommandParam(DFO_String, 0, value.data(), value.size());
            const std::string text = value.data();
            // The split is at the first backslash: "Walls\brick" gives folder "Walls" and name
            // "brick". Without a backslash the whole text becomes the name and the folder stays
            // empty.
            const size_t slash = text.find('\\');
            org_dirs[slot] = slash == std::string::npos ? "" : text.substr(0, slash);
            org_names[slot] = slash == std::string::npos ? text : text.substr(slash + 1);
        }
    }
}

void DupMatName::OnInitDialog()
{
    tex_dirs = SortedFolders("Textures");
    mat_dirs = SortedFolders("Scripts\\Materials");
    // Slot 1 holds the diffuse map; the procedural shader marker in its place means there are no
    // map names to edit.
    maps_enabled = !IsProcedural(org_names[1]);
    new_dirs[0] = SelectByPrefix(mat_dirs, org_dirs[0]);
    new_names[0] = org_names[0];
    for (int slot = 1; slot < SLOTS; slot++) {
        // Texture folders are chosen from the existing ones, so a folder with no match in the list
        // leaves the choice empty.
        new_dirs[slot] = SelectByPrefix(tex_dirs, org_dirs[slot]);
        new_names[slot] = org_names[slot];
    }
}

bool DupMatName::OnOK()
{
    const std::string target = ScriptPath(new_dirs[0], new_names[0]);
    // The names are tested before the path is looked up, so the existence check is made only for
    // plain single names.
    if (IsSingleNameComponent(new_dirs[0]) && IsSingleNameComponent(new_names[0]) &&
        FileObject::FileExists(target.c_str())) {
        ShowMessageBox("Error !!! Material with a specified name already exists !!!!\n", "Error!",
                       MB_OK | MB_ICONWARNING);
        return true;
    }
    std::string source;
    // The source is read completely before anything is written, so a failure here leaves no
    // half-made material.
    if (!ReadWhole(ScriptPath(org_dirs[0], org_names[0]), source)) {
        ShowMessageBox("Error opening source material !", "Error", MB_OK | MB_ICONWARNING);
        return false;
    }
    const bool procedural = IsProcedural(org_names[1]);
    std::string text;
    std::vector<int> copied;
    for (const std::string& line : Lines(source)) {
        // For a procedural material every line counts as ordinary, so the script is carried over
        // without new map names and no texture is copied.
        const int slot = procedural ? 0 : MapSlot(line);
        if (slot == 0) {
            text += line + "\r\n";
            continue;
        }
        // The map line is built anew, so its old spacing and anything after the value are dropped.
        // With new folder "Stone" and name "slab" the diffuse line becomes a tab followed by
        // "DIFFUSE_MAP = Stone\slab;".
        text += "\t" + std::string(MAP_KEYS[slot]) + " = " + new_dirs[slot] + "\\" + new_names[slot] + ";\r\n";
        copied.push_back(slot);
    }
    // Typed names become paths: a name that would leave its folder creates nothing (a map's names only
    // name a texture in the script; CopyIfDifferent tests them before it writes).
    const bool is_named = IsSingleNameComponent(new_dirs[0]) && IsSingleNameComponent(new_names[0]);
    if (!is_named || !bh::WriteFileAtomically(target, text.data(), text.size())) {
        ShowMessageBox("Error creating new material !", "Error", MB_OK | MB_ICONWARNING);
        return false;
    }
    // Textures follow only once the script is written, and only for slots whose line occurred in
    // it. Their outcome does not change the result.
    for (int slot : copied)
        CopyIfDifferent(org_dirs[slot].c_str(), org_names[slot].c_str(), new_dirs[slot].c_str(),
                        new_names[slot].c_str());
    return true;
}

void DupMatName::CopyIfDifferent(const char* src_dir, const char* src_file, const char* tgt_dir, const char* tgt_file)
{
    if (!src_dir || !src_file || !tgt_dir || !tgt_file) return;
    // An unchanged map, compared ignoring case, already has its files in place.
    if (bh::EqualsIgnoreCase(src_dir, tgt_dir) && bh::EqualsIgnoreCase(src_file, tgt_file)) return;
    if (!IsSingleNameComponent(tgt_dir) || !IsSingleNameComponent(tgt_file)) return;
    for (const char* extension : {".tga", ".dds"}) {
        const std::string source = std::string("Textures\\") + src_dir + "\\" + src_file + extension;
        const std::string target = std::string("Textures\\") + tgt_dir + "\\" + tgt_file + extension;
        // Each extension is decided on its own: an existing target is kept, and a missing source
        // is passed over without a message.
        if (FileObject::FileExists(target.c_str()) || !FileObject::FileExists(source.c_str())) continue;
        const std::string disk_source = bh::ResolvePath(source);
        if (!bh::IsRegularFile(disk_source)) continue;  // only inside a mounted library
        std::error_code ignored;
        // `skip_existing` keeps a target that has appeared since the test above, and the error
        // code argument makes a failed copy silent instead of throwing a filesystem error.
        std::filesystem::copy_file(disk_source, bh::ResolvePath(target), std::filesystem::copy_options::skip_existing,
                                   ignored);
    }
}

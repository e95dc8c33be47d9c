/*
 * Turns the editor's backslashed, case-blind paths into Linux ones and runs the file queries on
 * the result. NormalizePath works on the text alone; ResolvePath then walks the cleaned components
 * against the disk, one folder at a time, and the functions that touch a named entry go through it
 * first. Folder names are read through ReadNames, whose sorting also decides which entry wins when
 * several differ only by case. Nothing is cached, so each call sees the disk as it is at that
 * moment.
 */
#include "platform/Paths.h"

#include "platform/CaseCompare.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

namespace bh {

namespace {

std::vector<std::string> SplitComponents(std::string_view normalized)
{
    // Empty components are dropped, so "a//b/" gives "a" and "b", and an empty text gives no
    // parts.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= normalized.size()) {
        size_t end = normalized.find('/', start);
        if (end == std::string_view::npos) end = normalized.size();
        if (end > start) parts.emplace_back(normalized.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Join(const std::string& base, const std::string& name)
{
    // An empty base stands for the working directory, so the name stays relative; the root is
    // handled apart to avoid "//name".
    if (base.empty()) return name;
    if (base == "/") return "/" + name;
    return base + "/" + name;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat looks at the entry itself, so a link whose target is gone still counts as a name that
    // is taken.
    return ::lstat(path.c_str(), &st) == 0;
}

bool NameOrder(const std::string& a, const std::string& b)
{
    // The byte comparison settles names equal but for case; without it their order would depend on
    // how the folder was read.
    int c = CompareIgnoreCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

std::vector<std::string> ReadNames(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    // A folder that cannot be opened reads as empty, which MatchComponent takes as no match.
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), NameOrder);
    return names;
}

// The entry of a folder that a component names: exact first, else the first equal ignoring case; empty when none.
std::string MatchComponent(const std::string& base, const std::string& component)
{
    // The exact name wins and spares reading the folder. Otherwise the sorted order decides: with
    // "Brick.TGA" and "brick.tga" on disk, "BRICK.tga" finds "Brick.TGA", as capitals come first
    // in byte order.
    if (Exists(Join(base, component))) return component;
    for (const std::string& name : ReadNames(base))
        if (EqualsIgnoreCase(name, component)) return name;
    return {};
}

bool StatPath(std::string_view path, struct stat& st)
{
    return ::stat(ResolvePath(path).c_str(), &st) == 0;
}

FileTime ModifyTime(const struct stat& st)
{
    return FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

}  // namespace

std::string NormalizePath(std::string_view path)
{
    // Tested before the backslashes are replaced, so only a real leading '/' makes a path absolute
    // and "\Textures" becomes "Textures".
    bool absolute = !path.empty() && path[0] == '/';
    std::string slashed(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // ".." takes away the component before it by name, as the original platform resolved paths, so the disk
    // and the libraries (which do the same) agree on "Missing\..\x" and a folder link does not change it.
    std::vector<std::string> parts;
    for (std::string& part : SplitComponents(slashed)) {
        if (part == ".") continue;
        // A ".." never cancels another "..": "a\..\..\b" becomes "../b", while "/a/../../b"
        // becomes "/b".
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part != ".." || !absolute) {  // above the root is the root; above "." stays
            parts.push_back(std::move(part));
        }
    }
    std::string out = absolute ? "/" : "";
    for (const std::string& part : parts) {
        if (!out.empty() && out != "/") out += '/';
        out += part;
    }
    return out.empty() ? "." : out;
}

std::string ResolvePath(std::string_view path)
{
    std::string normalized = NormalizePath(path);
    // Reading the first character needs no check, because NormalizePath returns at least ".".
    std::string base = normalized[0] == '/' ? "/" : "";
    bool matching = true;
    for (const std::string& part : SplitComponents(normalized)) {
        std::string found = matching && part != ".." ? MatchComponent(base, part) : std::string();
        // After the first miss the remaining parts are copied without a lookup, since nothing can
        // exist below a missing folder. With only "textures" on disk, "Textures\New\A.tga" gives
        // "textures/New/A.tga".
        if (found.empty() && part != "..") matching = false;
        base = Join(base, found.empty() ? part : found);
    }
    return base.empty() ? "." : base;
}

bool IsDirectory(std::string_view path)
{
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool IsRegularFile(std::string_view path)
{
    struct stat st;
    return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool IsReadOnlyFile(std::string_view path)
{
    struct stat st;
    // This reads the permission bits only; it does not ask whether the current user could write
    // the file.
    return StatPath(path, st) && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool MakeDirectory(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    // mkdir makes just the last component. A folder differing only by case was already resolved to
    // its existing name, so the call fails on it.
    return ::mkdir(resolved.c_str(), 0777) == 0;
}

bool RemoveFile(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    struct stat st;
    // lstat judges a link by itself, so a link to a folder is removed as a file and its target
    // stays.
    if (::lstat(resolved.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(resolved.c_str()) == 0;
}

bool ListDirectory(std::string_view directory, std::vector<DirEntry>& entries)
{
    entries.clear();
    std::string resolved = ResolvePath(directory);
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    for (const std::string& name : ReadNames(resolved)) {
        struct stat entry_st;
        // stat follows links here, so a link to a folder is listed as a folder.
        if (::stat(Join(resolved, name).c_str(), &entry_st) != 0) continue;  // a dangling link lists as nothing
        DirEntry entry;
        entry.name = name;
        entry.is_directory = S_ISDIR(entry_st.st_mode);
        entry.last_write_time = ModifyTime(entry_st);
        entry.creation_time = entry.last_write_time;
        entries.push_back(std::move(entry));
    }
    return true;
}

bool MatchWildcard(std::string_view pattern, std::string_view name, bool question_mark_is_wild)
{
    // Greedy with one back-track point: linear in practice, never exponential in the number of stars.
    size_t p = 0, n = 0, star = std::string_view::npos, star_name = 0;
    while (n < name.size()) {
        // A '*' in the pattern is kept out of the literal comparison, so a '*' in the name cannot
        // use it up.
        bool one = p < pattern.size() && pattern[p] != '*' &&
                   ((question_mark_is_wild && pattern[p] == '?') || AsciiToLower(pattern[p]) == AsciiToLower(name[n]));
        if (one) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing; its place and the name position are kept for a later
            // retry.
            star = p++;
            star_name = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest star swallows one more character and matching restarts
            // after it. For "*ab" against "aab", 'b' fails on the second 'a', the star takes the
            // first 'a', and "ab" then fits.
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Only stars may be left over once the name is used up, so "a*" matches "a" but "a?" does not.
    return p == pattern.size();
}

bool MatchSearchPattern(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*") return true;
    return MatchWildcard(pattern, name, true);
}

bool GetPathTimes(std::string_view path, FileTime* creation, FileTime* last_access, FileTime* last_write)
{
    struct stat st;
    // On failure the outputs keep their old values; on success null pointers are skipped.
    if (!StatPath(path, st)) return false;
    // Linux keeps no creation time that stat reports; the last change of contents stands in for it.
    if (creation) *creation = ModifyTime(st);
    if (last_access) *last_access = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (last_write) *last_write = ModifyTime(st);
    return true;
}

}  // namespace bh

#pragma once
// The one place where the system's paths become Linux paths. The system's paths are relative to the working
// directory (the game folder), use backslashes and compare ignoring case, as on the original platform:
// "Textures\Walls\brick.tga" must find textures/walls/Brick.TGA. A path that starts with '/' is an absolute
// Linux path (tests and command lines use them); a leading backslash is dropped, so it stays relative.

#include "platform/FileTime.h"

#include <string>
#include <string_view>
#include <vector>

namespace bh {

// Backslashes become slashes, doubled separators collapse, "." components go and ".." takes away the
// component before it (by name, whatever is on disk); a ".." with nothing before it stays in a relative path.
// "" and "\" name the working directory (".").
std::string NormalizePath(std::string_view path);

// The Linux path for a system path: each component matches an existing entry exactly if it can, else the
// first entry (in listing order) equal to it ignoring case; components that match nothing, and all after
// them, stay as written. So a file created through the result lands inside an existing folder whatever its
// case, and replaces an existing file whose name differs only by case, never sitting beside it.
std::string ResolvePath(std::string_view path);

bool IsDirectory(std::string_view path);
bool IsRegularFile(std::string_view path);
// A regular file that nobody may write (no write bit set); false for a missing file.
bool IsReadOnlyFile(std::string_view path);

// Creates one folder inside an existing folder (matched ignoring case). False when the parent is missing or
// an entry of that name (ignoring case) already exists, as the original's CreateDirectory did.
bool MakeDirectory(std::string_view path);

// Deletes a file (not a folder); false when there is none.
bool RemoveFile(std::string_view path);

struct DirEntry {
    std::string name;
    bool is_directory = false;
    FileTime creation_time;
    FileTime last_write_time;
};

// Every entry of a folder except "." and "..", sorted by name ignoring case (ties in byte order), so that
// every run mounts and lists in the same order. False (and nothing listed) when it is not a folder.
bool ListDirectory(std::string_view directory, std::vector<DirEntry>& entries);

// Case-insensitive match in which '*' matches any run of characters (the empty run included) and, when
// question_mark_is_wild, '?' matches any one character; every other character matches itself.
bool MatchWildcard(std::string_view pattern, std::string_view name, bool question_mark_is_wild);

// Name matching of a directory search: '*' matches any run of characters, '?' any one character, letters
// ignoring case; "*.*" matches every name, with or without a dot.
bool MatchSearchPattern(std::string_view pattern, std::string_view name);

// Creation, last access and last write time of an entry; false when it does not exist.
bool GetPathTimes(std::string_view path, FileTime* creation, FileTime* last_access, FileTime* last_write);

}  // namespace bh

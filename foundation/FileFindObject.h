#pragma once
// One directory listing over the mounted libraries and the disk. Library entries come first (in the
// libraries' sorted order), then disk entries that no library holds (sorted by name ignoring case). Names
// are returned without the directory: a caller builds directory + "\" + name.

#include "foundation/FileLibrary.h"
#include "platform/FileTime.h"
#include "platform/Paths.h"

#include <cstdint>
#include <memory>
#include <vector>

enum FFOSearchType { FFO_FileFind = 0, FFO_DirectoryFind = 1, FFO_Finished = 2 };

constexpr int FFO_MAX_NAME = 259;
constexpr int FFO_MAX_DIRECTORY = 259;
constexpr int FFO_MAX_PATTERN = 63;

struct FFOInfo {
    char name[FFO_MAX_NAME + 1] = {};
    bh::FileTime creation_time;  // a disk entry's last-write time; 0 for library entries
    uint32_t flags = 0;          // bit 0: the entry comes from a library
};

class FileFindObject {
public:
    // Prepares the search; nothing is read yet. A directory longer than FFO_MAX_DIRECTORY or a pattern longer
    // than FFO_MAX_PATTERN gives a search that finds nothing.
    FileFindObject(const char* directory, const char* pattern, FFOSearchType type, bool search_filelibrary);
    virtual ~FileFindObject();
    FileFindObject(const FileFindObject&) = delete;
    FileFindObject& operator=(const FileFindObject&) = delete;

    // The next matching entry, or null when the search is finished. The pointer stays valid until the next call.
    FFOInfo* FindNext();
    // The name of the entry returned last; null before the first FindNext and after the end.
    const char* GetName() const;
    bool IsInFilelibrary() const;
    bh::FileTime GetFileTime() const;

    static bool WildcardMatchedName(const char* pattern, const char* name);

private:
    bool NextLibraryEntry();
    bool NextDiskEntry();
    bool SkipDiskEntry(const bh::DirEntry& entry) const;
    // The library path of an entry of the listed directory, in the form the libraries store: the
    // directory normalised as the library search normalises it, a backslash, the name.
    std::string LibraryPath(const std::string& name) const;

    FFOSearchType current_mode = FFO_Finished;
    FFOInfo found_object;
    std::vector<bh::DirEntry> find_file_data;  // the disk listing, read when the disk phase starts
    size_t find_handle = 0;                    // next entry of find_file_data
    bool disk_search_started = false;
    bool search_filelibrary = false;
    std::unique_ptr<FindFileStruct> file_find_struct;
    std::unique_ptr<FindDirectoryStruct> dir_find_struct;
    bool get_next_called = false;
    std::string directory;
    std::string library_directory;  // `directory` as a library directory name
    std::string wildcard_pattern;
};

/*
 * Lists a directory in two phases, one entry per FindNext call. The library phase runs first if
 * asked for; once it yields nothing, the disk directory is read in one go and walked by index.
 * Entries the library phase could have reported are filtered out of the disk phase, so both share
 * the library path form and the directory search state. The mode moves to FFO_Finished at the end
 * and never leaves it.
 */
#include "foundation/FileFindObject.h"

#include "foundation/FileObject.h"

#include <cstring>

FileFindObject::FileFindObject(const char* dir, const char* pattern, FFOSearchType type, bool search_libraries)
    : search_filelibrary(search_libraries)
{
    // Returning early leaves current_mode at FFO_Finished, so FindNext gives null at once.
    if (!dir || !pattern || std::strlen(dir) > size_t(FFO_MAX_DIRECTORY) ||
        std::strlen(pattern) > size_t(FFO_MAX_PATTERN) || (type != FFO_FileFind && type != FFO_DirectoryFind))
        return;
    current_mode = type;
    directory = dir;
    while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
    library_directory = FileLibrary::NormalizeDirectory(directory.c_str());
    wildcard_pattern = pattern;
}

FileFindObject::~FileFindObject() = default;

FFOInfo* FileFindObject::FindNext()
{
    if (current_mode == FFO_Finished) return nullptr;
    get_next_called = true;
    // disk_search_started also closes the library phase: once set, the libraries are not asked
    // again.
    if (search_filelibrary && !disk_search_started && NextLibraryEntry()) return &found_object;
    if (!disk_search_started) {
        disk_search_started = true;
        // A directory that cannot be listed counts as an empty one.
        if (!bh::ListDirectory(directory, find_file_data)) find_file_data.clear();
        find_handle = 0;
    }
    if (NextDiskEntry()) return &found_object;
    current_mode = FFO_Finished;
    find_file_data.clear();
    return nullptr;
}

bool FileFindObject::NextLibraryEntry()
{
    FileLibrary& library = FileObject::file_library;
    const std::string* found = nullptr;
    do {  // a name too long for the record is passed over; the entries after it still come
        found = nullptr;
        if (current_mode == FFO_FileFind) {
            if (library.FindNext_File(directory.c_str(), wildcard_pattern.c_str(), file_find_struct))
                found = &file_find_struct->cutNamePtr;
        } else if (library.FindNext_Directory(directory.c_str(), wildcard_pattern.c_str(), dir_find_struct)) {
            found = &dir_find_struct->cutNamePtr;
        }
    } while (found && found->size() > size_t(FFO_MAX_NAME));
    if (!found) return false;
    // The loop above let through only names of at most FFO_MAX_NAME characters, so the copy and
    // its terminator fit.
    std::strcpy(found_object.name, found->c_str());
    found_object.creation_time = bh::FileTime{};
    found_object.flags = 1;
    return true;
}

std::string FileFindObject::LibraryPath(const std::string& name) const
{
    return library_directory.empty() ? name : library_directory + "\\" + name;
}

bool FileFindObject::SkipDiskEntry(const bh::DirEntry& entry) const
{
    // The length test comes first because NextDiskEntry copies accepted names into the fixed-size
    // record.
    if (entry.name.size() > size_t(FFO_MAX_NAME)) return true;
    if (!bh::MatchSearchPattern(wildcard_pattern, entry.name)) return true;
    if (current_mode == FFO_FileFind) {
        if (entry.is_directory) return true;
        return search_filelibrary && FileObject::file_library.FileExists(LibraryPath(entry.name).c_str());
    }
    if (!entry.is_directory) return true;
    if (!search_filelibrary) return false;
    std::string full = LibraryPath(entry.name);
    if (FileObject::file_library.DirectoryExists(full.c_str())) return true;
    // Directories that exist only as parents of library directories have no entry of their own, so
    // DirectoryExists misses them; the search state remembers which were already reported.
    return dir_find_struct && dir_find_struct->IsSynthesised(full);
}

bool FileFindObject::NextDiskEntry()
{
    while (find_handle < find_file_data.size()) {
        // The index moves on before the skip test, so a rejected entry is not looked at again.
        const bh::DirEntry& entry = find_file_data[find_handle++];
        if (SkipDiskEntry(entry)) continue;
        std::strcpy(found_object.name, entry.name.c_str());
        found_object.creation_time = entry.last_write_time;
        found_object.flags = 0;
        return true;
    }
    return false;
}

const char* FileFindObject::GetName() const
{
    return get_next_called && current_mode != FFO_Finished ? found_object.name : nullptr;
}

bool FileFindObject::IsInFilelibrary() const
{
    return get_next_called && current_mode != FFO_Finished && (found_object.flags & 1);
}

bh::FileTime FileFindObject::GetFileTime() const
{
    return found_object.creation_time;
}

bool FileFindObject::WildcardMatchedName(const char* pattern, const char* name)
{
    return FileLibrary::WildcardMatchedName(pattern, name);
}

#pragma once
// The mounted ".fs" archives as one read-only tree of directories and files. A path that several archives
// hold resolves to the archive mounted last (unless mounted with flags bit 0). Library files are opened,
// read and seeked through handle numbers of this class; packed files are unpacked one 16,384-byte block at a
// time. At most a fixed number of archives are open at the OS level; the least recently used closes first.
//
// Archives are outside input: every count, length and offset of the directory is checked when mounting, and
// every block record when reading, so a damaged archive is refused or fails a read, never reads or writes
// out of bounds.

#include "platform/DiskFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

constexpr uint32_t FL_VERSION = 8192;
constexpr uint32_t FL_PACKED_BLOCK_SIZE = 16384;
constexpr uint16_t FL_ROOT_DIRECTORY = 0xFFFF;
constexpr uint16_t FLF_PREFER_LIBRARY = 1;  // entry flags bit 0: the library copy wins over a disk file
constexpr uint16_t FLF_PACKED = 2;

// AddFileLibrary results.
constexpr int FL_OK = 1;
constexpr int FL_CANNOT_READ = 6;
constexpr int FL_BAD_VERSION = 7;

constexpr uint32_t FL_INVALID_HANDLE = 0xFFFFFFFF;

struct FLMemFileStruct {
    std::string namePtr;
    uint16_t flags = 0;
    uint32_t fileOffset = 0;
    uint32_t fileLength = 0;
    uint32_t unpackedLength = 0;
    int fileLibraryNumber = -1;
};

struct FLMemDirStruct {
    std::string namePtr;  // "" for the root
    uint16_t flags = 0;   // bit 0: memFiles is sorted
    std::vector<FLMemFileStruct> memFiles;
    std::unordered_map<std::string, size_t> file_index;  // lower-cased name -> position in memFiles
};

struct FLLibraryFileStruct {
    std::string libraryNamePtr;
    std::unique_ptr<bh::DiskFile> fileHandle;  // null while the archive is closed
};

struct FLIntHandleStruct {
    uint32_t filePosition = 0;
    uint32_t bufferSize = 0;  // 0: unbuffered
    uint32_t sectorInBuffer = 0xFFFFFFFF;
    std::unique_ptr<uint8_t[]> bufferPtr;
    uint32_t handleNumber = 0;
    FLMemFileStruct file;  // a copy: a later mount cannot move it under an open handle
};

// Library file search state, created by the first FindNext_File and owned by the caller.
struct FindFileStruct {
    std::string cutNamePtr;
    FLMemFileStruct file_data;
    size_t next_file = 0;
};

// Library directory search state, created by the first FindNext_Directory and owned by the caller.
struct FindDirectoryStruct {
    std::string cutNamePtr;
    std::string last_name;
    size_t next_directory = 0;
    std::vector<std::string> hacked_dir_names;        // full paths of directories that only exist as parents
    std::unordered_set<std::string> hacked_dir_keys;  // the same, lower-cased, for look-ups

    // True when `full` (compared ignoring case) was reported as a synthesised directory.
    bool IsSynthesised(const std::string& full) const;
    void AddSynthesised(const std::string& full);
};

class FileLibrary {
public:
    explicit FileLibrary(int archive_slots);
    virtual ~FileLibrary();

    void InitFileLibraries();
    // FL_OK, FL_CANNOT_READ (cannot open or read, or a damaged directory), FL_BAD_VERSION. An archive that
    // opened stays registered even when it fails later, without files.
    int AddFileLibrary(const char* path, uint32_t flags);
    void FreeFLData();

    // True when the path names a library file; *preference gets bit 0 of its flags.
    bool FileExists(const char* path, int* preference = nullptr) const;
    // True when a library directory of exactly that name exists, compared ignoring case: no separator is
    // added or dropped, so "Textures\\" is not "Textures". The root is "" (and exists once a file is in it).
    bool DirectoryExists(const char* path) const;

    // A handle number, or FL_INVALID_HANDLE when the path is not in a library. Packed files always get a
    // 16,384-byte buffer; unpacked ones a buffer of buffer_size bytes (none for 0 or less).
    uint32_t FileOpen(const char* path, int buffer_size);
    // The archive opened anew at the file's stored data, its stored length in *stored_length; null when not found.
    std::unique_ptr<bh::DiskFile> FileOpenWithUniqueHandle(const char* path, uint32_t* stored_length);
    // Bytes read (0 at the end), or 0xFFFFFFFF for an unknown handle, an archive that cannot be read or a
    // damaged block; the position then stays.
    uint32_t FileRead(uint32_t handle, void* destination, uint32_t count);
    // origin 0 start, 1 current, 2 end; the position is clamped to 0 ... size. 0xFFFFFFFF for an unknown handle.
    uint32_t FileSeek(uint32_t handle, int32_t offset, int origin);
    uint32_t FileSize(uint32_t handle) const;
    void FileClose(uint32_t handle);

    // The next matching file (in sorted order) or subdirectory of a library directory ("" is the root);
    // state is created by the first call. False at the end or when the directory does not exist.
    bool FindNext_File(const char* directory, const char* pattern, std::unique_ptr<FindFileStruct>& state) const;
    bool FindNext_Directory(const char* directory, const char* pattern,
                            std::unique_ptr<FindDirectoryStruct>& state) const;

    // Case-insensitive; only '*' is special.
    static bool WildcardMatchedName(const char* pattern, const char* name);
    // A directory path in the form library directories are stored and searched: backslashes, no leading or
    // trailing separator, no "." components, ".." removing the component before it.
    static std::string NormalizeDirectory(const char* path);

    int GetLibraryCount() const { return int(listOfFileLibraries.size()); }
    // Whether the archive of that mount number has an OS handle open right now.
    bool IsLibraryFileOpen(int library_number) const;

private:
    const FLMemDirStruct* FindDirectory(const std::string& name) const;
    FLMemDirStruct& AddDirectory(const std::string& name);
    const FLMemFileStruct* FindFile(const char* path) const;
    void AddFile(FLMemDirStruct& directory, FLMemFileStruct file, uint32_t mount_flags);
    void Optimize();
    int ReadDirectory(bh::DiskFile& archive, int library_number, uint32_t mount_flags);
    bh::DiskFile* GetFileLibraryHandle(int library_number);
    void MoveHandleToBeginning(size_t slot);
    FLIntHandleStruct* FindHandle(uint32_t handle) const;
    bool ReadStored(const FLMemFileStruct& file, uint64_t offset, void* out, uint32_t count);
    bool LoadBlock(FLIntHandleStruct& h, uint32_t block, uint8_t* out, uint32_t size);
    uint32_t BlockSize(const FLIntHandleStruct& h) const;

    std::vector<std::unique_ptr<FLIntHandleStruct>> flHashTable[100];
    std::vector<int> archive_slots;  // mount numbers by recency, most recent first; -1 for a free slot
    uint32_t lastFreeHandle = 0;
    int freeHandles = 0;
    std::vector<FLLibraryFileStruct> listOfFileLibraries;
    std::vector<FLMemDirStruct> memDirectories;
    std::unordered_map<std::string, size_t> directory_index;  // lower-cased name -> position
    uint32_t generalFlags = 0;
};

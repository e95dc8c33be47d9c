#pragma once
// One open file of the system, on disk or in a mounted ".fs" library (foundation/FileLibrary.h), under the
// system's relative backslash paths (platform/Paths.h). Reading prefers the disk copy unless the library entry
// asks to be preferred. Writing always goes to disk, through a temporary file that replaces the target only
// when Close (or the destructor) finds every byte written, so a failed write keeps the previous file.

#include "foundation/FileLibrary.h"
#include "platform/AtomicFile.h"
#include "platform/DiskFile.h"
#include "platform/FileTime.h"

#include <cstdint>
#include <memory>

enum FOOpenMethod {
    FO_Open = 0,                  // read an existing file, from a library or disk
    FO_Create = 1,                // create or replace a disk file for writing
    FO_OpenWithUniqueHandle = 2,  // read through an OS handle of its own (GetFileHandle), also for a library entry
};

enum FOPositionMethod { FOPM_Start = 0, FOPM_Current = 1, FOPM_End = 2 };

enum RLTruncateFlags {
    RLTF_TruncateEnd = 0,     // trailing tabs, spaces, CR and LF removed
    RLTF_TruncateAll = 1,     // and leading tabs and spaces skipped
    RLTF_TruncateNothing = 2  // the line as read, line feed included
};

constexpr int FO_MAX_PATH = 259;
constexpr int FO_LINE_BUFFER_SIZE = 32768;
constexpr int FO_LIBRARY_SLOTS = 16;

class FileObject {
public:
    // Opens the file; on failure (also for a path longer than FO_MAX_PATH) the object is not valid.
    FileObject(const char* path, FOOpenMethod method);
    virtual ~FileObject();
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    bool IsValid() const { return object_is_valid; }
    // Closes the file. For FO_Create: true when every byte written is now the file on disk; false when a write
    // failed or the file could not be put in place (the previous file then stays as it was).
    bool Close();
    // FO_Create: closes the file without putting it in place, so the previous file stays as it was (for a
    // writer that gives up half-way). Otherwise the same as Close.
    void Discard();

    // FO_Open only: up to count bytes from the current position; the number read (0 at the end), -1 when a
    // library read fails; 0 for an invalid object or another open method.
    int Read(void* buffer, int count);
    // FO_Create only: the number of bytes written; 0 otherwise.
    int Write(const void* buffer, int count);
    // FO_Open only: the new position (library files clamp it to 0 ... size); 0 for an invalid object or another
    // open method; 0xFFFFFFFF for an origin outside the three values.
    uint32_t Seek(int32_t offset, FOPositionMethod method);
    // 0 when not valid; a library file's unpacked size; the size of a disk file (or of what was written so far).
    uint32_t GetFileSize();
    // The next text line into buffer, which must hold maximum + 1 bytes; a longer line comes in pieces on
    // successive calls. A maximum below 1 caps the piece at FO_LINE_BUFFER_SIZE bytes (the buffer must then
    // hold that + 1). The length after truncation, or -1 at the end of the file. A reader uses ReadLine
    // alone, or Read and Seek alone, on one object.
    int ReadLine(char* buffer, RLTruncateFlags flags, int maximum);
    // A disk file's times; a library file's are 0, 0 and 0x4444/0x4444 for every library file.
    void GetFileTime(bh::FileTime* creation, bh::FileTime* last_access, bh::FileTime* last_write);
    // The OS file of an FO_OpenWithUniqueHandle or FO_Open disk file; null for library files and writers.
    bh::DiskFile* GetFileHandle();

    static bool FileExists(const char* path);
    static void AddFileLibrary(const char* path, uint32_t flags);
    static void ResetFileLibrary();
    // True when path exists; otherwise swaps a ".wav" ending for ".mp3" (else the last four characters for
    // ".wav"), leaves the new name in path and tests again. path must hold at least its own length + 1.
    static bool FileSoundExists(char* path);

    static FileLibrary file_library;

private:
    bool OpenForReading(const char* path, FOOpenMethod method);
    bool FillLineBuffer();
    bool NextLineByte(char& c, bool consume);

    uint32_t fi_handle = FL_INVALID_HANDLE;    // the library handle number
    std::unique_ptr<bh::DiskFile> win_handle;  // the OS file of a disk read or a unique handle
    std::unique_ptr<bh::AtomicFile> write_handle;
    FOOpenMethod open_method = FO_Open;
    bool object_is_valid = false;
    uint32_t file_position = 0;
    bool file_in_library = false;
    uint32_t unique_handle_file_size = 0;
    std::unique_ptr<char[]> line_buffer;
    int line_buffer_bytes = 0;
    int line_buffer_cur_pos = 0;
};

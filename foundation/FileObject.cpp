/*
 * Gives one interface to files that live on disk or in a mounted library. The constructor chooses
 * the source: reading ends up with a library handle number or an OS file, writing with an atomic
 * file, and later calls branch on open_method and file_in_library. Text lines go through a buffer
 * that is filled by Read, so the file position runs ahead of the line last returned. The objects
 * share one static library set, and a library must be added before paths inside it can be opened.
 * Close releases whichever source is held and is also run by the destructor.
 */
#include "foundation/FileObject.h"

#include "platform/CaseCompare.h"

#include <algorithm>
#include <cstring>

FileLibrary FileObject::file_library(FO_LIBRARY_SLOTS);

namespace {

// Rejects null and names over 259 characters; the terminator is not counted.
bool PathFits(const char* path)
{
    return path && std::strlen(path) <= size_t(FO_MAX_PATH);
}

// The same for every library file, so that caches keyed by file time treat library files as unchanged.
constexpr uint32_t LIBRARY_WRITE_TIME_WORD = 0x4444;

bool IsLineEndBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

FileObject::FileObject(const char* path, FOOpenMethod method) : open_method(method)
{
    if (!PathFits(path)) return;
    if (method == FO_Create) {
        write_handle = std::make_unique<bh::AtomicFile>();
        object_is_valid = write_handle->Create(path);
        // Dropping the failed writer leaves Close nothing to commit.
        if (!object_is_valid) write_handle.reset();
        return;
    }
    if (method == FO_Open || method == FO_OpenWithUniqueHandle) object_is_valid = OpenForReading(path, method);
}

FileObject::~FileObject()
{
    Close();
}

// Tries the disk first unless the library entry has a nonzero preference, and falls back to the
// library when the disk open fails. A preferred entry goes straight to the library.
bool FileObject::OpenForReading(const char* path, FOOpenMethod method)
{
    int preference = 0;
    bool in_library = file_library.FileExists(path, &preference);
    if (!in_library || !preference) {
        auto disk = std::make_unique<bh::DiskFile>();
        if (disk->OpenRead(path)) {
            int64_t size = disk->Size();
            // The size is kept in 32 bits: a negative result becomes 0 and a 5 GB file reports
            // 0xFFFFFFFF.
            unique_handle_file_size = uint32_t(std::clamp<int64_t>(size, 0, 0xFFFFFFFF));
            win_handle = std::move(disk);
            return true;
        }
        if (!in_library) return false;
    }
    if (method == FO_OpenWithUniqueHandle) {
        win_handle = file_library.FileOpenWithUniqueHandle(path, &unique_handle_file_size);
        file_in_library = win_handle != nullptr;
        return file_in_library;
    }
    // A size of 0 asks for no read buffer; a packed file still gets its one-block buffer.
    fi_handle = file_library.FileOpen(path, 0);
    file_in_library = fi_handle != FL_INVALID_HANDLE;
    return file_in_library;
}

bool FileObject::Close()
{
    bool ok = object_is_valid;
    // Commit stands first in the condition so that it runs whatever ok holds. A second Close
    // returns false, since the object is no longer valid by then.
    if (write_handle) ok = write_handle->Commit() && ok;
    write_handle.reset();
    // A unique handle into a library also sets file_in_library but has no handle number, hence
    // both tests.
    if (file_in_library && fi_handle != FL_INVALID_HANDLE) file_library.FileClose(fi_handle);
    fi_handle = FL_INVALID_HANDLE;
    win_handle.reset();
    object_is_valid = false;
    return ok;
}

void FileObject::Discard()
{
    if (write_handle) write_handle->Abandon();
    // The writer must be gone before Close, which would otherwise commit it.
    write_handle.reset();
    Close();
}

int FileObject::Read(void* buffer, int count)
{
    if (!object_is_valid || open_method != FO_Open || !buffer || count <= 0) return 0;
    if (file_in_library) {
        uint32_t got = file_library.FileRead(fi_handle, buffer, uint32_t(count));
        if (got == FL_INVALID_HANDLE) return -1;
        file_position += got;
        return int(got);
    }
    int64_t got = win_handle->Read(buffer, size_t(count));
    if (got < 0) return -1;
    file_position += uint32_t(got);
    return int(got);
}

int FileObject::Write(const void* buffer, int count)
{
    if (!object_is_valid || open_method != FO_Create || !buffer || count <= 0) return 0;
    return int(write_handle->Write(buffer, size_t(count)));
}

uint32_t FileObject::Seek(int32_t offset, FOPositionMethod method)
{
    if (!object_is_valid || open_method != FO_Open) return 0;
    // The enum values 0, 1 and 2 are passed on unchanged as the origin, so they must keep matching
    // the numbers FileSeek tests.
    if (method < FOPM_Start || method > FOPM_End) return 0xFFFFFFFF;
    if (file_in_library) {
        file_position = file_library.FileSeek(fi_handle, offset, int(method));
        return file_position;
    }
    int64_t position = win_handle->Seek(offset, int(method));
    if (position < 0) return 0xFFFFFFFF;  // before the start: the position stays, as the OS did
    file_position = uint32_t(position);
    return file_position;
}

uint32_t FileObject::GetFileSize()
{
    if (!object_is_valid) return 0;
    if (open_method == FO_Create) return uint32_t(write_handle->Size());
    if (open_method == FO_OpenWithUniqueHandle) return unique_handle_file_size;
    if (file_in_library) return file_library.FileSize(fi_handle);
    return uint32_t(std::clamp<int64_t>(win_handle->Size(), 0, 0xFFFFFFFF));
}

bool FileObject::FillLineBuffer()
{
    line_buffer_cur_pos = 0;
    int got = Read(line_buffer.get(), FO_LINE_BUFFER_SIZE);
    line_buffer_bytes = std::max(got, 0);  // a failed read counts as the end of the file
    return line_buffer_bytes > 0;
}

// Refills the buffer when it runs out, so a line may span two fills. With consume false the byte
// stays in place for the next call.
bool FileObject::NextLineByte(char& c, bool consume)
{
    if (line_buffer_cur_pos >= line_buffer_bytes && !FillLineBuffer()) return false;
    c = line_buffer[size_t(line_buffer_cur_pos)];
    if (consume) ++line_buffer_cur_pos;
    return true;
}

// With maximum 10, a line of 25 characters and a line feed comes back as 10, 10 and, with its end
// truncated, 5. An empty line gives 0, which differs from the -1 at the end of the file.
int FileObject::ReadLine(char* buffer, RLTruncateFlags flags, int maximum)
{
    if (!object_is_valid || open_method != FO_Open || !buffer) return -1;
    if (!line_buffer) line_buffer = std::make_unique<char[]>(FO_LINE_BUFFER_SIZE);
    if (line_buffer_cur_pos >= line_buffer_bytes && !FillLineBuffer()) return -1;
    char c = 0;
    // Peeking leaves the first character that is not blank for the copy loop below.
    if (flags == RLTF_TruncateAll)
        while (NextLineByte(c, false) && (c == ' ' || c == '\t')) ++line_buffer_cur_pos;
    int limit = maximum >= 1 ? maximum : FO_LINE_BUFFER_SIZE;
    int length = 0;
    while (length < limit && NextLineByte(c, true)) {
        buffer[length++] = c;
        if (c == '\n') break;
    }
    if (flags != RLTF_TruncateNothing)
        while (length > 0 && IsLineEndBlank(buffer[length - 1])) --length;
    buffer[length] = 0;
    return length;
}

void FileObject::GetFileTime(bh::FileTime* creation, bh::FileTime* last_access, bh::FileTime* last_write)
{
    bh::FileTime c, a, w;
    if (object_is_valid && file_in_library) {
        w = bh::FileTime{LIBRARY_WRITE_TIME_WORD, LIBRARY_WRITE_TIME_WORD};
    } else if (object_is_valid && win_handle) {
        win_handle->GetTimes(&c, &a, &w);
    }
    if (creation) *creation = c;
    if (last_access) *last_access = a;
    if (last_write) *last_write = w;
}

bh::DiskFile* FileObject::GetFileHandle()
{
    return win_handle.get();
}

// The disk test opens the file for reading, so one that cannot be opened counts as missing.
bool FileObject::FileExists(const char* path)
{
    if (!PathFits(path)) return false;
    if (file_library.FileExists(path)) return true;
    bh::DiskFile disk;
    return disk.OpenRead(path);
}

void FileObject::AddFileLibrary(const char* path, uint32_t flags)
{
    file_library.AddFileLibrary(path, flags);
}

void FileObject::ResetFileLibrary()
{
    file_library.FreeFLData();
}

bool FileObject::FileSoundExists(char* path)
{
    if (!path) return false;
    if (FileExists(path)) return true;
    size_t length = std::strlen(path);
    if (length < 4) return false;
    char* ending = path + length - 4;
    // Four characters replace four, so the terminator stays where it is: "door.wav" becomes
    // "door.mp3", and "door.ogg" becomes "door.wav".
    std::memcpy(ending, bh::EqualsIgnoreCase(ending, ".wav") ? ".mp3" : ".wav", 4);
    return FileExists(path);
}

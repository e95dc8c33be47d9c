// Library file handles, reads of stored and packed data, and the library side of directory searches.
#include "foundation/FileLibrary.h"

#include "foundation/LZSSClass.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"

#include <algorithm>
#include <cstring>

namespace {

// A packed file starts with a table of these records, one per block. LoadBlock takes the block's
// offset from bytes 0 to 3 and its packed length from bytes 6 and 7.
constexpr uint32_t BLOCK_RECORD_SIZE = 8;

// The length a reader sees, which bounds positions in FileSeek and FileRead: the unpacked length
// of a packed file, otherwise the bytes it takes up in the archive.
uint32_t StoredSize(const FLMemFileStruct& file)
{
    return (file.flags & FLF_PACKED) ? file.unpackedLength : file.fileLength;
}

}  // namespace

// archive_slots lists the libraries holding an open file, most recently used first, with -1 for a
// free slot. A hit moves to the front; a miss opens the archive and takes a free slot or, failing
// that, the last one. The library entry owns the returned file, and a later call for another
// library may close it, so callers fetch it anew for each read.
bh::DiskFile* FileLibrary::GetFileLibraryHandle(int library_number)
{
    FLLibraryFileStruct& library = listOfFileLibraries[size_t(library_number)];
    auto in_slot = std::find(archive_slots.begin(), archive_slots.end(), library_number);
    if (library.fileHandle && in_slot != archive_slots.end()) {
        MoveHandleToBeginning(size_t(in_slot - archive_slots.begin()));
        return library.fileHandle.get();
    }
    auto opened = std::make_unique<bh::DiskFile>();
    // Opening comes before a slot is given up, so a failed open leaves the slots and the other
    // open files as they were.
    if (!opened->OpenRead(library.libraryNamePtr)) return nullptr;
    auto free_slot = std::find(archive_slots.begin(), archive_slots.end(), -1);
    size_t slot;
    if (free_slot != archive_slots.end()) {
        slot = size_t(free_slot - archive_slots.begin());
        --freeHandles;
    } else {
        // With no free slot, the least recently used library at the end closes its file.
        // freeHandles stays the same because the slot is filled again at once.
        slot = archive_slots.size() - 1;
        listOfFileLibraries[size_t(archive_slots[slot])].fileHandle.reset();
    }
    archive_slots[slot] = library_number;
    library.fileHandle = std::move(opened);
    MoveHandleToBeginning(slot);
    return library.fileHandle.get();
}

// Rotates the entries up to and including slot by one place, so those in front keep their order:
// slot 2 of 5, 3, 7, 1 gives 7, 5, 3, 1.
void FileLibrary::MoveHandleToBeginning(size_t slot)
{
    std::rotate(archive_slots.begin(), archive_slots.begin() + std::ptrdiff_t(slot),
                archive_slots.begin() + std::ptrdiff_t(slot) + 1);
}

FLIntHandleStruct* FileLibrary::FindHandle(uint32_t handle) const
{
    for (const auto& h : flHashTable[handle % 100])
        if (h->handleNumber == handle) return h.get();
    return nullptr;
}

// The search for a number starts at lastFreeHandle, steps past numbers still open and wraps to 0
// at FL_INVALID_HANDLE. The directory entry is copied into the handle, so later reads do not
// depend on the pointer from FindFile. The archive itself is first opened by a read.
uint32_t FileLibrary::FileOpen(const char* path, int buffer_size)
{
    const FLMemFileStruct* file = FindFile(path);
    if (!file) return FL_INVALID_HANDLE;
    uint32_t number = lastFreeHandle;
    while (number == FL_INVALID_HANDLE || FindHandle(number)) number = number == FL_INVALID_HANDLE ? 0 : number + 1;
    lastFreeHandle = number + 1;
    auto h = std::make_unique<FLIntHandleStruct>();
    h->handleNumber = number;
    h->file = *file;
    // LoadBlock unpacks a whole block at a time, so a packed file gets a buffer of one block
    // whatever buffer_size asks for.
    if (file->flags & FLF_PACKED)
        h->bufferSize = FL_PACKED_BLOCK_SIZE;
    else if (buffer_size > 0)
        h->bufferSize = uint32_t(std::min(buffer_size, 0xFFFF));  // the original kept it in 16 bits
    if (h->bufferSize) h->bufferPtr = std::make_unique<uint8_t[]>(h->bufferSize);
    flHashTable[number % 100].push_back(std::move(h));
    return number;
}

// The result is the whole archive, positioned at the entry's first stored byte. Reads return the
// bytes as stored, still packed for a packed file, and do not stop at the entry's end, so the
// caller must count against stored_length. It takes no place in archive_slots, so no eviction
// closes it.
std::unique_ptr<bh::DiskFile> FileLibrary::FileOpenWithUniqueHandle(const char* path, uint32_t* stored_length)
{
    const FLMemFileStruct* file = FindFile(path);
    if (!file) return nullptr;
    auto opened = std::make_unique<bh::DiskFile>();
    if (!opened->OpenRead(listOfFileLibraries[size_t(file->fileLibraryNumber)].libraryNamePtr)) return nullptr;
    if (opened->Seek(file->fileOffset, 0) != int64_t(file->fileOffset)) return nullptr;
    if (stored_length) *stored_length = file->fileLength;
    return opened;
}

// Destroys the handle together with its block buffer; an unknown number removes nothing.
void FileLibrary::FileClose(uint32_t handle)
{
    auto& bucket = flHashTable[handle % 100];
    bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [&](const auto& h) { return h->handleNumber == handle; }),
                 bucket.end());
}

uint32_t FileLibrary::FileSize(uint32_t handle) const
{
    const FLIntHandleStruct* h = FindHandle(handle);
    return h ? h->file.unpackedLength : FL_INVALID_HANDLE;
}

uint32_t FileLibrary::FileSeek(uint32_t handle, int32_t offset, int origin)
{
    FLIntHandleStruct* h = FindHandle(handle);
    if (!h) return FL_INVALID_HANDLE;
    int64_t size = StoredSize(h->file);
    // An origin other than 1 or 2 counts from the start. The sum is made in 64 bits so it can drop
    // below zero before the clamp: position 10 with offset -20 gives 0.
    int64_t base = origin == 1 ? int64_t(h->filePosition) : origin == 2 ? size : 0;
    h->filePosition = uint32_t(std::clamp(base + offset, int64_t(0), size));
    return h->filePosition;
}

bool FileLibrary::ReadStored(const FLMemFileStruct& file, uint64_t offset, void* out, uint32_t count)
{
    if (offset + count > file.fileLength) return false;  // a damaged block record points outside the file
    bh::DiskFile* archive = GetFileLibraryHandle(file.fileLibraryNumber);
    if (!archive) return false;
    uint64_t at = uint64_t(file.fileOffset) + offset;
    // The handles of one library share this file, so its position is whatever the last read left
    // and must be set again.
    if (archive->Seek(int64_t(at), 0) != int64_t(at)) return false;
    return archive->Read(out, count) == int64_t(count);
}

// For a packed file this equals the buffer size FileOpen chose, so a block fits in bufferPtr.
uint32_t FileLibrary::BlockSize(const FLIntHandleStruct& h) const
{
    return (h.file.flags & FLF_PACKED) ? FL_PACKED_BLOCK_SIZE : h.bufferSize;
}

// Fills out with block k of the file, size bytes (the block's length; the last block may be short).
bool FileLibrary::LoadBlock(FLIntHandleStruct& h, uint32_t block, uint8_t* out, uint32_t size)
{
    if (!(h.file.flags & FLF_PACKED)) return ReadStored(h.file, uint64_t(block) * h.bufferSize, out, size);
    uint8_t record[BLOCK_RECORD_SIZE];
    // Records are 8 bytes apart, so that of block 3 starts at byte 24 of the entry. Block offsets
    // also count from the start of the entry.
    if (!ReadStored(h.file, uint64_t(block) * BLOCK_RECORD_SIZE, record, sizeof record)) return false;
    uint32_t block_offset = bh::ReadU32LE(record);
    uint16_t block_length = bh::ReadU16LE(record + 6);
    // A length of 0 marks a block that is kept unpacked, so its bytes are copied as they are.
    if (block_length == 0) return ReadStored(h.file, block_offset, out, size);
    std::vector<uint8_t> packed(block_length);
    if (!ReadStored(h.file, block_offset, packed.data(), block_length)) return false;
    LZSSClass lzss;
    // A block must unpack to exactly its share of the file: fewer bytes would hand out stale memory.
    return lzss.Decode(out, int(size), packed.data(), block_length) == int(size);
}

// Serves the request block by block and moves filePosition once at the end, so a failed read
// leaves the position alone even if part of the destination is already filled.
uint32_t FileLibrary::FileRead(uint32_t handle, void* destination, uint32_t count)
{
    FLIntHandleStruct* h = FindHandle(handle);
    if (!h) return FL_INVALID_HANDLE;
    uint32_t size = StoredSize(h->file);
    // The inner min keeps the subtraction from wrapping. Size 100, position 90 and count 50 leave
    // 10 bytes to read.
    count = std::min(count, size - std::min(size, h->filePosition));
    if (count == 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (h->bufferSize == 0) {
        if (!ReadStored(h->file, h->filePosition, out, count)) return FL_INVALID_HANDLE;
        h->filePosition += count;
        return count;
    }
    uint32_t block_size = BlockSize(*h);
    // With blocks of 4096 and a size of 10000, a read of 6000 from position 4000 takes 96 bytes
    // through the buffer, then block 1 whole, then the short last block of 1808.
    for (uint32_t done = 0; done < count;) {
        uint32_t at = h->filePosition + done;
        uint32_t block = at / block_size, in_block = at % block_size;
        uint32_t length = std::min(block_size, size - block * block_size);
        uint32_t take = std::min(length - in_block, count - done);
        if (in_block == 0 && take == length && block != h->sectorInBuffer) {
            if (!LoadBlock(*h, block, out + done, length)) return FL_INVALID_HANDLE;  // whole block: straight in
        } else {
            if (block != h->sectorInBuffer) {
                // The buffer is marked empty first, because a failed load may have overwritten
                // part of it and must not pass for the old block.
                h->sectorInBuffer = 0xFFFFFFFF;
                if (!LoadBlock(*h, block, h->bufferPtr.get(), length)) return FL_INVALID_HANDLE;
                h->sectorInBuffer = block;
            }
            std::memcpy(out + done, h->bufferPtr.get() + in_block, take);
        }
        done += take;
    }
    h->filePosition += count;
    return count;
}

// The caller keeps state between calls; a null state starts a new search. The index moves on
// before the name is tested, so the next call resumes after the entry just returned.
bool FileLibrary::FindNext_File(const char* directory, const char* pattern,
                                std::unique_ptr<FindFileStruct>& state) const
{
    if (!state) state = std::make_unique<FindFileStruct>();
    const FLMemDirStruct* dir = FindDirectory(NormalizeDirectory(directory));
    if (!dir) return false;
    while (state->next_file < dir->memFiles.size()) {
        const FLMemFileStruct& file = dir->memFiles[state->next_file++];
        if (!WildcardMatchedName(pattern, file.namePtr.c_str())) continue;
        state->cutNamePtr = file.namePtr;
        state->file_data = file;
        return true;
    }
    return false;
}

// Derives direct children from the flat list of full directory names. For parent "sound", the name
// "sound\voice\guard" yields the child "voice", which is reported from here only when
// "sound\voice" has no entry of its own.
bool FileLibrary::FindNext_Directory(const char* directory, const char* pattern,
                                     std::unique_ptr<FindDirectoryStruct>& state) const
{
    if (!state) state = std::make_unique<FindDirectoryStruct>();
    std::string parent = NormalizeDirectory(directory);
    while (state->next_directory < memDirectories.size()) {
        const std::string& name = memDirectories[state->next_directory++].namePtr;
        // The root lists every top-level directory; elsewhere a child follows the parent and a separator.
        size_t skip = parent.empty() ? 0 : parent.size() + 1;
        // Passing this test also guarantees that name[parent.size()] below is a character of the
        // name.
        if (name.empty() || name.size() <= skip) continue;
        // The separator test keeps "sounds\x" from counting as a child of "sound".
        if (!parent.empty() && (bh::StrNICmp(name.c_str(), parent.c_str(), parent.size()) != 0 ||
                                (name[parent.size()] != '\\' && name[parent.size()] != '/')))
            continue;
        std::string rest = name.substr(skip);
        size_t separator = rest.find_first_of("\\/");
        std::string child = rest.substr(0, separator);
        if (separator != std::string::npos) {
            // Only a deeper directory is in a library: its parent is listed once, as a synthesised name.
            std::string full = parent.empty() ? child : parent + "\\" + child;
            bool listed = bh::EqualsIgnoreCase(child, state->last_name) || state->IsSynthesised(full);
            if (listed || FindDirectory(full)) continue;
            // Recorded before the pattern test, so other deep directories under the same parent do
            // not bring the name up again.
            state->AddSynthesised(full);
        }
        state->last_name = child;
        if (!WildcardMatchedName(pattern, child.c_str())) continue;
        state->cutNamePtr = child;
        return true;
    }
    return false;
}

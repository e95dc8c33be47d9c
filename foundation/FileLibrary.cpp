/*
 * Mounts archives into one merged tree and answers look-ups, existence tests and name matching on
 * it. AddFileLibrary registers the archive, ReadDirectory follows the offset in its last four
 * bytes to the header and checks the whole directory before merging anything, and Optimize then
 * sorts the tree and rebuilds its indexes. Look-ups split and normalise the path, find the
 * directory, then the file, both through lower-cased keys. Those indexes store positions in
 * vectors, so any change of order must be followed by a rebuild.
 */
#include "foundation/FileLibrary.h"

#include "foundation/LZSSClass.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t HEADER_SIZE = 24;
constexpr uint32_t ENTRY_SIZE = 16;
constexpr uint32_t BLOCK_RECORD_SIZE = 8;

// The counts stay signed as read, so that ReadArchiveDirectory can refuse negative ones before
// they are turned into sizes.
struct ArchiveHeader {
    int32_t version = 0;
    int32_t length_of_dir_names = 0;
    int32_t number_of_directories = 0;
    int32_t length_of_file_names = 0;
    int32_t number_of_files = 0;
};

struct ArchiveEntry {
    std::string name;
    int32_t file_offset = 0;
    int32_t file_length = 0;
    int32_t unpacked_length = 0;
    uint16_t directory_number = 0;
    uint16_t flags = 0;
};

// Every index insert and look-up must build its key here, or names differing only in case would
// stop meeting.
std::string LowerKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key) c = bh::AsciiToLower(c);
    return key;
}

bool NameLess(const std::string& a, const std::string& b)
{
    return bh::CompareIgnoreCase(a, b) < 0;
}

// Splits a block into count zero-terminated names; false when it holds fewer.
bool SplitNames(const std::vector<uint8_t>& block, int32_t count, std::vector<std::string>& names)
{
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The search stops at the end of the block, so a last name without its zero fails instead
        // of running on. Two zeros in a row give an empty name, which is how a directory list can
        // name the root.
        const void* end = at < block.size() ? std::memchr(block.data() + at, 0, block.size() - at) : nullptr;
        if (!end) return false;
        size_t stop = size_t(static_cast<const uint8_t*>(end) - block.data());
        names.emplace_back(reinterpret_cast<const char*>(block.data() + at), stop - at);
        at = stop + 1;
    }
    return true;
}

bool ReadExactly(bh::DiskFile& file, uint64_t offset, void* out, size_t count)
{
    // A seek that lands elsewhere and a short read both count as failure, so callers see either
    // all the bytes or false.
    if (file.Seek(int64_t(offset), 0) != int64_t(offset)) return false;
    return file.Read(out, count) == int64_t(count);
}

bool ReadHeader(bh::DiskFile& archive, uint64_t at, ArchiveHeader& header)
{
    uint8_t raw[HEADER_SIZE];
    if (!ReadExactly(archive, at, raw, sizeof raw)) return false;
    // The fields start at byte 4; the first four bytes of the header are read but not used.
    header.version = bh::ReadI32LE(raw + 4);
    header.length_of_dir_names = bh::ReadI32LE(raw + 8);
    header.number_of_directories = bh::ReadI32LE(raw + 12);
    header.length_of_file_names = bh::ReadI32LE(raw + 16);
    header.number_of_files = bh::ReadI32LE(raw + 20);
    return true;
}

uint32_t BlockCount(uint32_t unpacked_length)
{
    // Rounds up: 16384 bytes give 1 block, 16385 give 2 and 0 gives 0. The addition cannot wrap,
    // because EntryIsSound has refused negative lengths and so the argument is at most 0x7FFFFFFF.
    return (unpacked_length + FL_PACKED_BLOCK_SIZE - 1) / FL_PACKED_BLOCK_SIZE;
}

// An entry is usable when its data lies inside the archive, its directory exists and a packed file's block
// records fit in its stored bytes.
bool EntryIsSound(const ArchiveEntry& e, uint64_t archive_size, int32_t directories)
{
    // Must come first: the casts below would turn a negative value into a huge one.
    if (e.file_offset < 0 || e.file_length < 0 || e.unpacked_length < 0) return false;
    if (uint64_t(e.file_offset) + uint64_t(e.file_length) > archive_size) return false;
    if (e.directory_number != FL_ROOT_DIRECTORY && e.directory_number >= uint32_t(directories)) return false;
    // For example, 40000 unpacked bytes make 3 blocks, so at least 24 stored bytes are needed for
    // their records.
    if ((e.flags & FLF_PACKED) &&
        uint64_t(BlockCount(uint32_t(e.unpacked_length))) * BLOCK_RECORD_SIZE > uint64_t(e.file_length))
        return false;
    return true;
}

// A name component that reaches above or stays in its folder, or is empty, would let a listing walk out of
// the tree (a caller builds directory + "\" + name and may open it on disk) or loop in it.
bool ComponentIsSound(const std::string& part)
{
    return !part.empty() && part != "." && part != "..";
}

// File names are names within their directory; directory names are relative paths with backslashes between
// their components and no leading or trailing separator ("" is the root, which is harmless).
bool NamesAreSound(const std::vector<std::string>& dir_names, const std::vector<std::string>& file_names)
{
    for (const std::string& name : file_names)
        if (!ComponentIsSound(name) || name.find_first_of("\\/") != std::string::npos) return false;
    for (const std::string& name : dir_names) {
        // An empty name skips the loop and passes. With a trailing separator, start reaches
        // name.size(), the last component comes out empty and the name is refused.
        for (size_t start = 0; !name.empty();) {
            size_t end = std::min(name.find_first_of("\\/", start), name.size());
            if (!ComponentIsSound(name.substr(start, end - start))) return false;
            if (end == name.size()) break;
            start = end + 1;
        }
    }
    return true;
}

struct ArchiveDirectory {
    std::vector<std::string> dir_names;
    std::vector<ArchiveEntry> entries;
};

// Reads the names and entries that follow the header at names_at; false when any count, length or entry
// does not fit the archive.
bool ReadArchiveDirectory(bh::DiskFile& archive, uint64_t size, uint64_t names_at, const ArchiveHeader& header,
                          ArchiveDirectory& out)
{
    if (header.length_of_dir_names < 0 || header.number_of_directories < 0 || header.length_of_file_names < 0 ||
        header.number_of_files < 0)
        return false;
    uint64_t entries_at = names_at + uint64_t(header.length_of_dir_names) + uint64_t(header.length_of_file_names);
    // Checked before the buffers below are allocated, so a false count cannot ask for more memory
    // than the archive has bytes. The sums are 64-bit and cannot wrap with counts of 31 bits.
    if (entries_at + uint64_t(header.number_of_files) * ENTRY_SIZE > size) return false;
    std::vector<uint8_t> dir_block(size_t(header.length_of_dir_names));
    std::vector<uint8_t> file_block(size_t(header.length_of_file_names));
    std::vector<uint8_t> entry_block(size_t(header.number_of_files) * ENTRY_SIZE);
    std::vector<std::string> file_names;
    // The order matters: the blocks are read before they are split, and the names are split before
    // they are checked. Success leaves exactly number_of_files names, so name i belongs to entry
    // i.
    if (!ReadExactly(archive, names_at, dir_block.data(), dir_block.size()) ||
        !ReadExactly(archive, names_at + dir_block.size(), file_block.data(), file_block.size()) ||
        !ReadExactly(archive, entries_at, entry_block.data(), entry_block.size()) ||
        !SplitNames(dir_block, header.number_of_directories, out.dir_names) ||
        !SplitNames(file_block, header.number_of_files, file_names) || !NamesAreSound(out.dir_names, file_names))
        return false;
    out.entries.resize(file_names.size());
    for (size_t i = 0; i < out.entries.size(); ++i) {
        const uint8_t* raw = entry_block.data() + i * ENTRY_SIZE;
        ArchiveEntry& e = out.entries[i];
        e.name = std::move(file_names[i]);
        e.file_offset = bh::ReadI32LE(raw);
        e.file_length = bh::ReadI32LE(raw + 4);
        e.unpacked_length = bh::ReadI32LE(raw + 8);
        e.directory_number = bh::ReadU16LE(raw + 12);
        e.flags = bh::ReadU16LE(raw + 14);
        // Passing this check also makes the later casts of offset and lengths to uint32_t
        // lossless.
        if (!EntryIsSound(e, size, header.number_of_directories)) return false;
    }
    return true;
}

// Splits a library path into its directory (normalised: no leading separator, no "." or empty components,
// ".." removing the one before) and its file name. False for an empty file name.
bool CutPathAndFilename(const char* path, std::string& directory, std::string& file)
{
    // Example: "/a/./b/../c/f.txt" gives the directory "a\c" and the file "f.txt".
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '/', '\\');
    size_t last = p.rfind('\\');
    file = last == std::string::npos ? p : p.substr(last + 1);
    // A path that ends in a separator stops here, with directory left as it was.
    if (file.empty()) return false;
    std::vector<std::string> parts;
    std::string dir = last == std::string::npos ? "" : p.substr(0, last);
    size_t start = 0;
    // The test is <= so that an empty directory still makes one pass, which adds nothing. After
    // the last component start becomes size + 1, which ends the loop.
    while (start <= dir.size()) {
        size_t end = std::min(dir.find('\\', start), dir.size());
        std::string part = dir.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing before it is dropped, so no path climbs above the root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    directory.clear();
    for (const std::string& part : parts) directory += (directory.empty() ? "" : "\\") + part;
    return true;
}

}  // namespace

std::string FileLibrary::NormalizeDirectory(const char* path)
{
    std::string directory, file;
    // The added name "x" makes the splitter treat all of path as directory: "Textures/" becomes
    // "Textures/\x", which yields "Textures".
    std::string with_name = std::string(path ? path : "") + "\\x";
    CutPathAndFilename(with_name.c_str(), directory, file);
    return directory;
}

// At least one slot is made, even for a count of 0 or less. freeHandles is taken from the finished
// vector, which works because archive_slots is declared before it.
FileLibrary::FileLibrary(int archive_slots_count)
    : archive_slots(size_t(std::max(archive_slots_count, 1)), -1), freeHandles(int(archive_slots.size()))
{
}

FileLibrary::~FileLibrary()
{
    FreeFLData();
}

void FileLibrary::InitFileLibraries()
{
    FreeFLData();
}

// Mount numbers start again from 0 after this, so the slots that hold them have to be reset along
// with the list. Open handles and archives are released by their unique_ptrs.
void FileLibrary::FreeFLData()
{
    for (auto& bucket : flHashTable) bucket.clear();
    listOfFileLibraries.clear();
    memDirectories.clear();
    directory_index.clear();
    std::fill(archive_slots.begin(), archive_slots.end(), -1);
    freeHandles = int(archive_slots.size());
    lastFreeHandle = 0;
    generalFlags = 0;
}

int FileLibrary::AddFileLibrary(const char* path, uint32_t flags)
{
    auto archive = std::make_unique<bh::DiskFile>();
    if (!path || !archive->OpenRead(path)) return FL_CANNOT_READ;
    // The mount number is the position in listOfFileLibraries. The entry is added before the
    // directory is read and is not removed on failure, so numbers already stored in files stay
    // right. The directory is read through a local file object that closes on return, leaving the
    // registered archive without an open handle.
    int number = int(listOfFileLibraries.size());
    listOfFileLibraries.push_back(FLLibraryFileStruct{path, nullptr});
    int result = ReadDirectory(*archive, number, flags);
    Optimize();
    return result;
}

int FileLibrary::ReadDirectory(bh::DiskFile& archive, int library_number, uint32_t mount_flags)
{
    int64_t size = archive.Size();
    uint8_t trailer[4];
    if (size < 4 || !ReadExactly(archive, uint64_t(size) - 4, trailer, 4)) return FL_CANNOT_READ;
    // Held in 64 bits, so adding HEADER_SIZE cannot wrap even for an offset near 0xFFFFFFFF.
    uint64_t h = bh::ReadU32LE(trailer);
    ArchiveHeader header;
    if (h + HEADER_SIZE > uint64_t(size) || !ReadHeader(archive, h, header)) return FL_CANNOT_READ;
    if (header.version != int32_t(FL_VERSION)) return FL_BAD_VERSION;
    ArchiveDirectory directory;
    // Everything is read and checked into a local structure first, so a refused archive adds no
    // directory or file to the shared tree.
    if (!ReadArchiveDirectory(archive, uint64_t(size), h + HEADER_SIZE, header, directory)) return FL_CANNOT_READ;

    // Files by directory number, in entry order; the root's (0xFFFF) go first.
    std::vector<std::vector<const ArchiveEntry*>> by_directory(directory.dir_names.size() + 1);
    // Group 0 is the root and directory n goes to group n + 1. The groups point into
    // directory.entries, which must not change until the loop below is done.
    for (const ArchiveEntry& e : directory.entries)
        by_directory[e.directory_number == FL_ROOT_DIRECTORY ? 0 : size_t(e.directory_number) + 1].push_back(&e);
    for (size_t d = 0; d < by_directory.size(); ++d) {
        if (d == 0 && by_directory[0].empty()) continue;  // the root is created by its first file
        // The reference is good for this pass only: the next AddDirectory may grow memDirectories
        // and move its elements. A listed directory is created even when it holds no files.
        FLMemDirStruct& target = AddDirectory(d == 0 ? std::string() : directory.dir_names[d - 1]);
        for (const ArchiveEntry* e : by_directory[d]) {
            FLMemFileStruct file{e->name,
                                 e->flags,
                                 uint32_t(e->file_offset),
                                 uint32_t(e->file_length),
                                 uint32_t(e->unpacked_length),
                                 library_number};
            AddFile(target, std::move(file), mount_flags);
        }
    }
    return FL_OK;
}

FLMemDirStruct& FileLibrary::AddDirectory(const std::string& name)
{
    std::string key = LowerKey(name);
    auto found = directory_index.find(key);
    // A directory that several archives share keeps the spelling of the first one.
    if (found != directory_index.end()) return memDirectories[found->second];
    directory_index.emplace(key, memDirectories.size());
    memDirectories.push_back(FLMemDirStruct{name, 0, {}, {}});
    // Appending may break the sort order, so the sorted bit is cleared until Optimize sets it
    // again.
    generalFlags &= ~1u;
    return memDirectories.back();
}

void FileLibrary::AddFile(FLMemDirStruct& directory, FLMemFileStruct file, uint32_t mount_flags)
{
    std::string key = LowerKey(file.namePtr);
    auto found = directory.file_index.find(key);
    // This also decides between equal names within one archive: without bit 0 the later entry
    // wins, with it the earlier one does.
    if (found != directory.file_index.end()) {
        if (mount_flags & 1) return;  // the copy mounted first stays
        // The entry is replaced in place and keeps its name, so the sort order and the stored
        // position both stay valid and no flag is cleared.
        FLMemFileStruct& existing = directory.memFiles[found->second];
        file.namePtr = existing.namePtr;  // keeps the spelling it was first added with
        existing = std::move(file);
        return;
    }
    directory.file_index.emplace(key, directory.memFiles.size());
    directory.memFiles.push_back(std::move(file));
    directory.flags &= ~1u;
}

// Sorting moves elements, so both levels of index are built anew. If "b" was added at 0 and "A" at
// 1, they end up at 1 and 0, and the old positions would lead to the wrong entries.
void FileLibrary::Optimize()
{
    std::sort(memDirectories.begin(), memDirectories.end(),
              [](const FLMemDirStruct& a, const FLMemDirStruct& b) { return NameLess(a.namePtr, b.namePtr); });
    directory_index.clear();
    for (size_t d = 0; d < memDirectories.size(); ++d) {
        FLMemDirStruct& dir = memDirectories[d];
        directory_index.emplace(LowerKey(dir.namePtr), d);
        std::sort(dir.memFiles.begin(), dir.memFiles.end(),
                  [](const FLMemFileStruct& a, const FLMemFileStruct& b) { return NameLess(a.namePtr, b.namePtr); });
        dir.file_index.clear();
        for (size_t f = 0; f < dir.memFiles.size(); ++f) dir.file_index.emplace(LowerKey(dir.memFiles[f].namePtr), f);
        dir.flags |= 1;
    }
    generalFlags |= 1;
}

// The name is only lower-cased here, not normalised; FindFile passes one that CutPathAndFilename
// has already put in order.
const FLMemDirStruct* FileLibrary::FindDirectory(const std::string& name) const
{
    auto found = directory_index.find(LowerKey(name));
    return found == directory_index.end() ? nullptr : &memDirectories[found->second];
}

// The result points into the tree and holds only until the next mount or FreeFLData. Since the
// path is normalised first, "a/../b.txt" finds "b.txt" in the root.
const FLMemFileStruct* FileLibrary::FindFile(const char* path) const
{
    std::string directory, name;
    if (!CutPathAndFilename(path, directory, name)) return nullptr;
    const FLMemDirStruct* dir = FindDirectory(directory);
    if (!dir) return nullptr;
    auto found = dir->file_index.find(LowerKey(name));
    return found == dir->file_index.end() ? nullptr : &dir->memFiles[found->second];
}

bool FileLibrary::FileExists(const char* path, int* preference) const
{
    const FLMemFileStruct* file = FindFile(path);
    if (!file) return false;
    // Written only when the file is found, as 0 or 1; otherwise the caller's value stays.
    if (preference) *preference = file->flags & FLF_PREFER_LIBRARY;
    return true;
}

bool FileLibrary::DirectoryExists(const char* path) const
{
    // A null path asks for the root.
    return FindDirectory(path ? path : "") != nullptr;
}

bool FindDirectoryStruct::IsSynthesised(const std::string& full) const
{
    return hacked_dir_keys.count(LowerKey(full)) != 0;
}

void FindDirectoryStruct::AddSynthesised(const std::string& full)
{
    // The set refuses repeats, so a parent shared by several directories is listed once, in the
    // spelling and order in which it first came up.
    if (hacked_dir_keys.insert(LowerKey(full)).second) hacked_dir_names.push_back(full);
}

bool FileLibrary::IsLibraryFileOpen(int library_number) const
{
    // An unknown mount number gives the same answer as a closed archive.
    if (library_number < 0 || size_t(library_number) >= listOfFileLibraries.size()) return false;
    return listOfFileLibraries[size_t(library_number)].fileHandle != nullptr;
}

bool FileLibrary::WildcardMatchedName(const char* pattern, const char* name)
{
    return bh::MatchWildcard(pattern ? pattern : "", name ? name : "", false);
}

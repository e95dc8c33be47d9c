/*
 * Opens a chunk file, checks its directory once and then serves chunks and arrays by lookup; the
 * constructor and destructor also begin and finish a file being written. Opening runs
 * ReadDirectory, ReadNames and ReadHeaders in file order, filling chunk_names and chunk_headers.
 * OpenChunk and OpenNextChunk then set current_chunk_index, which the name, id and array getters
 * work on, so a chunk has to be opened before its arrays are read. Array bytes stay on disk until
 * the first non-empty array is fetched, which loads the block that later reads copy from.
 */
#include "foundation/UChunkFile.h"

#include "platform/CaseCompare.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint32_t DIRECTORY_INFO_SIZE = 12;
constexpr uint32_t HEADERS_INFO_SIZE = 8;
constexpr uint32_t TRAILER_SIZE = 4;

// A short read counts as failure. A count of 0 succeeds without touching the file.
bool ReadExactly(FileObject& file, void* out, uint32_t count)
{
    return count == 0 || file.Read(out, int(count)) == int(count);
}

}  // namespace

// Byte 0xFF adds -1. The sum is kept unsigned because it may wrap, which signed arithmetic must
// not. "AB" gives 65 + 66 = 131 and so does "BA", so equal sums do not prove equal names. Null
// gives 0, like an empty name.
int32_t UChunkFile::FastSearchID(const char* name)
{
    uint32_t sum = 0;
    for (const char* p = name; p && *p; ++p) sum += uint32_t(int32_t(int8_t(*p)));
    return int32_t(sum);
}

UChunkFile::UChunkFile(const char* name, ChunkFileMode mode) : file_name(name ? name : "")
{
    if (!name || (mode != CFM_Open && mode != CFM_Create)) return;
    chunk_file = std::make_unique<FileObject>(name, mode == CFM_Open ? FO_Open : FO_Create);
    if (!chunk_file->IsValid()) {
        chunk_file.reset();
        return;
    }
    if (mode == CFM_Create) {
        bh::ByteWriter header;
        header.WriteBytes(CHUNK_FILE_MAGIC, CHUNK_FILE_MAGIC_LENGTH);
        header.WriteU32(CHUNK_FILE_VERSION);
        chunk_file_open_mode = CFM_Create;
        current_file_offset = CHUNK_FILE_HEADER_SIZE;
        if (!WriteBytes(header.Bytes().data(), header.Size())) HardCloseFile();
        return;
    }
    // The mode is set only after the whole directory has passed. A failure part way may leave some
    // names and headers in the lists, so they are dropped with their counts.
    if (ReadDirectory()) {
        chunk_file_open_mode = CFM_Open;
    } else {
        chunk_file.reset();
        chunk_names.clear();
        chunk_headers.clear();
        chunk_names_count = chunk_count = 0;
    }
}

UChunkFile::~UChunkFile()
{
    // HardCloseFile resets the mode, so a file dropped that way is not completed here.
    if (chunk_file_open_mode == CFM_Create) {
        if (currently_written_chunk) CloseChunk();
        if (!chunk_file_headers_written) CloseChunkFile();
    }
}

void UChunkFile::HardCloseFile()
{
    // Discard needs the file object, so it comes before the reset.
    if (chunk_file) chunk_file->Discard();
    chunk_file.reset();
    file_name.clear();
    chunk_file_open_mode = CFM_NotOpened;
    current_chunk_index = -1;
    currently_written_chunk.reset();
    create_lengths.clear(), create_bytes.clear();
}

// ---- reading the directory ------------------------------------------------------------------------------

bool UChunkFile::ReadDirectory()
{
    FileObject& file = *chunk_file;
    total_size = file.GetFileSize();
    char magic[CHUNK_FILE_MAGIC_LENGTH];
    if (!ReadExactly(file, magic, sizeof magic) || std::memcmp(magic, CHUNK_FILE_MAGIC, sizeof magic) != 0)
        return false;
    uint8_t raw[DIRECTORY_INFO_SIZE];
    // The smallest file is 25 + 12 + 8 + 4 = 49 bytes: no names, no chunks, T = 25. Testing this
    // first keeps the subtraction below from wrapping.
    if (total_size < CHUNK_FILE_HEADER_SIZE + DIRECTORY_INFO_SIZE + HEADERS_INFO_SIZE + TRAILER_SIZE) return false;
    uint32_t limit = total_size - TRAILER_SIZE;  // the directory ends where the trailer starts
    if (file.Seek(int32_t(limit), FOPM_Start) != limit || !ReadExactly(file, raw, TRAILER_SIZE)) return false;
    uint32_t t = bh::ReadU32LE(raw);
    // Chunk data lies between the header and T; the directory between T and the trailer.
    if (t < CHUNK_FILE_HEADER_SIZE || t > limit || limit - t < DIRECTORY_INFO_SIZE + HEADERS_INFO_SIZE) return false;
    if (file.Seek(int32_t(t), FOPM_Start) != t || !ReadExactly(file, raw, DIRECTORY_INFO_SIZE)) return false;
    if (bh::ReadU32LE(raw) != CHUNK_DIRECTORY_MAGIC) return false;
    // T is also the length of the block that LoadDataBlock reads.
    data_end = t;
    uint32_t name_block_length = bh::ReadU32LE(raw + 4);
    uint32_t name_count = bh::ReadU32LE(raw + 8);
    if (!ReadNames(file, name_block_length, name_count, limit)) return false;
    return ReadHeaders(file, t, limit);
}

// Leaves the file position just behind the name block, where ReadHeaders goes on. A 5-byte block
// holding A, zero, B, C, zero with a count of 2 moves pos from 0 to 2 to 5.
bool UChunkFile::ReadNames(FileObject& file, uint32_t name_block_length, uint32_t name_count, uint32_t limit)
{
    uint32_t at = file.Seek(0, FOPM_Current);
    // Compared by subtracting from limit, since at + name_block_length could wrap past 32 bits.
    // The second test keeps 8 bytes for the header block's length and count.
    if (name_block_length > limit - at || limit - at - name_block_length < HEADERS_INFO_SIZE) return false;
    if (name_count > name_block_length) return false;  // every name takes at least its zero byte
    std::vector<char> block(name_block_length);
    if (!ReadExactly(file, block.data(), name_block_length)) return false;
    size_t pos = 0;
    for (uint32_t i = 0; i < name_count; ++i) {
        // The search ends with the block, so a last name without its zero byte, or a count higher
        // than the names present, fails here.
        const void* end = std::memchr(block.data() + pos, 0, block.size() - pos);
        if (!end) return false;
        size_t stop = size_t(static_cast<const char*>(end) - block.data());
        ChunkName name;
        name.name.assign(block.data() + pos, stop - pos);
        name.fast_search_ID = FastSearchID(name.name.c_str());
        chunk_names.push_back(std::move(name));
        pos = stop + 1;
    }
    chunk_names_count = int(name_count);
    return true;
}

bool UChunkFile::ReadHeaders(FileObject& file, uint32_t t, uint32_t limit)
{
    uint8_t raw[HEADERS_INFO_SIZE];
    if (!ReadExactly(file, raw, HEADERS_INFO_SIZE)) return false;
    uint32_t block_length = bh::ReadU32LE(raw);
    uint32_t count = bh::ReadU32LE(raw + 4);
    uint32_t at = file.Seek(0, FOPM_Current);
    // The smallest record CloseChunk leads to is 24 bytes plus one length, 28 in all, so a 56-byte
    // block can announce at most 2 chunks.
    if (block_length > limit - at || count > block_length / (CHUNK_HEADER_RECORD_SIZE + 4)) return false;
    std::vector<uint8_t> block(block_length);
    if (!ReadExactly(file, block.data(), block_length)) return false;
    bh::ByteCursor cursor(block.data(), block.size());
    for (uint32_t i = 0; i < count; ++i) {
        ChunkHeader h;
        uint32_t type_and_flags = 0, ignored = 0;
        if (!cursor.ReadU32(h.chunk_name_index) || !cursor.ReadU32(h.chunk_ID) || !cursor.ReadU32(type_and_flags) ||
            !cursor.ReadU32(h.file_offset) || !cursor.ReadU32(h.arrays_count) || !cursor.ReadU32(ignored))
            return false;
        // The top 8 bits are the type, the rest flags: 0x01000000 is type 1 without flags.
        h.chunk_flags = type_and_flags & 0xFFFFFF;
        h.chunk_type = uint8_t(type_and_flags >> 24);
        // Counts and lengths are handed out as int: anything larger cannot be a real chunk.
        if (h.chunk_type > 1 || h.chunk_name_index >= uint32_t(chunk_names_count) ||
            h.arrays_count > uint32_t(INT32_MAX))
            return false;
        uint32_t lengths = h.chunk_type == 0 ? 1 : h.arrays_count;
        // Checked before the resize, so a huge count cannot cause a huge allocation. It also
        // guarantees that the reads in the loop below find their bytes.
        if (lengths > cursor.Remaining() / 4) return false;
        h.lengths_of_arrays.resize(lengths);
        uint64_t data = 0;
        for (uint32_t& length : h.lengths_of_arrays) {
            cursor.ReadU32(length);
            if (length > uint32_t(INT32_MAX)) return false;
            data += length;
        }
        // Both factors are at most INT32_MAX, so the product fits 64 bits. With T = 100, offset 40
        // and length 20, 3 arrays end exactly at T and pass, while 4 need 80 bytes and fail.
        if (h.chunk_type == 0) data *= h.arrays_count;
        if (h.file_offset < CHUNK_FILE_HEADER_SIZE || h.file_offset > t || data > t - h.file_offset) return false;
        chunk_headers.push_back(std::move(h));
    }
    chunk_count = int(count);
    return true;
}

// ---- finding chunks --------------------------------------------------------------------------------------

bool UChunkFile::ChunkMatches(int chunk, const char* name, int32_t fast_id, uint32_t id) const
{
    const ChunkHeader& h = chunk_headers[size_t(chunk)];
    const ChunkName& n = chunk_names[h.chunk_name_index];
    // The integer test spares the string compare for names whose sums differ; the string compare
    // separates names that share a sum.
    if (n.fast_search_ID != fast_id || bh::StrICmp(n.name.c_str(), name) != 0) return false;
    return id == CHUNK_ANY_ID || id == h.chunk_ID;
}

// Scans in directory order, so passing the last hit plus 1 walks through the matches until -1.
int UChunkFile::FindChunk(int from, const char* name, uint32_t id) const
{
    int32_t fast_id = FastSearchID(name);
    for (int i = from; i < chunk_count; ++i)
        if (ChunkMatches(i, name, fast_id, id)) return i;
    return -1;
}

bool UChunkFile::OpenChunk(const char* name, uint32_t id, ChunkOpenType open_type)
{
    current_array_index = 0;
    if (chunk_file_open_mode != CFM_Open) return false;
    current_chunk_index = name ? FindChunk(0, name, id) : (chunk_count > 0 ? 0 : -1);
    if (current_chunk_index < 0) return false;
    // Keeps the id asked for, not the chunk's own: after CHUNK_ANY_ID, COT_SameNameAndID goes on
    // accepting any id.
    current_chunk_ID = id;
    current_chunk_mode = open_type;
    return true;
}

// The end of the walk depends on the mode: COT_Any leaves no current chunk, while the other modes
// keep the last one current, with the array index back at 0.
bool UChunkFile::OpenNextChunk()
{
    current_array_index = 0;
    if (chunk_file_open_mode != CFM_Open || current_chunk_index < 0) return false;
    if (current_chunk_mode == COT_Any) {
        if (++current_chunk_index < chunk_count) return true;
        current_chunk_index = -1;
        return false;
    }
    if (current_chunk_mode != COT_SameNameAndID && current_chunk_mode != COT_SameName) return false;
    std::string name = GetChunkName();
    uint32_t id = current_chunk_mode == COT_SameName ? CHUNK_ANY_ID : current_chunk_ID;
    int next = FindChunk(current_chunk_index + 1, name.c_str(), id);
    if (next < 0) return false;
    current_chunk_index = next;
    return true;
}

int UChunkFile::GetChunkTypeCount(const char* name, uint32_t id) const
{
    int count = 0;
    for (int i = name ? FindChunk(0, name, id) : -1; i >= 0; i = FindChunk(i + 1, name, id)) ++count;
    return count;
}

int UChunkFile::GetChunkTypeDataSize(const char* name, uint32_t id) const
{
    uint64_t total = 0;
    for (int i = name ? FindChunk(0, name, id) : -1; i >= 0; i = FindChunk(i + 1, name, id)) {
        const ChunkHeader& h = chunk_headers[size_t(i)];
        // The offset of index arrays_count, one past the last array, is the chunk's end; minus its
        // start it gives the byte total for both types.
        total += ArrayOffset(h, int(h.arrays_count)) - h.file_offset;
    }
    return int(std::min<uint64_t>(total, INT32_MAX));
}

const char* UChunkFile::GetChunkName() const
{
    if (current_chunk_index < 0) return nullptr;
    return chunk_names[chunk_headers[size_t(current_chunk_index)].chunk_name_index].name.c_str();
}

uint32_t UChunkFile::GetChunkID() const
{
    return current_chunk_index < 0 ? 0 : chunk_headers[size_t(current_chunk_index)].chunk_ID;
}

// ---- reading arrays ----------------------------------------------------------------------------------------

int UChunkFile::GetArraysCountInChunk() const
{
    return current_chunk_index < 0 ? 0 : int(chunk_headers[size_t(current_chunk_index)].arrays_count);
}

int UChunkFile::GetArrayLength(int index) const
{
    if (current_chunk_index < 0) return 0;
    const ChunkHeader& h = chunk_headers[size_t(current_chunk_index)];
    if (index < 0 || uint32_t(index) >= h.arrays_count) return 0;
    // Type 0 stores a single length, so a higher index would run past the vector.
    return int(h.chunk_type == 0 ? h.lengths_of_arrays[0] : h.lengths_of_arrays[size_t(index)]);
}

uint64_t UChunkFile::ArrayOffset(const ChunkHeader& h, int index) const
{
    if (h.chunk_type == 0) return h.file_offset + uint64_t(h.lengths_of_arrays[0]) * uint32_t(index);
    uint64_t offset = h.file_offset;
    for (int k = 0; k < index; ++k) offset += h.lengths_of_arrays[size_t(k)];
    return offset;
}

// Needs a current chunk and an index within it. With file_offset 100 and lengths 10, 20, 5, index
// 2 gives 130; after index 1 that adds just 20 to the cached 110. A lower index or another chunk
// restarts at the chunk's beginning, as the cache only sums forwards.
uint64_t UChunkFile::CurrentArrayOffset(int index)
{
    const ChunkHeader& h = chunk_headers[size_t(current_chunk_index)];
    if (h.chunk_type == 0) return ArrayOffset(h, index);
    ArrayOffsetCache& cache = array_offset_cache;
    if (cache.chunk != current_chunk_index || index < cache.index) cache = {current_chunk_index, 0, h.file_offset};
    for (; cache.index < index; ++cache.index) cache.offset += h.lengths_of_arrays[size_t(cache.index)];
    return cache.offset;
}

bool UChunkFile::GetArray(int index, void* destination, size_t destination_size)
{
    if (current_chunk_index < 0 || index < 0 || index >= GetArraysCountInChunk()) return false;
    uint32_t length = uint32_t(GetArrayLength(index));
    if (length > destination_size) return false;
    // An empty array succeeds before destination or the file is touched.
    if (length == 0) return true;
    uint64_t offset = CurrentArrayOffset(index);
    if (!LoadDataBlock() || offset + length > data_block.size()) return false;
    // data_block starts at file offset 0, so file offsets index it directly.
    std::memcpy(destination, data_block.data() + offset, length);
    return true;
}

bool UChunkFile::LoadDataBlock()
{
    if (data_loaded) return true;
    if (!chunk_file || chunk_file->Seek(0, FOPM_Start) != 0) return false;
    data_block.resize(data_end);
    if (!ReadExactly(*chunk_file, data_block.data(), data_end)) {
        data_block.clear();
        return false;
    }
    // Set only after a full read, so a failed load is tried again at the next array.
    data_loaded = true;
    return true;
}

// Past the last array GetArray refuses the index, so this can serve as a loop condition.
bool UChunkFile::GetNextArray(void* destination, size_t destination_size)
{
    if (!GetArray(current_array_index, destination, destination_size)) return false;
    ++current_array_index;
    return true;
}

// To tell an empty array from a failure, preset *length to -1: only success overwrites it.
std::unique_ptr<uint8_t[]> UChunkFile::GetArrayAlloc(int index, int* length)
{
    if (current_chunk_index < 0 || index < 0 || index >= GetArraysCountInChunk()) return nullptr;
    int size = GetArrayLength(index);
    std::unique_ptr<uint8_t[]> bytes;
    if (size > 0) {
        bytes = std::make_unique<uint8_t[]>(size_t(size));
        if (!GetArray(index, bytes.get(), size_t(size))) return nullptr;
    }
    if (length) *length = size;
    return bytes;
}

#pragma once
// The system's one binary container: named, numbered chunks of byte arrays with a directory at the end.
//
//   0            "<Tallowin Chunk File>" (21 bytes, no terminator), version 1 (u32)
//   25           the arrays of every chunk, chunk after chunk, back to back
//   T            0xCDD44DDC, name block length, name count; the names, each zero-terminated;
//                header block length, header count; per chunk a 24-byte record and its array lengths
//   size - 4     T
//
// All integers are unsigned 32-bit little-endian. A file is outside input: opening checks the directory's
// every count, length and offset against the file (a damaged one leaves the object not valid), and every
// array read takes the size of the caller's buffer and refuses an array that does not fit it.

#include "foundation/FileObject.h"
#include "foundation/StringListClass.h"
#include "platform/ByteOrder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum ChunkFileMode { CFM_NotOpened = 0, CFM_Open = 1, CFM_Create = 2 };

// How OpenNextChunk continues after OpenChunk.
enum ChunkOpenType {
    COT_One = 0,            // no further chunk
    COT_SameNameAndID = 1,  // the next with the current chunk's name and the id given to OpenChunk
    COT_SameName = 2,       // the next with the current chunk's name, any id
    COT_Any = 3             // the next in the directory
};

constexpr char CHUNK_FILE_MAGIC[] = "<Tallowin Chunk File>";
constexpr uint32_t CHUNK_FILE_MAGIC_LENGTH = 21;
constexpr uint32_t CHUNK_FILE_VERSION = 1;
constexpr uint32_t CHUNK_FILE_HEADER_SIZE = 25;
constexpr uint32_t CHUNK_DIRECTORY_MAGIC = 0xCDD44DDC;
constexpr uint32_t CHUNK_HEADER_RECORD_SIZE = 24;
constexpr uint32_t CHUNK_ANY_ID = 0xFFFFFFFF;

struct ChunkHeader {
    uint32_t chunk_name_index = 0;
    uint32_t chunk_ID = 0;
    uint32_t chunk_flags = 0;  // 24 bits, always 0
    uint8_t chunk_type = 0;    // 0: every array has lengths_of_arrays[0] bytes; 1: one length per array
    uint32_t file_offset = 0;
    uint32_t arrays_count = 0;
    std::vector<uint32_t> lengths_of_arrays;
};

struct ChunkName {
    std::string name;
    int32_t fast_search_ID = 0;  // the name's bytes summed as signed 8-bit values
};

class UChunkFile {
public:
    // CFM_Open reads the directory; CFM_Create starts a new file (it replaces the old one only when the
    // directory has been written and the file closed, so a failed write keeps the previous file). On any
    // failure the object stays CFM_NotOpened.
    UChunkFile(const char* file_name, ChunkFileMode mode);
    // A writer's open chunk and directory are written first, so destroying a writer completes its file.
    virtual ~UChunkFile();
    UChunkFile(const UChunkFile&) = delete;
    UChunkFile& operator=(const UChunkFile&) = delete;

    bool IsValid() const { return chunk_file_open_mode != CFM_NotOpened; }
    // Closes the file at once and writes nothing more; a writer's new file is dropped, the old one stays.
    void HardCloseFile();
    const char* GetFilename() const { return file_name.c_str(); }
    uint32_t GetTotalSize() const { return total_size; }
    int GetChunkCount() const { return chunk_count; }

    // Reading. A null name opens the first chunk whatever the id. True when a chunk is now current.
    bool OpenChunk(const char* name, uint32_t id, ChunkOpenType open_type);
    bool OpenNextChunk();
    int GetChunkTypeCount(const char* name, uint32_t id) const;
    // Total array bytes of the matching chunks (capped at INT32_MAX).
    int GetChunkTypeDataSize(const char* name, uint32_t id) const;
    // The current chunk's name and own id; null and 0 without a current chunk.
    const char* GetChunkName() const;
    uint32_t GetChunkID() const;
    int GetArraysCountInChunk() const;
    // 0 without a current chunk or for an index outside 0 ... count - 1.
    int GetArrayLength(int index) const;
    int GetCurrentArrayLength() const { return GetArrayLength(current_array_index); }
    // Reads the array into destination. False without a current chunk, for a bad index, for an array longer
    // than destination_size, or when the file gives fewer bytes.
    bool GetArray(int index, void* destination, size_t destination_size);
    // GetArray(current_array_index); the index advances only on success.
    bool GetNextArray(void* destination, size_t destination_size);
    // A new buffer holding the array (null for length 0), its length in *length; null and *length untouched
    // without a current chunk, for a bad index or a short read.
    std::unique_ptr<uint8_t[]> GetArrayAlloc(int index, int* length);

    // Writing.
    bool CreateChunk(const char* name, uint32_t id);
    void WriteArray(const void* bytes, uint32_t length);
    void WriteString(const char* text);
    // Reading: leaves the current chunk, true. Writing: writes the open chunk; false when none is open or a
    // write was short.
    bool CloseChunk();
    // Writes the directory of the chunks closed so far (an open chunk is closed first, so its data never lands
    // behind the directory) and puts the file in place. False when already written or a write failed.
    bool CloseChunkFile();

    // The fast search id of a name: its bytes summed as signed 8-bit values.
    static int32_t FastSearchID(const char* name);

private:
    bool ReadDirectory();
    bool ReadNames(FileObject& file, uint32_t name_block_length, uint32_t name_count, uint32_t limit);
    bool ReadHeaders(FileObject& file, uint32_t at, uint32_t limit);
    bool ChunkMatches(int chunk, const char* name, int32_t fast_id, uint32_t id) const;
    int FindChunk(int from, const char* name, uint32_t id) const;
    uint64_t ArrayOffset(const ChunkHeader& header, int index) const;
    uint64_t CurrentArrayOffset(int index);
    bool WriteBytes(const void* data, size_t size);
    void WriteHeaderRecord(bh::ByteWriter& out, const ChunkHeader& header) const;

    ChunkFileMode chunk_file_open_mode = CFM_NotOpened;
    std::string file_name;
    std::vector<ChunkName> chunk_names;
    int chunk_names_count = 0;
    std::vector<ChunkHeader> chunk_headers;
    int chunk_count = 0;
    int current_chunk_index = -1;
    int current_array_index = 0;
    ChunkOpenType current_chunk_mode = COT_One;
    uint32_t current_chunk_ID = CHUNK_ANY_ID;
    uint32_t current_file_offset = 0;
    uint32_t total_size = 0;
    std::unique_ptr<FileObject> chunk_file;
    StringListClass create_chunk_names{false, false};
    std::unique_ptr<ChunkHeader> currently_written_chunk;
    // The open chunk's arrays: their lengths, and their bytes one after another (written with one write
    // when the chunk closes).
    std::vector<uint32_t> create_lengths;
    std::vector<uint8_t> create_bytes;
    std::vector<ChunkHeader> create_headers;
    bool chunk_file_headers_written = false;

    // Where the array read last begins: a chunk of one length per array is read in order array after array,
    // so the next offset is one addition away instead of a sum over every array before it.
    struct ArrayOffsetCache {
        int chunk = -1;
        int index = 0;
        uint64_t offset = 0;
    };
    ArrayOffsetCache array_offset_cache;

    // The data block [0, T) of an opened file, read whole at the first array read: one read instead of a
    // seek and a read per array (a project has hundreds of thousands of small arrays).
    bool LoadDataBlock();
    uint32_t data_end = 0;
    bool data_loaded = false;
    std::vector<uint8_t> data_block;
};

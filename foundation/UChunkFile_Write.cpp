// Writing chunk files: arrays are buffered per chunk so that its type and lengths are known when it closes,
// and the directory is written last.
#include "foundation/UChunkFile.h"

#include <cstring>

// Nothing to write counts as success, so a chunk without data closes normally. A short write is a
// failure.
bool UChunkFile::WriteBytes(const void* data, size_t size)
{
    if (size == 0) return true;
    return chunk_file && chunk_file->Write(data, int(size)) == int(size);
}

bool UChunkFile::CreateChunk(const char* name, uint32_t id)
{
    // Data written after the directory would no longer end with its offset.
    if (chunk_file_open_mode != CFM_Create || chunk_file_headers_written) return false;
    // Closing the previous chunk advances current_file_offset, from which the new chunk takes its
    // file_offset below, so it has to come first.
    if (currently_written_chunk) CloseChunk();
    create_lengths.clear(), create_bytes.clear();
    currently_written_chunk = std::make_unique<ChunkHeader>();
    currently_written_chunk->chunk_name_index = uint32_t(create_chunk_names.AddString(name ? name : ""));
    currently_written_chunk->chunk_ID = id;
    currently_written_chunk->file_offset = current_file_offset;
    return true;
}

// Only buffers; CloseChunk does the writing. A null pointer with length 0 still adds an empty
// array, which takes up an index.
void UChunkFile::WriteArray(const void* bytes, uint32_t length)
{
    if (!currently_written_chunk || (!bytes && length > 0)) return;
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    create_lengths.push_back(length);
    if (length > 0) create_bytes.insert(create_bytes.end(), begin, begin + length);
}

// The zero byte is stored too: "abc" becomes a 4-byte array and "" one of 1 byte. Null adds no
// array.
void UChunkFile::WriteString(const char* text)
{
    if (text) WriteArray(text, uint32_t(std::strlen(text) + 1));
}

bool UChunkFile::CloseChunk()
{
    if (chunk_file_open_mode == CFM_Open) {
        current_chunk_index = -1;
        return true;
    }
    if (chunk_file_open_mode != CFM_Create || !currently_written_chunk) return false;
    ChunkHeader header = *currently_written_chunk;
    const bool complete = WriteBytes(create_bytes.data(), create_bytes.size());
    current_file_offset += uint32_t(create_bytes.size());
    bool same_lengths = true;
    // Lengths 4, 4, 4 give type 0 with the single length 4; lengths 4, 8 give type 1 with both
    // kept. Without arrays the loop does not run, so front() is not called on an empty vector.
    for (uint32_t length : create_lengths) same_lengths = same_lengths && length == create_lengths.front();
    header.lengths_of_arrays = create_lengths;
    header.arrays_count = uint32_t(create_lengths.size());
    header.chunk_type = same_lengths ? 0 : 1;
    if (same_lengths) header.lengths_of_arrays.resize(1, 0);  // no arrays: one length of 0
    create_headers.push_back(std::move(header));
    create_lengths.clear(), create_bytes.clear();
    currently_written_chunk.reset();
    return complete;
}

// Field order and widths must match what ReadHeaders reads back: six 32-bit values, then the
// lengths. Type 1 without flags is written as 0x01000000.
void UChunkFile::WriteHeaderRecord(bh::ByteWriter& out, const ChunkHeader& h) const
{
    out.WriteU32(h.chunk_name_index);
    out.WriteU32(h.chunk_ID);
    out.WriteU32((h.chunk_flags & 0xFFFFFF) | (uint32_t(h.chunk_type) << 24));
    out.WriteU32(h.file_offset);
    out.WriteU32(h.arrays_count);
    out.WriteU32(0);  // the in-memory pointer slot: no meaning in the file
    for (uint32_t length : h.lengths_of_arrays) out.WriteU32(length);
}

bool UChunkFile::CloseChunkFile()
{
    if (chunk_file_open_mode != CFM_Create || chunk_file_headers_written) return false;
    bool complete = !currently_written_chunk || CloseChunk();
    // Taken after CloseChunk, which moves current_file_offset past the last chunk's data.
    uint32_t t = current_file_offset;
    bh::ByteWriter names, headers, out;
    // Names go out in index order because chunk_name_index is their position in this block.
    for (int i = 0; i < create_chunk_names.GetStringCount(); ++i) {
        const char* name = create_chunk_names.GetString(i);
        names.WriteBytes(name, std::strlen(name) + 1);
    }
    for (const ChunkHeader& h : create_headers) WriteHeaderRecord(headers, h);
    out.WriteU32(CHUNK_DIRECTORY_MAGIC);
    out.WriteU32(uint32_t(names.Size()));
    out.WriteU32(uint32_t(create_chunk_names.GetStringCount()));
    out.WriteBytes(names.Bytes().data(), names.Size());
    out.WriteU32(uint32_t(headers.Size()));
    out.WriteU32(uint32_t(create_headers.size()));
    out.WriteBytes(headers.Bytes().data(), headers.Size());
    out.WriteU32(t);
    // The write stands left of && so that it is attempted even after an earlier failure; Close
    // below follows the same pattern.
    complete = WriteBytes(out.Bytes().data(), out.Size()) && complete;
    create_headers.clear();
    // Set even when the write failed, so neither CreateChunk nor a second call can add anything
    // behind the directory.
    chunk_file_headers_written = true;
    total_size = chunk_file->GetFileSize();
    // The new file replaces the old one only now, and only when every byte reached it.
    complete = chunk_file->Close() && complete;
    return complete;
}

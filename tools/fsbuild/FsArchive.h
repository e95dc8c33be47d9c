#pragma once
// Writes ".fs" archives (the editor itself only reads them): file data back to back from offset 0, then the
// 24-byte header, the directory names, the file names, the 16-byte entries and the header's offset. Packed
// files are cut into 16,384-byte blocks packed by the LZSS encoder; a block that does not get smaller is
// stored as it is (block length 0). Directories are numbered in the order of their first file.

#include <cstdint>
#include <string>
#include <vector>

namespace bh_tools {

struct ArchiveEntrySpec {
    std::string directory;  // "" for the root, else components joined by backslashes
    std::string name;
    std::string data;
    uint16_t flags = 0;  // bit 0: prefer the library copy; bit 1: packed (set by AddPacked)
};

class ArchiveBuilder {
public:
    ArchiveBuilder& Add(const std::string& directory, const std::string& name, const std::string& data,
                        uint16_t flags = 0);
    ArchiveBuilder& AddPacked(const std::string& directory, const std::string& name, const std::string& data,
                              uint16_t flags = 0);
    std::string Build() const;
    // Writes the archive to a Linux path, creating its folders; false when the file cannot be written whole.
    bool WriteTo(const std::string& path) const;

    int32_t version = 8192;

    // Offset of the header in the last Build (where the damage tests aim).
    mutable uint32_t header_offset = 0;

private:
    std::vector<ArchiveEntrySpec> entries_;
    std::vector<std::string> stored_;  // the bytes each entry stores
};

// The stored bytes of a packed file: block records, then the blocks.
std::string PackFileData(const std::string& data);

// Bytes of a little-endian value, for writing layouts by hand.
std::string U32(uint32_t v);
std::string U16(uint16_t v);

}  // namespace bh_tools

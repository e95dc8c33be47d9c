/*
 * Collects files in memory and serialises them into one archive string. Add and AddPacked append
 * to entries_ and stored_ together, so one index serves both: the first keeps the original data,
 * the second the bytes that go on disk. Build walks the two in step, and WriteTo calls Build and
 * saves the result.
 */
#include "tools/fsbuild/FsArchive.h"

#include "tools/fsbuild/LzssEncoder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace bh_tools {

std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}

std::string U16(uint16_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8)};
}

std::string PackFileData(const std::string& data)
{
    constexpr size_t BLOCK = 16384;
    // Rounds up: 20000 bytes give 2 blocks, of 16384 and 3616 bytes. Empty data gives no blocks
    // and an empty result.
    size_t blocks = (data.size() + BLOCK - 1) / BLOCK;
    std::string records, body;
    for (size_t b = 0; b < blocks; ++b) {
        std::string plain = data.substr(b * BLOCK, BLOCK);
        std::string packed = LzssEncode(plain);
        bool store = packed.size() >= plain.size();
        // Offsets count from the start of the packed data, past the 8-byte records; with 2 blocks
        // the first is 16. A packed length is below 16384 here, so it fits 16 bits.
        records += U32(uint32_t(blocks * 8 + body.size())) + U16(0) + U16(store ? 0 : uint16_t(packed.size()));
        body += store ? plain : packed;
    }
    return records + body;
}

ArchiveBuilder& ArchiveBuilder::Add(const std::string& directory, const std::string& name, const std::string& data,
                                    uint16_t flags)
{
    entries_.push_back({directory, name, data, flags});
    stored_.push_back(data);
    return *this;
}

ArchiveBuilder& ArchiveBuilder::AddPacked(const std::string& directory, const std::string& name,
                                          const std::string& data, uint16_t flags)
{
    entries_.push_back({directory, name, data, uint16_t(flags | 2)});
    stored_.push_back(PackFileData(data));
    return *this;
}

std::string ArchiveBuilder::Build() const
{
    std::vector<std::string> directories;
    for (const auto& e : entries_)
        if (!e.directory.empty() && std::find(directories.begin(), directories.end(), e.directory) == directories.end())
            directories.push_back(e.directory);
    std::string data, dir_names, file_names, records;
    for (const auto& d : directories) dir_names += d + '\0';
    for (size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        // Stays 0xFFFF for files in the root, which have no directory name.
        uint16_t number = 0xFFFF;
        if (!e.directory.empty())
            number = uint16_t(std::find(directories.begin(), directories.end(), e.directory) - directories.begin());
        // The offset is data's size before this entry's bytes are appended, so the append must
        // come after.
        records += U32(uint32_t(data.size())) + U32(uint32_t(stored_[i].size())) + U32(uint32_t(e.data.size())) +
                   U16(number) + U16(e.flags);
        file_names += e.name + '\0';
        data += stored_[i];
    }
    header_offset = uint32_t(data.size());
    std::string header = U32(24) + U32(uint32_t(version)) + U32(uint32_t(dir_names.size())) +
                         U32(uint32_t(directories.size())) + U32(uint32_t(file_names.size())) +
                         U32(uint32_t(entries_.size()));
    return data + header + dir_names + file_names + records + U32(header_offset);
}

bool ArchiveBuilder::WriteTo(const std::string& path) const
{
    const std::string bytes = Build();
    const std::filesystem::path p(path);
    std::error_code ignored;
    // A failure here is ignored because the open below then fails and the result is false.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ignored);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a late write error still reaches the returned state.
    out.close();
    return bool(out);
}

}  // namespace bh_tools

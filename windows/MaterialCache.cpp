/*
 * Keeps material records by directory and name, and hands one out only while its script's write
 * time on disk still matches. Loading parses into local lists, which become the cache once the
 * whole input has checked out; saving turns the same two lists back into bytes. The lists run in
 * parallel: entry d of file_list holds the records of entry d of dir_list, so both must grow
 * together. ReadItem and WriteItem have to keep the same field order, as the records carry no
 * field tags.
 */
#include "windows/MaterialCache.h"

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "platform/DiskFile.h"
#include "platform/Paths.h"

#include <cstring>

namespace {

std::string ScriptPath(const char* directory, const char* file_name)
{
    return std::string("Scripts\\Materials\\") + directory + "\\" + file_name + ".mtl";
}

// A name field: the text up to its first NUL; a field without one ends at its last byte.
std::string ReadNameField(const uint8_t* field)
{
    size_t length = 0;
    while (length < MATERIAL_CACHE_NAME_SIZE - 1 && field[length] != 0) length++;
    return std::string(reinterpret_cast<const char*>(field), length);
}

void WriteNameField(bh::ByteWriter& out, const std::string& text)
{
    // The zeroed field pads short text with NULs, and copying at most 31 bytes leaves the last
    // byte 0: "Oak" becomes 3 letters and 29 NULs.
    uint8_t field[MATERIAL_CACHE_NAME_SIZE] = {};
    std::memcpy(field, text.data(), std::min(text.size(), MATERIAL_CACHE_NAME_SIZE - 1));
    out.WriteBytes(field, sizeof(field));
}

bool ReadItem(bh::ByteCursor& in, MaterialCacheItem& item)
{
    // The three names are read as one block of 96 bytes; the fields after it add 36, which gives
    // the 132 of MATERIAL_CACHE_ITEM_SIZE.
    uint8_t names[3 * MATERIAL_CACHE_NAME_SIZE];
    COLOR& c = item.self_illumuniation;
    if (!in.ReadBytes(names, sizeof(names)) || !in.ReadU8(item.is_transparent) || !in.ReadF32(item.ambient_intensity) ||
        !in.ReadU8(item.light_illumination) || !in.ReadU8(item.volumetric_fog) || !in.ReadU8(item.double_sided) ||
        !in.ReadU32(c.dw_color) || !in.ReadF32(c.r) || !in.ReadF32(c.g) || !in.ReadF32(c.b) || !in.ReadF32(c.a) ||
        !in.ReadU32(item.ftime.low) || !in.ReadU32(item.ftime.high))
        return false;
    item.name = ReadNameField(names);
    item.tex_name = ReadNameField(names + MATERIAL_CACHE_NAME_SIZE);
    item.tex_class = ReadNameField(names + 2 * MATERIAL_CACHE_NAME_SIZE);
    return true;
}

void WriteItem(bh::ByteWriter& out, const MaterialCacheItem& item)
{
    const COLOR& c = item.self_illumuniation;
    WriteNameField(out, item.name);
    WriteNameField(out, item.tex_name);
    WriteNameField(out, item.tex_class);
    out.WriteU8(item.is_transparent);
    out.WriteF32(item.ambient_intensity);
    out.WriteU8(item.light_illumination);
    out.WriteU8(item.volumetric_fog);
    out.WriteU8(item.double_sided);
    out.WriteU32(c.dw_color);
    out.WriteF32(c.r);
    out.WriteF32(c.g);
    out.WriteF32(c.b);
    out.WriteF32(c.a);
    out.WriteU32(item.ftime.low);
    out.WriteU32(item.ftime.high);
}

// The D names of the name block, which they must fill exactly.
bool ReadNames(const uint8_t* block, size_t size, uint32_t count, std::vector<std::string>& names)
{
    size_t start = 0;
    for (uint32_t d = 0; d < count; d++) {
        // Each name must find its NUL inside the block. For the bytes A, NUL, B, C, NUL and a
        // count of 2, start goes 0, 2, 5 and equals the size 5; a leftover byte makes the final
        // comparison fail.
        const void* end = start < size ? std::memchr(block + start, 0, size - start) : nullptr;
        if (end == nullptr) return false;
        const size_t length = size_t(static_cast<const uint8_t*>(end) - (block + start));
        names.emplace_back(reinterpret_cast<const char*>(block + start), length);
        start += length + 1;
    }
    return start == size;
}

// Position of the name in `dirs`, ignoring case as Windows file names do, or -1. The same position
// indexes file_list.
int FindDirectory(const std::vector<std::string>& dirs, const char* name)
{
    for (size_t i = 0; i < dirs.size(); i++)
        if (bh::EqualsIgnoreCase(dirs[i], name)) return int(i);
    return -1;
}

bool FitsField(const char* text)
{
    return text != nullptr && std::strlen(text) < MATERIAL_CACHE_NAME_SIZE;
}

}  // namespace

bool GetDiskFileWriteTime(const std::string& path, bh::FileTime& time)
{
    bh::DiskFile file;
    if (!file.OpenRead(path)) return false;
    return file.GetTimes(nullptr, nullptr, &time);
}

MaterialCache::MaterialCache(const char* cache_file)
{
    bh::DiskFile file;
    if (cache_file == nullptr || !file.OpenRead(cache_file)) return;
    const int64_t size = file.Size();
    std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
    // A short read counts as a damaged cache. So does an empty file, whose marker cannot be read.
    const bool is_read = size >= 0 && file.Read(bytes.data(), bytes.size()) == int64_t(bytes.size());
    // Closed before a possible RemoveFile, because Windows normally refuses to delete a file that
    // is still open.
    file.Close();
    if (is_read && LoadFromBytes(bytes.data(), bytes.size())) return;
    bh::RemoveFile(cache_file);
}

bool MaterialCache::LoadFromBytes(const uint8_t* data, size_t size)
{
    // Emptied first, so that each false return below leaves an empty cache and not the previous
    // contents.
    dir_list.clear();
    file_list.clear();
    bh::ByteCursor in(data, size);
    uint32_t marker = 0, version = 0, dir_count = 0, names_size = 0;
    if (!in.ReadU32(marker) || marker != MATERIAL_CACHE_MARKER || !in.ReadU32(version) ||
        version != MATERIAL_CACHE_VERSION || !in.ReadU32(dir_count) || !in.ReadU32(names_size))
        return false;
    // Each name takes at least its NUL, and each directory at least its count.
    if (names_size > in.Remaining() || dir_count > names_size || dir_count > (in.Remaining() - names_size) / 4)
        return false;
    std::vector<std::string> dirs;
    if (!ReadNames(in.Current(), names_size, dir_count, dirs)) return false;
    in.Skip(names_size);
    std::vector<std::vector<MaterialCacheItem>> items(dir_count);
    for (uint32_t d = 0; d < dir_count; d++) {
        uint32_t count = 0;
        // Tested before the resize, so a corrupt count cannot ask for a huge allocation: with 1000
        // bytes left, at most 7 records pass.
        if (!in.ReadU32(count) || count > in.Remaining() / MATERIAL_CACHE_ITEM_SIZE) return false;
        items[d].resize(count);
        for (MaterialCacheItem& item : items[d])
            if (!ReadItem(in, item)) return false;
    }
    // Bytes after the last directory's records mean that the counts do not describe this file, so
    // it is refused.
    if (in.Remaining() != 0) return false;
    dir_list = std::move(dirs);
    file_list = std::move(items);
    return true;
}

// The pointer goes into file_list, so it holds only until the cache changes: a later AddFileData
// may overwrite the record, or move it as the vector grows.
const MaterialCacheItem* MaterialCache::GetFileData(const char* directory, const char* file_name) const
{
    if (directory == nullptr || file_name == nullptr) return nullptr;
    const int d = FindDirectory(dir_list, directory);
    if (d < 0) return nullptr;
    for (const MaterialCacheItem& item : file_list[size_t(d)]) {
        if (!bh::EqualsIgnoreCase(item.name, file_name)) continue;
        bh::FileTime time;
        // A record whose script is not on disk fails here too, since there is no time to compare.
        if (!GetDiskFileWriteTime(ScriptPath(directory, file_name), time) || !(time == item.ftime)) return nullptr;
        return &item;
    }
    return nullptr;
}

bool MaterialCache::AddFileData(const char* directory, const char* file_name, bool transparent, const char* tex_class,
                                const char* tex_name, float amb_int, bool light_illum, const COLOR& self_illum,
                                bool vol_fog, bool double_sided)
{
    // A cut name would find another material or name the wrong texture: such a material is not cached.
    if (directory == nullptr || !FitsField(file_name) || !FitsField(tex_class) || !FitsField(tex_name)) return false;
    int d = FindDirectory(dir_list, directory);
    if (d < 0) {
        dir_list.emplace_back(directory);
        file_list.emplace_back();
        d = int(dir_list.size()) - 1;
    }
    // Taken after the lists may have grown, because emplace_back on file_list can move the inner
    // vectors.
    std::vector<MaterialCacheItem>& items = file_list[size_t(d)];
    MaterialCacheItem* item = nullptr;
    for (MaterialCacheItem& existing : items)
        if (bh::EqualsIgnoreCase(existing.name, file_name)) item = &existing;
    if (item == nullptr) item = &items.emplace_back();
    // Cleared first, because a replaced record would otherwise keep its old time when the script
    // cannot be opened.
    item->ftime = {};
    GetDiskFileWriteTime(ScriptPath(directory, file_name), item->ftime);
    item->name = file_name;
    item->tex_class = tex_class;
    item->tex_name = tex_name;
    item->is_transparent = transparent ? 1 : 0;
    item->ambient_intensity = amb_int;
    item->light_illumination = light_illum ? 1 : 0;
    item->volumetric_fog = vol_fog ? 1 : 0;
    item->double_sided = double_sided ? 1 : 0;
    item->self_illumuniation = self_illum;
    return true;
}

std::vector<uint8_t> MaterialCache::ToBytes() const
{
    bh::ByteWriter out;
    out.WriteU32(MATERIAL_CACHE_MARKER);
    out.WriteU32(MATERIAL_CACHE_VERSION);
    out.WriteU32(uint32_t(dir_list.size()));
    uint32_t names_size = 0;
    // Each name counts its NUL, matching the size() + 1 bytes written below: "Wood" and "Stone"
    // give 5 + 6 = 11. ReadNames accepts the block only if this sum is exact.
    for (const std::string& dir : dir_list) names_size += uint32_t(dir.size() + 1);
    out.WriteU32(names_size);
    for (const std::string& dir : dir_list) out.WriteBytes(dir.c_str(), dir.size() + 1);
    for (const std::vector<MaterialCacheItem>& items : file_list) {
        out.WriteU32(uint32_t(items.size()));
        for (const MaterialCacheItem& item : items) WriteItem(out, item);
    }
    return std::move(out.Bytes());
}

bool MaterialCache::Save(const char* cache_file) const
{
    if (cache_file == nullptr) return false;
    const std::vector<uint8_t> bytes = ToBytes();
    return bh::WriteFileAtomically(cache_file, bytes.data(), bytes.size());
}

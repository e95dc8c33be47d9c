#pragma once
// MaterialCache: what reading a material script and its texture's header gave, per script, kept in
// "Brackenhold\Cache\Materials.cache" and valid while the script's last-write time on disk is unchanged.
//
// File layout (little-endian, written and read field by field):
//   u32 0xFFFFFFFF, u32 version 3, u32 D directories, u32 S bytes of names,
//   S bytes: D names each ending in a NUL,
//   per directory in the same order: u32 n, then n records of MATERIAL_CACHE_ITEM_SIZE bytes.

#include "foundation/SpecialMath.h"
#include "platform/FileTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t MATERIAL_CACHE_MARKER = 0xFFFFFFFF;
constexpr uint32_t MATERIAL_CACHE_VERSION = 3;
constexpr size_t MATERIAL_CACHE_ITEM_SIZE = 132;
constexpr size_t MATERIAL_CACHE_NAME_SIZE = 32;  // name fields: at most 31 characters and a NUL

// One record: name 0, tex_name 32, tex_class 64, is_transparent 96, ambient_intensity 97,
// light_illumination 101, volumetric_fog 102, double_sided 103, self_illumuniation 104 (20 bytes), ftime 124.
struct MaterialCacheItem {
    std::string name;
    std::string tex_name;
    std::string tex_class;
    uint8_t is_transparent = 0;
    float ambient_intensity = 1.0f;
    uint8_t light_illumination = 0;
    uint8_t volumetric_fog = 0;
    uint8_t double_sided = 0;
    COLOR self_illumuniation = {0, 0.0f, 0.0f, 0.0f, 0.0f};
    bh::FileTime ftime;  // the script's last write on disk; 0 when it was not on disk
};

class MaterialCache {
public:
    // Loads the cache file. A file that cannot be opened gives an empty cache; a file with another marker or
    // version, or one whose counts, sizes or names do not fit it, is deleted and the cache is empty (the
    // next Save rebuilds it).
    explicit MaterialCache(const char* cache_file);
    MaterialCache() = default;
    virtual ~MaterialCache() = default;

    // Loads from bytes already read; false (and an empty cache) when they are not a sound cache.
    bool LoadFromBytes(const uint8_t* data, size_t size);

    // The record of material `file_name` of class `directory` while the disk file
    // "Scripts\Materials\<directory>\<file_name>.mtl" still has the record's last-write time; else null.
    const MaterialCacheItem* GetFileData(const char* directory, const char* file_name) const;
    // Inserts or replaces the record (the script's time is read from disk now). False, and nothing stored,
    // for a null name or a name, class or texture name that does not fit a record's 31 characters.
    bool AddFileData(const char* directory, const char* file_name, bool transparent, const char* tex_class,
                     const char* tex_name, float amb_int, bool light_illum, const COLOR& self_illum, bool vol_fog,
                     bool double_sided);
    // Writes the whole cache through a temporary file renamed over `cache_file`; false when it could not.
    bool Save(const char* cache_file) const;
    // The file's bytes as Save writes them.
    std::vector<uint8_t> ToBytes() const;

    std::vector<std::string> dir_list;                      // class names in file order
    std::vector<std::vector<MaterialCacheItem>> file_list;  // the records of each directory
};

// The last-write time of a disk file (not a mounted library's); false when it cannot be opened.
bool GetDiskFileWriteTime(const std::string& path, bh::FileTime& time);

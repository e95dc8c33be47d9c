#pragma once
// DecalTemplate: a decal as the scene keeps it once (texture, colour, placement, sizes, rotation, id); its
// pieces on the brush surfaces it covers are `Decal`s. The template is stored in projects and compiled maps
// as the decal record, one 124-byte array, little-endian:
//
//   0   32  texture class: the part of the texture's path after its last backslash ("common" without a
//           texture), NUL-terminated, at most 31 characters, the rest zero
//   32  32  texture name ("no_texture" without a texture), likewise
//   64  12  position, three floats          76  12  normal, three floats
//   88  20  colour: packed ARGB (u32), then r, g, b, a (floats)
//   108 4   x size    112 4  y size    116 4  rotation (degrees)    120 4  template id (u32)

#include "foundation/SpecialMath.h"

#include <cstddef>
#include <cstdint>

class LoadWarnings;
class UChunkFile;

constexpr size_t DT_SAVE_STRUCT_SIZE = 124;
constexpr size_t DT_NAME_SIZE = 32;  // texture class and name fields, with their NUL

class DecalTemplate {
public:
    // An empty template to be filled by Load: no texture, zero sizes and placement, id 0.
    DecalTemplate() = default;
    // Stores the values; the scene sets the id afterwards.
    DecalTemplate(uint32_t tex, COLOR col, _D3DVECTOR& position, _D3DVECTOR& normal, float sx, float sy,
                  float rotation);
    virtual ~DecalTemplate() = default;

    // Writes the record as one array into the open chunk. False when the chunk refused it.
    bool Save(UChunkFile& chunk) const;
    // Reads the next array of the current chunk as a record and fetches its texture ("Textures\<class>",
    // level 4). False, and the template unchanged, when the array is not exactly 124 bytes or a float is not
    // finite. The texture fields are read up to their first NUL, at most 31 characters; a class or name that
    // would leave the texture folder (a separator, "." or "..") is not looked up. A texture that cannot be had is
    // warned about (unless its name is "no_texture") through `warnings` (null: a load of its own) and logged to
    // "Brackenhold\texture.log"; the template then keeps no texture (0xFFFFFFFF) and is loaded all the same.
    bool Load(UChunkFile& chunk, LoadWarnings* warnings = nullptr);

    COLOR GetColor() const { return color; }
    void SetColor(COLOR c) { color = c; }
    uint32_t GetTexture() const { return texture; }
    uint32_t GetID() const { return id; }
    void SetID(uint32_t new_id) { id = new_id; }
    float GetXSize() const { return x_size; }
    void SetXSize(float s) { x_size = s; }
    float GetYSize() const { return y_size; }
    void SetYSize(float s) { y_size = s; }
    float GetRotation() const { return o_rotation; }
    void SetRotation(float r) { o_rotation = r; }
    _D3DVECTOR GetPosition() const { return o_position; }
    void SetPosition(const _D3DVECTOR& p) { o_position = p; }
    _D3DVECTOR GetNormal() const { return o_normal; }
    void SetNormal(const _D3DVECTOR& n) { o_normal = n; }

    uint32_t texture = 0xFFFFFFFFu;
    COLOR color = {0, 0.0f, 0.0f, 0.0f, 0.0f};
    float x_size = 0.0f;
    float y_size = 0.0f;
    _D3DVECTOR o_position = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR o_normal = {0.0f, 0.0f, 0.0f};
    float o_rotation = 0.0f;
    uint32_t id = 0;
};

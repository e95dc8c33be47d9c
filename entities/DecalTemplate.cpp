/*
 * Converts a decal template to and from a flat byte record that travels as one chunk array. Save
 * and Load use the same fixed offsets, so a field moved in one must move in the other. The texture
 * handle is not stored: Save writes a class and name taken from the texture table, and Load looks
 * a handle up again from those two texts. Load checks the size and the floats before it touches a
 * member, and a texture that is not found does not fail the load.
 */
#include "entities/DecalTemplate.h"

#include "entities/WarnMessage.h"
#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "platform/Paths.h"
#include "renderer/gx.h"
#include "renderer/gx_Texture.h"
#include "shell/Log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* NO_TEXTURE_CLASS = "common";
constexpr const char* NO_TEXTURE_NAME = "no_texture";
constexpr uint32_t DECAL_TEXTURE_LEVEL = 4;

// A text field of the record: at most 31 characters, NUL-terminated, the rest zero.
void PutName(uint8_t* field, const char* text)
{
    // Clearing first also supplies the terminator: a 40-character text copies 31 characters, and
    // byte 31 stays zero.
    std::memset(field, 0, DT_NAME_SIZE);
    const size_t length = text != nullptr ? strnlen(text, DT_NAME_SIZE - 1) : 0;
    if (length > 0) std::memcpy(field, text, length);
}

std::string GetName(const uint8_t* field)
{
    // The bounded length keeps the read inside the field even when the stored bytes hold no NUL.
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, DT_NAME_SIZE - 1));
}

void PutVector(uint8_t* at, const _D3DVECTOR& v)
{
    bh::WriteF32LE(at, v.x);
    bh::WriteF32LE(at + 4, v.y);
    bh::WriteF32LE(at + 8, v.z);
}

_D3DVECTOR GetVector(const uint8_t* at)
{
    return {bh::ReadF32LE(at), bh::ReadF32LE(at + 4), bh::ReadF32LE(at + 8)};
}

bool IsFinite(const _D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A class or name that stays one component inside the texture folder.
bool IsPlainComponent(const std::string& text)
{
    // ".." holds no separator and so needs its own test; a name such as "a..b" passes, while "a/b"
    // fails on the slash.
    return text.find_first_of("\\/") == std::string::npos && text != "." && text != "..";
}

void LogMissingDecal(const std::string& path, const std::string& name)
{
    // Append mode keeps the lines of earlier loads. When the file cannot be opened the line is
    // dropped and the load goes on.
    std::FILE* file = std::fopen(bh::ResolvePath("Brackenhold\\texture.log").c_str(), "ab");
    if (file == nullptr) return;
    std::fprintf(file, "Couldn't load decal: %s\\%s\n", path.c_str(), name.c_str());
    std::fclose(file);
}

}  // namespace

DecalTemplate::DecalTemplate(uint32_t tex, COLOR col, _D3DVECTOR& position, _D3DVECTOR& normal, float sx, float sy,
                             float rotation)
    : texture(tex), color(col), x_size(sx), y_size(sy), o_position(position), o_normal(normal), o_rotation(rotation)
{
}

bool DecalTemplate::Save(UChunkFile& chunk) const
{
    uint8_t record[DT_SAVE_STRUCT_SIZE] = {};
    // The range test must come before the table is indexed; a handle outside the table gives null
    // and ends in the placeholder names below.
    const GXTexture* t = texture < GX_TEXTURE_COUNT ? gxvTTable[texture] : nullptr;
    // Only the last folder is kept: "Textures\walls" is stored as "walls", and Load puts
    // "Textures\" in front again. A path without a backslash is saved as having no texture.
    const char* last_backslash = t != nullptr && t->path != nullptr ? std::strrchr(t->path, '\\') : nullptr;
    if (last_backslash != nullptr) {
        PutName(record, last_backslash + 1);
        PutName(record + 32, t->name);
    } else {
        PutName(record, NO_TEXTURE_CLASS);
        PutName(record + 32, NO_TEXTURE_NAME);
    }
    PutVector(record + 64, o_position);
    PutVector(record + 76, o_normal);
    bh::WriteU32LE(record + 88, color.dw_color);
    bh::WriteF32LE(record + 92, color.r);
    bh::WriteF32LE(record + 96, color.g);
    bh::WriteF32LE(record + 100, color.b);
    bh::WriteF32LE(record + 104, color.a);
    bh::WriteF32LE(record + 108, x_size);
    bh::WriteF32LE(record + 112, y_size);
    bh::WriteF32LE(record + 116, o_rotation);
    bh::WriteU32LE(record + 120, id);
    if (!chunk.IsValid()) return false;
    chunk.WriteArray(record, DT_SAVE_STRUCT_SIZE);
    return true;
}

bool DecalTemplate::Load(UChunkFile& chunk, LoadWarnings* warnings)
{
    uint8_t record[DT_SAVE_STRUCT_SIZE];
    // The length is compared first, so an array of another size is never read into the fixed
    // buffer.
    if (chunk.GetCurrentArrayLength() != int(DT_SAVE_STRUCT_SIZE) || !chunk.GetNextArray(record, sizeof record)) {
        LOG("Decal record: not a record of %d bytes", int(DT_SAVE_STRUCT_SIZE));
        return false;
    }
    // Everything goes into locals until the checks are done, which leaves the template as it was
    // when the record is rejected.
    const std::string texture_class = GetName(record);
    const std::string texture_name = GetName(record + 32);
    const _D3DVECTOR position = GetVector(record + 64);
    const _D3DVECTOR normal = GetVector(record + 76);
    const COLOR c = {bh::ReadU32LE(record + 88), bh::ReadF32LE(record + 92), bh::ReadF32LE(record + 96),
                     bh::ReadF32LE(record + 100), bh::ReadF32LE(record + 104)};
    const float sx = bh::ReadF32LE(record + 108), sy = bh::ReadF32LE(record + 112);
    const float rotation = bh::ReadF32LE(record + 116);
    // The packed colour and the id are plain integers, for which every bit pattern is valid, so
    // only the floats are tested.
    const bool finite = IsFinite(position) && IsFinite(normal) && std::isfinite(c.r) && std::isfinite(c.g) &&
                        std::isfinite(c.b) && std::isfinite(c.a) && std::isfinite(sx) && std::isfinite(sy) &&
                        std::isfinite(rotation);
    if (!finite) {
        LOG("Decal record: a value is not a finite number");
        return false;
    }
    color = c;
    id = bh::ReadU32LE(record + 120);
    o_normal = normal;
    o_position = position;
    o_rotation = rotation;
    x_size = sx;
    y_size = sy;

    const std::string path = "Textures\\" + texture_class;
    // Reset before the lookup, so a refused class or name cannot leave the previous handle in
    // place.
    texture = GX_NO_TEXTURE;
    if (IsPlainComponent(texture_class) && IsPlainComponent(texture_name))
        texture = gxTGet(path.c_str(), texture_name.c_str(), DECAL_TEXTURE_LEVEL);
    if (texture == GX_NO_TEXTURE) {
        // Save writes this name for an untextured template, so meeting it again is no reason to
        // warn; the log line below is still written.
        if (!bh::EqualsIgnoreCase(texture_name.c_str(), NO_TEXTURE_NAME)) {
            LoadWarnings own_load;
            (warnings != nullptr ? *warnings : own_load)
                .Warn("Couldn't load texture %s\\%s", path.c_str(), texture_name.c_str());
        }
        LogMissingDecal(path, texture_name);
    }
    return true;
}

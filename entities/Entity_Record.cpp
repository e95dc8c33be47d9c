// The entity record: the one stored form of a placed entity, a run of chunk-file arrays. A record is
// outside input: every array must have its exact length (texts: a NUL-terminated text within the reader's
// limit), counts are checked against the arrays the chunk holds, and whole parameter lists are read aside
// before anything of the entity changes.

#include "entities/Entity.h"

#include "foundation/CommonUtility.h"
#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "shell/Log.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t NAME_LIMIT = 128;     // bytes with the NUL
constexpr uint32_t TEXT_LIMIT = 8192;    // bytes with the NUL
constexpr int OLD_LINK_VERSION = 0x200;  // containers below it store one link value
constexpr uint32_t NO_LINK = 0xFFFFFFFFu;

// The length of a value array of `type`; 0 for a text type (its own length), -1 for a type without one.
int ValueLength(int type)
{
    switch (type) {
        case EPT_BOOL:
            return 1;
        case EPT_INT:
        case EPT_FLOAT:
            return 4;
        case EPT_VECTOR2:
            return 8;
        case EPT_VECTOR3:
            return 12;
        case EPT_COLOR:
            return 20;
        case EPT_FILENAME:
        case EPT_STRING:
        case EPT_CONSTANT:
            return 0;
        default:
            return -1;
    }
}

// The next array when it has exactly `length` bytes.
bool ReadFixed(UChunkFile& chunk, uint8_t* out, int length)
{
    return chunk.GetCurrentArrayLength() == length && chunk.GetNextArray(out, size_t(length));
}

// The next array as a text: 1 .. limit bytes ending in a NUL (the text ends at its first NUL).
bool ReadText(UChunkFile& chunk, uint32_t limit, std::string& out)
{
    const int length = chunk.GetCurrentArrayLength();
    if (length < 1 || uint32_t(length) > limit) return false;
    std::vector<char> bytes(static_cast<size_t>(length));
    if (!chunk.GetNextArray(bytes.data(), bytes.size()) || bytes.back() != 0) return false;
    out = bytes.data();
    return true;
}

bool ReadI32(UChunkFile& chunk, int32_t& out)
{
    uint8_t b[4];
    if (!ReadFixed(chunk, b, 4)) return false;
    out = bh::ReadI32LE(b);
    return true;
}

// Floats of a record must be finite: an infinite position or size poisons boxes and drawing.
bool ReadFloats(UChunkFile& chunk, float* out, int count)
{
    uint8_t b[20];
    if (!ReadFixed(chunk, b, 4 * count)) return false;
    for (int k = 0; k < count; k++) {
        out[k] = bh::ReadF32LE(b + 4 * k);
        if (!std::isfinite(out[k])) return false;
    }
    return true;
}

bool ReadColor(UChunkFile& chunk, COLOR& out)
{
    uint8_t b[20];
    if (!ReadFixed(chunk, b, 20)) return false;
    out.dw_color = bh::ReadU32LE(b);
    float* f[4] = {&out.r, &out.g, &out.b, &out.a};
    for (int k = 0; k < 4; k++) {
        *f[k] = bh::ReadF32LE(b + 4 + 4 * k);
        if (!std::isfinite(*f[k])) return false;
    }
    return true;
}

// Reads one value array of `type` into `par` (whose texts stay as they are); a text becomes a new copy in
// par.p_string. A type without a value array reads nothing.
bool ReadValue(int type, EntityParameter& par, UChunkFile& chunk)
{
    uint8_t b[4];
    std::string text;
    switch (type) {
        case EPT_BOOL:
            if (!ReadFixed(chunk, b, 1)) return false;
            par.p_bool = b[0] != 0 ? 1 : 0;
            return true;
        case EPT_INT:
            return ReadI32(chunk, par.p_int);
        case EPT_FLOAT:
            return ReadFloats(chunk, &par.p_float, 1);
        case EPT_VECTOR2: {
            float v[2];
            if (!ReadFloats(chunk, v, 2)) return false;
            par.p_vector2 = UVVector{v[0], v[1]};
            return true;
        }
        case EPT_VECTOR3: {
            float v[3];
            if (!ReadFloats(chunk, v, 3)) return false;
            par.p_vector3 = _D3DVECTOR(v[0], v[1], v[2]);
            return true;
        }
        case EPT_COLOR:
            return ReadColor(chunk, par.p_color);
        case EPT_FILENAME:
        case EPT_STRING:
        case EPT_CONSTANT:
            if (!ReadText(chunk, TEXT_LIMIT, text)) return false;
            par.p_string = CopyString(text.c_str());
            return true;
        default:
            return true;
    }
}

// One stored parameter (items 7a to 7d) as a parameter owning its name and value text.
bool ReadStoredParameter(UChunkFile& chunk, EntityParameter& out)
{
    std::string text;
    int32_t checksum = 0, type = 0;
    if (!ReadText(chunk, NAME_LIMIT, text) || !ReadI32(chunk, checksum) || !ReadI32(chunk, type)) return false;
    EntityParameter par;
    par.type = EPT_FORCE_DWORD;  // no text owned until the value is read
    if (!ReadValue(type, par, chunk)) return false;
    par.type = EntityParameterType(type);
    par.name = CopyString(text.c_str());
    par.name_checksum = checksum;
    out = par;
    return true;
}

// Item 6 and every parameter after it, read aside. False (the list freed) for a damaged one.
bool ReadStoredParameters(UChunkFile& chunk, std::vector<EntityParameter>& out)
{
    int32_t count = 0;
    if (!ReadI32(chunk, count)) return false;
    // Each parameter takes at least three arrays: a larger count cannot be honest.
    if (count < 0 || count > chunk.GetArraysCountInChunk() / 3) return false;
    for (int32_t k = 0; k < count; k++) {
        EntityParameter par;
        if (!ReadStoredParameter(chunk, par)) {
            for (EntityParameter& p : out) FreeParameterTexts(p);
            out.clear();
            return false;
        }
        out.push_back(par);
    }
    return true;
}

void WriteU32(UChunkFile& chunk, uint32_t value)
{
    uint8_t b[4];
    bh::WriteU32LE(b, value);
    chunk.WriteArray(b, 4);
}

void WriteText(UChunkFile& chunk, const char* text)
{
    chunk.WriteString(text != nullptr ? text : "");
}

void WriteValue(UChunkFile& chunk, const EntityParameter& par)
{
    bh::ByteWriter out;
    switch (par.type) {
        case EPT_BOOL:
            out.WriteU8(par.p_bool != 0 ? 1 : 0);
            break;
        case EPT_INT:
            out.WriteI32(par.p_int);
            break;
        case EPT_FLOAT:
            out.WriteF32(par.p_float);
            break;
        case EPT_VECTOR2:
            out.WriteF32(par.p_vector2.u), out.WriteF32(par.p_vector2.v);
            break;
        case EPT_VECTOR3:
            for (int k = 0; k < 3; k++) out.WriteF32(par.p_vector3[k]);
            break;
        case EPT_COLOR:
            out.WriteU32(par.p_color.dw_color);
            for (float f : {par.p_color.r, par.p_color.g, par.p_color.b, par.p_color.a}) out.WriteF32(f);
            break;
        case EPT_FILENAME:
        case EPT_STRING:
        case EPT_CONSTANT:
            WriteText(chunk, par.p_string);
            return;
        default:
            return;
    }
    chunk.WriteArray(out.Bytes().data(), uint32_t(out.Size()));
}

// The value of `src` moved into `dst` (same type): dst keeps its name, checksum, constant list and place.
void TakeValue(EntityParameter& dst, EntityParameter& src)
{
    dst.Clear();
    if (src.IsText())
        dst.p_string = src.p_string, src.p_string = nullptr;
    else
        dst.p_color = src.p_color;  // the whole shared storage
    dst.p_vector2 = src.p_vector2;
    dst.p_vector3 = src.p_vector3;
}

const char* WatchEnemyValue(const char* old_value)
{
    static const char* const FROM[4] = {"move_only", "move&look", "move&attack", "move&attack_when_hit"};
    static const char* const TO[4] = {"ignore", "look", "attack", "look_until_hit"};
    for (int k = 0; k < 4; k++)
        if (old_value != nullptr && bh::StrICmp(old_value, FROM[k]) == 0) return TO[k];
    return "attack";
}

}  // namespace

void Entity::Save(UChunkFile& chunk) const
{
    WriteText(chunk, str_type);
    bh::ByteWriter pos;
    for (int k = 0; k < 3; k++) pos.WriteF32(position[k]);
    chunk.WriteArray(pos.Bytes().data(), 12);
    WriteText(chunk, variable_name);
    const int links = GetLinkedObjectsCount();
    WriteU32(chunk, uint32_t(links));
    if (links > 0) {
        bh::ByteWriter ids;
        for (int k = 0; k < links; k++) ids.WriteU32(GetLinkedObjectID(k));
        chunk.WriteArray(ids.Bytes().data(), uint32_t(ids.Size()));
    }
    WriteU32(chunk, uint32_t(parameter_count));
    for (const EntityParameter& par : parameter) {
        WriteText(chunk, par.name);
        WriteU32(chunk, uint32_t(par.name_checksum));
        WriteU32(chunk, uint32_t(par.type));
        WriteValue(chunk, par);
    }
    const uint8_t hidden = is_hidden != 0 ? 1 : 0;
    chunk.WriteArray(&hidden, 1);
}

bool Entity::LoadType(int type, EntityParameter& parameter, UChunkFile& chunk)
{
    EntityParameter value;
    if (!ReadValue(type, value, chunk)) return false;
    parameter.Clear();
    parameter.type = EntityParameterType(type);
    value.type = parameter.type;
    if (ValueLength(type) >= 0) TakeValue(parameter, value);
    return true;
}

// Applies one stored parameter (which owns its texts; they are freed here whatever happens to it).
static void ApplyStored(Entity& entity, EntityParameter& stored)
{
    EntityParameter* own = entity.GetParameterStr(stored.name);
    if (own != nullptr && own->type == stored.type)
        TakeValue(*own, stored);
    else if (own == nullptr)
        entity.TryConvert(stored.name, &stored);
    FreeParameterTexts(stored);
}

bool Entity::LoadParameter(UChunkFile& chunk)
{
    EntityParameter stored;
    if (!ReadStoredParameter(chunk, stored)) {
        LOG("Entity record: a damaged parameter of \"%s\" was refused", name != nullptr ? name : "");
        return false;
    }
    ApplyStored(*this, stored);
    return true;
}

bool Entity::LoadParameters(UChunkFile& chunk)
{
    std::vector<EntityParameter> stored;
    if (!ReadStoredParameters(chunk, stored)) {
        LOG("Entity record: the damaged parameters of \"%s\" were refused", name != nullptr ? name : "");
        return false;
    }
    for (EntityParameter& par : stored) ApplyStored(*this, par);
    return true;
}

bool Entity::TryConvert(const char* text, EntityParameter* param)
{
    if (text == nullptr || param == nullptr) return false;
    if (param->type == EPT_CONSTANT && bh::StrICmp(text, "attack_type") == 0) {
        static const char* const WORDS[5] = {"ignore", "look", "attack", "look_until_hit", "ingore_until_hit"};
        EntityParameter par;
        par.name = CopyString("watch_enemy_type");
        par.type = EPT_CONSTANT;
        par.p_constant = CopyString(WatchEnemyValue(param->p_constant));
        par.constant_count = 5;
        par.constant = new char*[5];
        for (int k = 0; k < 5; k++) par.constant[k] = CopyString(WORDS[k]);
        AddParameter(par, "Converted from attack_type");
        return true;
    }
    if (param->type == EPT_FLOAT && bh::StrICmp(text, "initial_orientation") == 0) {
        EntityParameter par;
        par.name = CopyString("orientation");
        par.type = EPT_FLOAT;
        par.p_float = param->p_float;
        AddParameter(par, "Actor orientation");
        return true;
    }
    return false;
}

// The links of a record: one value in containers below version 0x200, else a count and its id array.
static bool ReadLinks(UChunkFile& chunk, int version, std::vector<uint32_t>& out)
{
    uint8_t b[4];
    if (!ReadFixed(chunk, b, 4)) return false;
    const uint32_t value = bh::ReadU32LE(b);
    if (version < OLD_LINK_VERSION) {
        if (value != NO_LINK) out.push_back(value);
        return true;
    }
    if (value == 0) return true;
    if (uint64_t(chunk.GetCurrentArrayLength()) != uint64_t(value) * 4) return false;
    std::vector<uint8_t> ids(size_t(value) * 4);
    if (!chunk.GetNextArray(ids.data(), ids.size())) return false;
    for (uint32_t k = 0; k < value; k++) out.push_back(bh::ReadU32LE(ids.data() + 4 * k));
    return true;
}

bool Entity::Load(UChunkFile& chunk, int version)
{
    float pos[3];
    std::string variable;
    std::vector<uint32_t> links;
    std::vector<EntityParameter> stored;
    if (!ReadFloats(chunk, pos, 3) || !ReadText(chunk, TEXT_LIMIT, variable) || !ReadLinks(chunk, version, links) ||
        !ReadStoredParameters(chunk, stored)) {
        LOG("Entity record: a damaged record was refused");
        return false;
    }
    position = _D3DVECTOR(pos[0], pos[1], pos[2]);
    SetVariableName(variable.c_str());
    RemoveAllLinkedObjectsID();
    for (uint32_t id : links) AddLinkedObjectID(id);
    for (EntityParameter& par : parameter) FreeParameterTexts(par);
    for (char* comment : parameter_comment) delete[] comment;
    parameter.clear(), parameter_comment.clear();
    parameter_count = 0;
    InvalidateParameterIndex();
    for (EntityParameter& par : stored) AddParameter(par, nullptr);  // a repeated name replaces in place
    return true;
}

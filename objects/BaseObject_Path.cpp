// Movie paths: the "Path" chunk of movie files, the loader that turns it back into key entities, and the
// two duration computations. A stored chunk is outside input: it is read completely into a staging list,
// every array checked for its exact length, before any entity is made or a list changed.
#include "objects/BaseObject.h"

#include "entities/Entity.h"
#include "foundation/CommonUtility.h"
#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"
#include "scene/World.h"
#include "shell/Log.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr const char* PATH_CHUNK = "Path";
constexpr int KEY_VALUE_COUNT = 10;
// The key parameters stored after position and trigger, in their order in the chunk.
constexpr const char* KEY_VALUES[KEY_VALUE_COUNT] = {"delay",   "speed",     "tension",  "continuity", "bias",
                                                     "ease_to", "ease_from", "rotation", "fov",        "time_scale"};
constexpr int DELAY = 0;
constexpr int SPEED = 1;
constexpr float DEFAULT_SPEED = 100.0f;

struct StoredKey {
    _D3DVECTOR position;
    uint32_t trigger;
    uint32_t values[KEY_VALUE_COUNT];
};

float AsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
uint32_t AsBits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// The next array, which must be exactly `size` bytes.
bool ReadExact(UChunkFile& chunk, uint8_t* out, size_t size)
{
    return chunk.GetCurrentArrayLength() == int(size) && chunk.GetNextArray(out, size);
}

bool ReadU32(UChunkFile& chunk, uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadExact(chunk, bytes, sizeof bytes)) return false;
    value = bh::ReadU32LE(bytes);
    return true;
}

// A key whose position is not finite is damaged: a NaN or infinite position makes every time along the path NaN.
bool ReadKey(UChunkFile& chunk, StoredKey& key)
{
    uint8_t position[12];
    if (!ReadExact(chunk, position, sizeof position) || !ReadU32(chunk, key.trigger)) return false;
    key.position = {bh::ReadF32LE(position), bh::ReadF32LE(position + 4), bh::ReadF32LE(position + 8)};
    if (!std::isfinite(key.position.x) || !std::isfinite(key.position.y) || !std::isfinite(key.position.z))
        return false;
    for (uint32_t& value : key.values)
        if (!ReadU32(chunk, value)) return false;
    return true;
}

// A key count and its groups. A count below 1 means no keys; a count beyond the arrays present fails at the
// first missing array, so nothing is sized from the count itself.
bool ReadKeyList(UChunkFile& chunk, std::vector<StoredKey>& keys)
{
    uint32_t raw = 0;
    if (!ReadU32(chunk, raw)) return false;
    const int32_t count = int32_t(raw);
    for (int32_t k = 0; k < count; k++) {
        StoredKey key;
        if (!ReadKey(chunk, key)) return false;
        keys.push_back(key);
    }
    return true;
}

Entity* LiveEntity(uint32_t id)
{
    BaseObject* object = BaseObject::GetObjectFromID(id);
    return object != nullptr ? object->GetEntity() : nullptr;
}

// A key parameter's 4-byte value as it stands: the bits of a FLOAT, an INT, a BOOL; 0 for a missing
// parameter or one of another type (a text's pointer means nothing in a file).
uint32_t StoredValue(Entity& key, const char* name)
{
    const EntityParameter* par = key.GetParameterStr(name);
    if (par == nullptr) return 0;
    switch (par->type) {
        case EPT_FLOAT:
            return AsBits(par->p_float);
        case EPT_INT:
            return uint32_t(par->p_int);
        case EPT_BOOL:
            return par->p_bool;
        default:
            return 0;
    }
}

// Only numeric parameters take a stored value: a pointer read from a file would be followed later.
void RestoreValue(Entity& key, const char* name, uint32_t value)
{
    EntityParameter* par = key.GetParameterStr(name);
    if (par == nullptr) return;
    if (par->type == EPT_FLOAT)
        par->p_float = AsFloat(value);
    else if (par->type == EPT_INT)
        par->p_int = int32_t(value);
    else if (par->type == EPT_BOOL)
        par->p_bool = uint8_t(value);
}

// Every stored value that lands in a FLOAT parameter of the template is finite, as the entity-record loader
// demands of every FLOAT it reads.
bool FloatValuesAreFinite(const std::vector<StoredKey>& keys, Entity* temp)
{
    for (int v = 0; v < KEY_VALUE_COUNT && !keys.empty(); v++) {
        const EntityParameter* par = temp->GetParameterStr(KEY_VALUES[v]);
        if (par == nullptr || par->type != EPT_FLOAT) continue;
        for (const StoredKey& key : keys)
            if (!std::isfinite(AsFloat(key.values[v]))) return false;
    }
    return true;
}

float KeyValue(Entity& key, const char* name)
{
    const EntityParameter* par = key.GetParameterStr(name);
    if (par == nullptr) return 0.0f;
    if (par->type == EPT_FLOAT) return par->p_float;
    if (par->type == EPT_INT) return float(par->p_int);
    return 0.0f;
}

void SetTriggerText(Entity& key, uint32_t trigger_id)
{
    EntityParameter* par = key.GetParameterStr("trigger");
    if (par == nullptr || !par->IsText()) return;
    const Entity* target = trigger_id == BH_NONE ? nullptr : LiveEntity(trigger_id);
    const char* text = target != nullptr && target->GetVariableName() != nullptr ? target->GetVariableName() : "";
    delete[] par->p_string;
    par->p_string = CopyString(text);
}

uint32_t TriggerID(Entity& key)
{
    const EntityParameter* par = key.GetParameterStr("trigger");
    if (par == nullptr || !par->IsText() || par->p_string == nullptr || par->p_string[0] == 0 || world == nullptr)
        return BH_NONE;
    const Entity* target = world->GetEntityFromName(par->p_string);
    return target != nullptr ? target->GetObjectID() : BH_NONE;
}

void WriteU32(UChunkFile& chunk, uint32_t value)
{
    uint8_t bytes[4];
    bh::WriteU32LE(bytes, value);
    chunk.WriteArray(bytes, sizeof bytes);
}

// The count of the live key entities of `ids`, then each one's group.
void WriteKeyList(UChunkFile& chunk, const SimpleList<uint32_t>& ids)
{
    std::vector<Entity*> keys;
    for (int k = 0; k < ids.GetCount(); k++)
        if (Entity* key = LiveEntity(ids.Get(k))) keys.push_back(key);
    WriteU32(chunk, uint32_t(keys.size()));
    for (Entity* key : keys) {
        uint8_t position[12];
        bh::WriteF32LE(position, key->GetPosition().x);
        bh::WriteF32LE(position + 4, key->GetPosition().y);
        bh::WriteF32LE(position + 8, key->GetPosition().z);
        chunk.WriteArray(position, sizeof position);
        WriteU32(chunk, TriggerID(*key));
        for (const char* name : KEY_VALUES) WriteU32(chunk, StoredValue(*key, name));
    }
}

}  // namespace

int BaseObject::SavePath(UChunkFile* chunk)
{
    if (path.GetCount() == 0 && target_path.GetCount() == 0) return 0;
    if (chunk == nullptr || !chunk->CreateChunk(PATH_CHUNK, CHUNK_ANY_ID)) return -1;
    WriteU32(*chunk, GetObjectID());
    WriteKeyList(*chunk, path);
    WriteKeyList(*chunk, target_path);
    // A short write is the caller's write error, not a success.
    return chunk->CloseChunk() ? 0 : -1;
}

int BaseObject::LoadPath(UChunkFile* chunk, Entity* obj_temp, Entity* tgt_temp, uint32_t /*version*/)
{
    std::vector<StoredKey> keys, targets;
    if (chunk == nullptr || !ReadKeyList(*chunk, keys) || !ReadKeyList(*chunk, targets)) {
        LOG("Movie path of object %u: damaged \"Path\" chunk, path not loaded", GetObjectID());
        return -1;
    }
    if (world == nullptr || !world->HasRoomForEntities(int(keys.size() + targets.size())) ||
        (!keys.empty() && obj_temp == nullptr) || (!targets.empty() && tgt_temp == nullptr)) {
        LOG("Movie path of object %u: no room or no key template for %d keys", GetObjectID(),
            int(keys.size() + targets.size()));
        return -1;
    }
    if (!FloatValuesAreFinite(keys, obj_temp) || !FloatValuesAreFinite(targets, tgt_temp)) {
        LOG("Movie path of object %u: a key value that is not a finite number, path not loaded", GetObjectID());
        return -1;
    }
    const struct {
        const std::vector<StoredKey>& stored;
        Entity* temp;
        SimpleList<uint32_t>& list;
    } lists[2] = {{keys, obj_temp, path}, {targets, tgt_temp, target_path}};
    for (const auto& l : lists) {
        l.list.Reset();
        for (const StoredKey& stored : l.stored) {
            Entity* key = new Entity;
            *key = *l.temp;
            key->SetPosition(stored.position);
            SetTriggerText(*key, stored.trigger);
            for (int v = 0; v < KEY_VALUE_COUNT; v++) RestoreValue(*key, KEY_VALUES[v], stored.values[v]);
            world->NewEntityCreated(key, 0);  // room was checked for every key above
            key->SetPathParent(GetObjectID());
            l.list.Add(key->GetObjectID());
        }
    }
    return 0;
}

float BaseObject::ComputePathTime(unsigned char target)
{
    const SimpleList<uint32_t>& ids = target ? target_path : path;
    Entity* previous = ids.GetCount() >= 2 ? LiveEntity(ids.Get(0)) : nullptr;
    if (previous == nullptr) return 0.0f;
    float default_speed = KeyValue(*previous, KEY_VALUES[SPEED]);
    if (default_speed == 0.0f) default_speed = DEFAULT_SPEED;
    float duration = 0.0f;
    for (int k = 1; k < ids.GetCount(); k++) {
        Entity* key = LiveEntity(ids.Get(k));
        if (key == nullptr) continue;
        float speed = KeyValue(*key, KEY_VALUES[SPEED]);
        if (speed == 0.0f) speed = default_speed;
        duration += Magnitude(key->GetPosition() - previous->GetPosition()) / speed + KeyValue(*key, KEY_VALUES[DELAY]);
        previous = key;
    }
    return duration;
}

float BaseObject::ComputeMovieTime(UChunkFile* chunk, uint32_t /*version*/)
{
    std::vector<StoredKey> keys;
    if (chunk == nullptr || !ReadKeyList(*chunk, keys)) {
        LOG("Movie path of object %u: damaged \"Path\" chunk, no duration", GetObjectID());
        return 0.0f;
    }
    float default_speed = DEFAULT_SPEED, duration = 0.0f;
    for (size_t k = 0; k < keys.size(); k++) {
        const float delay = AsFloat(keys[k].values[DELAY]);
        float speed = AsFloat(keys[k].values[SPEED]);
        if (!std::isfinite(delay) || !std::isfinite(speed)) {
            LOG("Movie path of object %u: a delay or speed that is not a finite number, no duration", GetObjectID());
            return 0.0f;
        }
        duration += delay;
        if (k == 0) {
            if (speed != 0.0f) default_speed = speed;
            continue;
        }
        if (speed == 0.0f) speed = default_speed;
        duration += Magnitude(keys[k].position - keys[k - 1].position) / speed;
    }
    return duration;
}

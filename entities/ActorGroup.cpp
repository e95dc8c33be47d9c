/*
 * Keeps a group's attitudes as a list of owned records, indexed by the position of the other group
 * in the scene's list, and carries the whole square table to and from a chunk. Indexed access goes
 * through GetRelation, which grows the list first, so a row can be shorter than the table until
 * someone asks. The writer relies on that growth to fill its rows, while the reader builds
 * complete rows and hands them to the scene last.
 */
#include "entities/ActorGroup.h"

#include "foundation/CommonUtility.h"
#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "scene/World.h"
#include "shell/Log.h"

#include <cstring>
#include <memory>
#include <vector>

const char* const type_to_string[3] = {"Neutral", "Enemy", "Ally"};

namespace {

constexpr const char* AI_GROUPS_CHUNK = "AIGroups";
constexpr uint32_t AI_GROUPS_ID = 0xFFFFFFFF;
constexpr int RELATION_SIZE = 8;

bool IsKnownType(int32_t type)
{
    // Relies on the three enumerators being consecutive; the same range bounds the index into
    // type_to_string.
    return type >= AGT_Neutral && type <= AGT_Ally;
}

void WriteRelation(UChunkFile& file, const SGroupRelation& r)
{
    // Zeroed so that the three padding bytes have a fixed value in the file.
    uint8_t bytes[RELATION_SIZE] = {};
    bh::WriteU32LE(bytes, uint32_t(r.type));
    bytes[4] = r.turn_to_enemy;
    file.WriteArray(bytes, RELATION_SIZE);
}

// Stored groups read but not yet given to the scene.
using Staged = std::vector<std::unique_ptr<CActorGroup>>;

bool ReadCount(UChunkFile& file, int32_t& count)
{
    uint8_t bytes[4];
    // The length is compared first, so an array of another size is refused without being read.
    if (file.GetCurrentArrayLength() != 4 || !file.GetNextArray(bytes, sizeof bytes)) return false;
    count = int32_t(bh::ReadU32LE(bytes));
    return true;
}

bool ReadName(UChunkFile& file, CActorGroup& group)
{
    const int length = file.GetCurrentArrayLength();
    // One byte more than the array, because the stored name has no NUL of its own. A NUL inside
    // the stored bytes ends the name there.
    std::vector<char> text(size_t(length) + 1, '\0');
    // The array lies inside the file (the directory was checked), so its length bounds the allocation.
    if (!file.GetNextArray(text.data(), size_t(length))) return false;
    group.SetName(text.data());
    return true;
}

bool ReadRelation(UChunkFile& file, CActorGroup& group)
{
    uint8_t bytes[RELATION_SIZE];
    if (file.GetCurrentArrayLength() != RELATION_SIZE || !file.GetNextArray(bytes, sizeof bytes)) return false;
    const int32_t type = int32_t(bh::ReadU32LE(bytes));
    // Tested while still a plain integer, before the cast makes it an enum value that
    // GetTypeString would look up.
    if (!IsKnownType(type)) return false;
    group.AddRelation(new SGroupRelation{EActorGroupType(type), bytes[4]});
    return true;
}

// The whole record of the current chunk into staged groups; false at the first fault.
bool ReadRecord(UChunkFile& file, Staged& staged)
{
    int32_t count = 0;
    // A negative count has to go before the cast below, which would turn -1 into a huge unsigned
    // number.
    if (!ReadCount(file, count) || count < 0) return false;
    const uint64_t n = uint64_t(count);
    // Every array must be present, so the count cannot ask for more work than the directory holds.
    if (1 + n + n * n > uint64_t(file.GetArraysCountInChunk())) return false;
    for (uint64_t g = 0; g < n; g++) {
        // Staged before it is filled, so the vector frees it when a later read fails.
        staged.push_back(std::make_unique<CActorGroup>());
        if (!ReadName(file, *staged.back())) return false;
        for (uint64_t j = 0; j < n; j++)
            if (!ReadRelation(file, *staged.back())) return false;
    }
    return true;
}

void DeleteGroupNamed(SimpleList<CActorGroup*>& groups, const char* name)
{
    for (int i = 0; i < groups.GetCount(); i++) {
        const char* own = groups.Get(i)->GetName();
        if (own != nullptr && bh::StrICmp(own, name) == 0) {
            delete groups.Get(i);
            groups.Remove(i);
            // Stops at the first match, so the shift made by Remove cannot upset the loop.
            return;
        }
    }
}

}  // namespace

CActorGroup::CActorGroup() = default;

CActorGroup::~CActorGroup()
{
    delete[] name;
    for (int i = 0; i < relations.GetCount(); i++) delete relations.Get(i);
}

void CActorGroup::SetName(const char* new_name)
{
    // Copied before the old name is freed, since new_name may point to it.
    char* copy = CopyString(new_name);
    delete[] name;
    name = copy;
}

SGroupRelation* CActorGroup::GetRelation(int j)
{
    // CheckGroupRelation clamps only its own copy of j, so Get needs the clamp here too.
    if (j < 0) j = 0;
    CheckGroupRelation(j);
    return relations.Get(j);
}

EActorGroupType CActorGroup::GetType(int j)
{
    return GetRelation(j)->type;
}

void CActorGroup::SetType(int j, EActorGroupType type)
{
    GetRelation(j)->type = type;
}

unsigned char CActorGroup::GetTurnToEnemy(int j)
{
    return GetRelation(j)->turn_to_enemy;
}

void CActorGroup::SetTurnToEnemy(int j, unsigned char flag)
{
    GetRelation(j)->turn_to_enemy = flag;
}

const char* CActorGroup::GetTypeString(int j)
{
    const EActorGroupType type = GetType(j);
    return IsKnownType(type) ? type_to_string[type] : "";
}

void CActorGroup::SetTypeString(int j, const char* text)
{
    // Fetched before the null test, which is why the list grows even for a null text.
    SGroupRelation* r = GetRelation(j);
    if (text == nullptr) return;
    for (int t = AGT_Neutral; t <= AGT_Ally; t++)
        if (bh::StrICmp(text, type_to_string[t]) == 0) r->type = EActorGroupType(t);
}

void CActorGroup::CheckGroupRelation(int j)
{
    // On an empty list, j = 2 adds three neutral records.
    if (j < 0) j = 0;
    while (relations.GetCount() < j + 1) relations.Add(new SGroupRelation);
}

void CActorGroup::AddRelation(SGroupRelation* r)
{
    if (r != nullptr) relations.Add(r);
}

void CActorGroup::RemoveRelation(int j)
{
    if (j < 0 || j >= relations.GetCount()) return;
    delete relations.Get(j);
    relations.Remove(j);
}

bool CActorGroup::WriteAIGroups(UChunkFile& file, SimpleList<CActorGroup*>& groups)
{
    if (!file.CreateChunk(AI_GROUPS_CHUNK, AI_GROUPS_ID)) return false;
    const int n = groups.GetCount();
    uint8_t count[4];
    bh::WriteU32LE(count, uint32_t(n));
    file.WriteArray(count, sizeof count);
    for (int g = 0; g < n; g++) {
        CActorGroup* group = groups.Get(g);
        const char* own = group->GetName();
        // An unnamed group still writes an array, of length zero, to keep the array count the
        // reader expects.
        file.WriteArray(own ? own : "", own ? uint32_t(std::strlen(own)) : 0);
        for (int j = 0; j < n; j++) WriteRelation(file, *group->GetRelation(j));
    }
    return file.CloseChunk();
}

int CActorGroup::ReadAIGroups(UChunkFile& file, World& scene)
{
    if (!file.OpenChunk(AI_GROUPS_CHUNK, AI_GROUPS_ID, COT_One)) return 0;
    Staged staged;
    const bool ok = ReadRecord(file, staged);
    // Closed before the result is looked at, so both outcomes leave the chunk closed.
    file.CloseChunk();
    if (!ok) {
        LOG("AI groups of %s are damaged; the scene keeps its groups", file.GetFilename());
        return -1;
    }
    scene.ClearActorGroups();
    scene.AddDefaultGroups();
    for (std::unique_ptr<CActorGroup>& g : staged) {
        // Must run before the Add, or the new group would match its own name. Of two stored groups
        // with one name, the later stays.
        DeleteGroupNamed(scene.actor_groups, g->GetName());
        scene.actor_groups.Add(g.release());
    }
    return 1;
}

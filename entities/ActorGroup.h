#pragma once
// AI groups: every actor of a level belongs to one, and each group has an attitude towards every group of
// the scene's list (itself included). A CActorGroup is one row of that square table; the scene keeps the rows
// in `World::actor_groups`, and the project and the compiled map store the table in the chunk "AIGroups":
//
//   count        4 bytes   signed 32-bit n
//   per group g, in list order:
//     name       one array of the name's length, no terminating NUL
//     relations  n arrays of 8 bytes: type (32-bit), turn_to_enemy (1 byte), 3 zero bytes of padding
//
// A stored table is outside input: it is read whole into fresh groups first, every array checked for its
// exact length and every type for its range, and the scene changes only when all of it was good.

#include "foundation/SimpleList.h"

#include <cstdint>

class UChunkFile;
class World;

enum EActorGroupType : int32_t { AGT_Neutral = 0, AGT_Enemy = 1, AGT_Ally = 2 };

// The display names of the types, indexed by type.
extern const char* const type_to_string[3];

struct SGroupRelation {
    EActorGroupType type = AGT_Neutral;
    unsigned char turn_to_enemy = 0;
};

class CActorGroup {
public:
    // No name, no relations.
    CActorGroup();
    // Frees the name and every relation record.
    virtual ~CActorGroup();
    CActorGroup(const CActorGroup&) = delete;
    CActorGroup& operator=(const CActorGroup&) = delete;

    // Stores a copy (null clears the name).
    void SetName(const char* name);
    // Null while the group has no name.
    const char* GetName() const { return name; }

    // Every accessor taking a relation index j first grows the list to j + 1 entries with neutral records;
    // a negative j means entry 0.
    SGroupRelation* GetRelation(int j);
    EActorGroupType GetType(int j);
    void SetType(int j, EActorGroupType type);
    unsigned char GetTurnToEnemy(int j);
    void SetTurnToEnemy(int j, unsigned char flag);
    // "Neutral", "Enemy" or "Ally"; "" for a type outside the three (only a cast can make one).
    const char* GetTypeString(int j);
    // Sets the type whose display name equals text ignoring case; any other text (or null) leaves the type
    // as it was. The list grows either way.
    void SetTypeString(int j, const char* text);
    void CheckGroupRelation(int j);
    // Appends r; the group owns it from now on (null is ignored).
    void AddRelation(SGroupRelation* r);
    // Removes entry j (0 <= j < count), moving the later ones down; any other index does nothing.
    void RemoveRelation(int j);
    int GetRelationCount() const { return relations.GetCount(); }

    // Writes the chunk "AIGroups" (id 0xFFFFFFFF) of groups into file, growing every group's relation list to
    // the group count on the way. False when the chunk could not be written.
    static bool WriteAIGroups(UChunkFile& file, SimpleList<CActorGroup*>& groups);
    // Reads the chunk "AIGroups" into the scene: its groups are reset to "Player" and "Bots", then every
    // stored group replaces a scene group of the same name (ignoring case) and is appended. 1 when read, 0
    // when the file holds no such chunk, -1 (logged) when the record is damaged; the scene's groups change
    // only for 1.
    static int ReadAIGroups(UChunkFile& file, World& scene);

    char* name = nullptr;
    SimpleList<SGroupRelation*> relations;
};

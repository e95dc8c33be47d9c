#pragma once
// BaseObject: the base of every world object that others refer to (brushes, entities). It gives the object
// a 32-bit id that survives saving and loading, keeps the process-wide table from id to live object, and
// holds the ids this object is linked to and the key entities of its movie path and camera target path.
// Links, path keys, undo records and files store ids and resolve them through GetObjectFromID.
//
// Id rules: 0xFFFFFFFF (BH_NONE) means no id; only ids below 0x80000000 are entered in the table.
// Ids from 0x80000000 up, 0xFFFFFFFE included (the detached copies of path keys), and the "no id" value are
// never entered, so GetObjectFromID(0xFFFFFFFF) is always null. An object leaves the table only when the
// entry under its id points at the object itself: destroying or renumbering a stale duplicate never
// unregisters the live object that holds the same id.

#include "foundation/HashTable.h"
#include "foundation/SimpleList.h"
#include "platform/Types.h"

class Brush;
class Entity;
class UChunkFile;

class BaseObject {
public:
    // No id, not in the table, kind 0, empty lists.
    BaseObject() = default;
    // Copies class id, kind and the three lists; the copy has no id and is not in the table.
    BaseObject(const BaseObject& src);
    // Assigning would hand out a second holder of the same id; subclasses copy their data themselves.
    BaseObject& operator=(const BaseObject&) = delete;
    // Leaves the table (when the entry under its id is this object).
    virtual ~BaseObject();

    // The object as a Brush or an Entity, or null (each subclass returns itself).
    virtual Brush* GetBrush() { return nullptr; }
    virtual Entity* GetEntity() { return nullptr; }
    // Makes this a copy of src in place: class id, kind, lists, and src's id unless it is "no id". This
    // object leaves the table under its old id; the caller registers it under the new one if it is to be
    // found (SetObjectID). Subclasses then copy their own data.
    virtual void InitFromCopy(const BaseObject& src);
    // A new copy (as GetCopy) registered under id. The caller owns it.
    virtual BaseObject* CreateFromCopy(uint32_t id);
    // A new detached copy: same contents, no id, not in the table. The caller owns it.
    virtual BaseObject* GetCopy();

    // Moves the object to id: out of the table under the old id, into it under the new one when the new
    // id may be entered (replacing whatever object was stored under it).
    void SetObjectID(uint32_t id);
    uint32_t GetObjectID() const { return object_id; }
    // Gives the object the next id no live object holds and registers it.
    void GenerateNewObjectID();
    // The object stored under id, or null.
    static BaseObject* GetObjectFromID(uint32_t id);
    // The next free id by the same search, advancing the counter, registering nothing.
    static uint32_t FindFreeObjectID();
    // Sets the counter the next search starts after (the reindex command sets 0).
    static void SetLastObjectID(uint32_t id) { last_object_id = id; }
    static uint32_t GetLastObjectID() { return last_object_id; }

    uint32_t GetClassID() const { return class_id; }
    void SetClassID(uint32_t id) { class_id = id; }
    // The kind: 1 brush, 2 entity, 0 a plain BaseObject.
    uint32_t GetGroupID() const { return group_id; }
    void SetGroupID(uint32_t id) { group_id = id; }

    // Appends id unless it is already linked: true when added, false when it was there.
    bool AddLinkedObjectID(uint32_t id);
    // Removes the first occurrence: true when found.
    bool RemoveLinkedObjectID(uint32_t id);
    bool HasLinkedObjectID(uint32_t id) const { return linked_objects.GetIndex(id) >= 0; }
    int GetLinkedObjectsCount() const { return linked_objects.GetCount(); }
    // The id at index (the first one for a bad index; 0xFFFFFFFF when there are no links).
    uint32_t GetLinkedObjectID(int index) const;
    void SetLinkedObjectID(int index, uint32_t id) { linked_objects.Set(index, id); }
    void RemoveLinkedObjectIDAtIndex(int index) { linked_objects.Remove(index); }
    void RemoveAllLinkedObjectsID() { linked_objects.Reset(); }

    // The ids of the movie path's key entities and of the camera target path's, in path order, for the
    // scene and the movie code to edit in place.
    SimpleList<uint32_t>* GetPath() { return &path; }
    SimpleList<uint32_t>* GetTargetPath() { return &target_path; }

    // ----- movie paths (BaseObject_Path.cpp) ---------------------------------------------------------
    // Writes the "Path" chunk (id 0xFFFFFFFF) of this object into a chunk file being written: the object
    // id, the path keys and the target keys. Ids that name no live entity are left out. 0 on success and
    // when both lists are empty (nothing written); -1 when the chunk cannot be created or written.
    int SavePath(UChunkFile* chunk);
    // Reads the rest of an opened "Path" chunk whose object id the caller has read, and rebuilds both lists
    // from new key entities copied from `obj_temp` (path keys) and `tgt_temp` (target keys), added to the
    // scene unselected. The whole chunk is checked first (every array's length, the key counts against
    // the arrays present and the scene's room); a damaged chunk returns -1 (logged) and changes neither
    // the lists nor the scene. 0 on success. `version` is not used.
    int LoadPath(UChunkFile* chunk, Entity* obj_temp, Entity* tgt_temp, uint32_t version);
    // The duration of the path (target 0) or target path (target not 0) from the live key entities; keys
    // that no longer exist are passed over.
    float ComputePathTime(unsigned char target);
    // The duration of the path stored in an opened "Path" chunk whose object id has been read, creating no
    // entities; 0 for a damaged chunk (logged). `version` is not used.
    float ComputeMovieTime(UChunkFile* chunk, uint32_t version);

    // True for the ids the table may hold: below 0x80000000 (the generator starts at 1).
    static constexpr bool IsRegistrableID(uint32_t id) { return id < 0x80000000u; }

    // The id table. Constant-initialised, so it exists before any static object could register; it frees
    // its nodes at exit and never the objects.
    static constinit UHashTable<8192, BaseObject*> objects;

protected:
    uint32_t class_id = 0;
    uint32_t group_id = 0;
    SimpleList<uint32_t> linked_objects;
    SimpleList<uint32_t> path;
    SimpleList<uint32_t> target_path;

private:
    // Drops the table entry under the current id when it is this object.
    void Unregister();
    static uint32_t NextFreeID();

    uint32_t object_id = BH_NONE;

    static uint32_t last_object_id;
};

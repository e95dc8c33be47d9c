#pragma once
// The path clipboard of the main frame and the two path operations its commands share: copying a path's
// keys onto an object and aligning the timing of a path with its target path. The commands themselves
// (copy, paste, align, reindex, the movie files, decals from a project, select by id, colour) are
// CMainFrame members in MainFrame_ObjectCommands.cpp, reached through ObjectCommandEntries().
//
// Qt-free.

#include "foundation/SimpleList.h"

#include <cstdint>
#include <utility>
#include <vector>

class CMainFrame;
class Entity;
struct CommandState;

// Detached copies of key entities (object id 0xFFFFFFFE, not in the scene), owned: deleted with the list.
class EntityCopies : public SimpleList<Entity*> {
public:
    EntityCopies() = default;
    ~EntityCopies();
    EntityCopies(const EntityCopies&) = delete;
    EntityCopies& operator=(const EntityCopies&) = delete;
    // Deletes every copy and empties the list.
    void Clear();
};

// Deletes the keys `path` names from the scene and gives `path` a new key, entered into the scene, for every
// entity of `source` in order, each owned by `owner_id`. The last key made ends up the only selected
// entity.
void CopyPath(uint32_t owner_id, SimpleList<uint32_t>& path, SimpleList<Entity*>& source);

// Changes the "speed" of the selected keys of the object path P or the target path T so that the object
// reaches each selected key of P when the target reaches the key of T with the same place in its list.
// Paths of fewer than two live keys are left alone; keys that no longer exist are passed over.
void AlignPaths(SimpleList<uint32_t>* path, SimpleList<uint32_t>* target_path);

// The table of the main frame's commands built here: id, operation and update rule (null: enabled).
struct ObjectCommandEntry {
    void (*run)(CMainFrame&);
    CommandState (*update)();
};
const std::vector<std::pair<uint32_t, ObjectCommandEntry>>& ObjectCommandEntries();

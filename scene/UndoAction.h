#pragma once
// The undoable actions of the scene: each records what one user operation did, naming objects by object id
// (or shared vertices by list index), never by array position. CUndoBuffer keeps them; undoing an action
// makes the reversing action for the other buffer.
//
// Move and rotate actions record the ids of the objects they moved and, for a rotation, its pivot, so undo
// turns exactly those objects back whatever is selected by then (clone, select all, invert, hiding, prefab
// placement and terrain generation change the selection without recording).

#include "foundation/SimpleList.h"
#include "foundation/SpecialMath.h"

#include <cstdint>

class BaseObject;
class CInterface;

class CUndoAction {
public:
    enum EType : uint32_t {
        UA_NONE = 0,
        UA_DELETE = 1,
        UA_MOVE = 2,
        UA_ROTATE = 3,
        UA_CREATE = 4,
        UA_SELECT = 5,
        UA_DESELECT = 6,
    };

    CUndoAction() = default;
    CUndoAction(const CUndoAction&) = delete;
    CUndoAction& operator=(const CUndoAction&) = delete;
    virtual ~CUndoAction();

    // Builds `desc`.
    virtual void GenerateDescription() = 0;
    // Drops the recorded objects.
    virtual void Empty() {}
    // True when undoing would change nothing (never for move and rotate).
    virtual bool IsEmpty() = 0;
    // The description text ("Move objects.", ...); owned by the action.
    const char* GetActionDescription();
    // Reverses the action on the scene `world`.
    virtual void Undo(CInterface* iface) = 0;
    // Fills `redo`, the reversing action made by CUndoBuffer::UndoLastAction.
    virtual void CreateRedo(CUndoAction* redo) = 0;
    // Records one object (its id, or a copy for a delete action).
    virtual void AddObject(BaseObject* object) = 0;
    // Records one object id (or one shared-vertex index).
    virtual void AddID(uint32_t id) = 0;

    EType GetType() const { return type; }

protected:
    void SetDescription(const char* text);

    EType type = UA_NONE;
    char* desc = nullptr;
};

// An action holding a list of ids (moves and rotations too: the objects they moved).
class CUndoActionCommon : public CUndoAction {
public:
    void Empty() override { objects.Reset(); }
    bool IsEmpty() override { return objects.GetCount() == 0; }
    void CreateRedo(CUndoAction* redo) override;
    void AddObject(BaseObject* object) override;
    void AddID(uint32_t id) override { objects.Add(id); }

    int GetCount() const { return objects.GetCount(); }
    uint32_t GetID(int i) const { return objects.Get(i); }

    SimpleList<uint32_t> objects;
};

class CUndoActionCreate : public CUndoActionCommon {
public:
    CUndoActionCreate() { type = UA_CREATE; }
    void GenerateDescription() override;
    // Clears the selection and removes every recorded object that still exists.
    void Undo(CInterface* iface) override;
};

class CUndoActionSelect : public CUndoActionCommon {
public:
    explicit CUndoActionSelect(unsigned char is_vertex = 0) : vertex(is_vertex) { type = UA_SELECT; }
    void GenerateDescription() override;
    // Takes the recorded objects (or shared vertices) out of the selection.
    void Undo(CInterface* iface) override;
    unsigned char vertex;
};

class CUndoActionDeselect : public CUndoActionCommon {
public:
    explicit CUndoActionDeselect(unsigned char is_vertex = 0) : vertex(is_vertex) { type = UA_DESELECT; }
    void GenerateDescription() override;
    // Puts the recorded objects (or shared vertices) back into the selection.
    void Undo(CInterface* iface) override;
    unsigned char vertex;
};

class CUndoActionDelete : public CUndoAction {
public:
    struct SDeleteList {
        BaseObject* object;  // detached copy, owned
        uint32_t id;
    };
    CUndoActionDelete() { type = UA_DELETE; }
    ~CUndoActionDelete() override;
    void GenerateDescription() override;
    void Empty() override;
    bool IsEmpty() override { return objects.GetCount() == 0; }
    // Clears the selection and re-creates every stored object under its id at the end of its array,
    // selected. Group memberships are not restored.
    void Undo(CInterface* iface) override;
    // Fills a create action with the ids of the objects re-created.
    void CreateRedo(CUndoAction* redo) override;
    // Stores a copy and the id; AddID copies the live object of that id (nothing when none).
    void AddObject(BaseObject* object) override;
    void AddID(uint32_t id) override;
    int GetCount() const { return objects.GetCount(); }

private:
    SimpleList<SDeleteList*> objects;
};

class CUndoActionMove : public CUndoActionCommon {
public:
    // `undo_delta` is the displacement that undoes the move.
    explicit CUndoActionMove(const _D3DVECTOR& undo_delta, unsigned char is_vertex = 0)
        : delta(undo_delta), vertex(is_vertex)
    {
        type = UA_MOVE;
    }
    void GenerateDescription() override;
    bool IsEmpty() override { return false; }
    // Moves the recorded objects by delta (the selected shared vertices with the vertex flag). The moved
    // ids go on to the reversing action.
    void Undo(CInterface* iface) override;

    _D3DVECTOR delta;
    unsigned char vertex;
};

class CUndoActionRotate : public CUndoActionCommon {
public:
    // `undo_angle` (radians) undoes the rotation about the axis of `view` through `rotation_pivot`.
    CUndoActionRotate(float undo_angle, int rotation_view, const _D3DVECTOR& rotation_pivot)
        : angle(undo_angle), view(rotation_view), pivot(rotation_pivot)
    {
        type = UA_ROTATE;
    }
    void GenerateDescription() override;
    bool IsEmpty() override { return false; }
    // Turns the recorded objects by angle about the recorded pivot.
    void Undo(CInterface* iface) override;

    float angle;
    int view;
    _D3DVECTOR pivot;
};

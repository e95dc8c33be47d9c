#pragma once
// CUndoBuffer: one bounded list of undoable actions, newest last. The scene keeps two (undo and redo);
// undoing from one pushes the reversing action onto the other. The buffer owns its actions.

#include "foundation/SimpleList.h"

class CInterface;
class CUndoAction;

class CUndoBuffer {
public:
    CUndoBuffer() = default;
    CUndoBuffer(const CUndoBuffer&) = delete;
    CUndoBuffer& operator=(const CUndoBuffer&) = delete;
    virtual ~CUndoBuffer();

    // Appends `action` (taken over), first deleting the oldest actions while the buffer holds more than the
    // bound allows: at most UndoLimit(iface) + 1 actions stay. With a bound of 0 (no undo) the action is
    // deleted at once and the buffer stays empty.
    void AddAction(CInterface* iface, CUndoAction* action);
    // Undoes the newest action and pushes its reversing action onto `other` (trimmed like AddAction).
    // False, and nothing changed, when the buffer is empty.
    bool UndoLastAction(CInterface* iface, CUndoBuffer* other);
    // Deletes every action.
    void Empty();
    // Removes the newest action and hands it to the caller (null when empty).
    CUndoAction* RemoveLastAction();
    int GetActionCount() const { return buffer.GetCount(); }
    // Description of action i (0 oldest); null outside the buffer.
    const char* GetActionDescription(int i);
    CUndoAction* GetAction(int i) { return i >= 0 && i < buffer.GetCount() ? buffer.Get(i) : nullptr; }

    // The controller's undo_states held to 0..100 (a value from the settings may be anything); 20 without a
    // controller.
    static int UndoLimit(const CInterface* iface);

private:
    void Push(CInterface* iface, CUndoAction* action);

    SimpleList<CUndoAction*> buffer;
};

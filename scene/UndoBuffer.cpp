/*
 * Keeps undoable actions in a list it owns and turns each undo into a new action for the opposite
 * direction. UndoLastAction takes the newest action, applies it to the scene and hands its reverse
 * to the other buffer; redo is the same call with the buffers exchanged. When the reverse is
 * filled depends on the action, because objects can be recorded only while they exist.
 */
#include "scene/UndoBuffer.h"

#include "scene/UndoAction.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <algorithm>

namespace {

constexpr int DEFAULT_UNDO_STATES = 20;
constexpr int MAX_UNDO_STATES = 100;

}  // namespace

CUndoBuffer::~CUndoBuffer()
{
    Empty();
}

int CUndoBuffer::UndoLimit(const CInterface* iface)
{
    // A setting of 250 gives 100, and -5 gives 0, which turns recording off.
    return std::clamp(iface ? iface->undo_states : DEFAULT_UNDO_STATES, 0, MAX_UNDO_STATES);
}

void CUndoBuffer::Push(CInterface* iface, CUndoAction* action)
{
    const int limit = UndoLimit(iface);
    if (limit == 0) {
        delete action;
        return;
    }
    // The limit is read at each push, so a lowered setting takes effect here: with 20, a list of
    // 23 is cut to 20 and the new action makes 21.
    while (buffer.GetCount() > limit) {
        delete buffer.Get(0);
        buffer.Remove(0);
    }
    buffer.Add(action);
}

void CUndoBuffer::AddAction(CInterface* iface, CUndoAction* action)
{
    if (action) Push(iface, action);
}

void CUndoBuffer::Empty()
{
    for (int i = 0; i < buffer.GetCount(); i++) delete buffer.Get(i);
    buffer.Reset();
}

CUndoAction* CUndoBuffer::RemoveLastAction()
{
    if (buffer.GetCount() == 0) return nullptr;
    CUndoAction* last = buffer.Get(buffer.GetCount() - 1);
    buffer.Remove(buffer.GetCount() - 1);
    return last;
}

const char* CUndoBuffer::GetActionDescription(int i)
{
    CUndoAction* action = GetAction(i);
    return action ? action->GetActionDescription() : nullptr;
}

namespace {

// The reversing action of `a`, before `a` is undone (null for a delete, made after).
CUndoAction* MakeReverse(CUndoAction* a)
{
    switch (a->GetType()) {
        case CUndoAction::UA_MOVE: {
            auto* move = static_cast<CUndoActionMove*>(a);
            return new CUndoActionMove(-move->delta, move->vertex);
        }
        case CUndoAction::UA_ROTATE: {
            auto* rotate = static_cast<CUndoActionRotate*>(a);
            return new CUndoActionRotate(-rotate->angle, rotate->view, rotate->pivot);
        }
        case CUndoAction::UA_CREATE:
            return new CUndoActionDelete;
        case CUndoAction::UA_SELECT:
            return new CUndoActionDeselect(static_cast<CUndoActionSelect*>(a)->vertex);
        case CUndoAction::UA_DESELECT:
            return new CUndoActionSelect(static_cast<CUndoActionDeselect*>(a)->vertex);
        default:
            return nullptr;
    }
}

}  // namespace

bool CUndoBuffer::UndoLastAction(CInterface* iface, CUndoBuffer* other)
{
    CUndoAction* a = RemoveLastAction();
    if (a == nullptr) return false;
    CUndoAction* reverse = MakeReverse(a);
    // Before the undo, because undoing a creation removes the objects that the reversing delete
    // action has to copy.
    if (reverse) a->CreateRedo(reverse);
    a->Undo(iface);
    // After the undo, because the deleted objects have to exist again before their ids can be
    // listed.
    if (a->GetType() == CUndoAction::UA_DELETE) {
        reverse = new CUndoActionCreate;
        a->CreateRedo(reverse);
    }
    delete a;
    if (reverse && other)
        other->Push(iface, reverse);
    else
        delete reverse;
    if (iface && world) world->ComputeSelectionBox(iface->selection_box);
    return true;
}

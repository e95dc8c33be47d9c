// World: recording undo actions, undo and redo.
#include "scene/World.h"

#include "entities/Entity.h"
#include "scene/UndoAction.h"
#include "shell/Interface.h"

// Takes over the action: an empty one is deleted here and any other goes to undo_buffer, so the
// caller must not delete it. An empty action still refreshes the interface; a null one returns
// before that.
void World::AddUndoAction(CUndoAction* action)
{
    if (action == nullptr) return;
    if (action->IsEmpty()) {
        delete action;
    } else {
        undo_buffer.AddAction(theInterface, action);
        // A new edit follows from the current state, so actions undone earlier can no longer be
        // redone on top of it.
        redo_buffer.Empty();
    }
    if (theInterface) theInterface->UpdateUndoBuffer();
}

void World::AddSelectionToUndo(CUndoAction* action)
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) action->AddObject(brush[brush_selection.GetItem(i)]);
    for (int i = 0; i < entity_selection.GetItemCount(); i++) action->AddObject(entity[entity_selection.GetItem(i)]);
}

bool World::Undo()
{
    const bool done = undo_buffer.UndoLastAction(theInterface, &redo_buffer);
    if (done && theInterface) theInterface->UpdateUndoBuffer();
    return done;
}

bool World::Redo()
{
    // Redo is Undo with the two buffers swapped.
    const bool done = redo_buffer.UndoLastAction(theInterface, &undo_buffer);
    if (done && theInterface) theInterface->UpdateUndoBuffer();
    return done;
}

void World::CreateUndoLevel(uint32_t operation)
{
    auto drop = [](UNDO& level) {
        delete level.brush_list;
        if (level.operation != 1 && level.brush) {
            for (int k = 0; k < level.brush_count; k++) delete level.brush[k];
            delete[] level.brush;
        }
        level = UNDO{};
    };
    (void)operation;
    // With act_undo_level 2 and undo_level_count 5, levels 3 and 4 are dropped and the count
    // becomes 3.
    for (int l = act_undo_level + 1; l < undo_level_count; l++) drop(undo[l]);
    undo_level_count = act_undo_level + 1;
    if (undo_level_count + 1 == MAX_UNDO_LEVELS) {
        drop(undo[0]);
        for (int l = 1; l < MAX_UNDO_LEVELS; l++) undo[l - 1] = undo[l];
        // After the shift the last two slots hold the same pointers; resetting the last one leaves
        // a single owner.
        undo[MAX_UNDO_LEVELS - 1] = UNDO{};
    }
}

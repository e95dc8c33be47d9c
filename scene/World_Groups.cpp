// World: groups of brushes and entities, by array index.
#include "scene/World.h"

#include "platform/DialogHost.h"

namespace {

// The number of groups one brush or entity may belong to after OptimizeGroups.
constexpr int MAX_MEMBERSHIPS = 3;

// Removes every value of `half` that is not below `count`, keeping the order of the rest.
void DropOutOfRange(Selection& half, int count)
{
    // Runs from the end because a removal shifts the later items down; going forwards would skip
    // the item after each removed one.
    for (int k = half.GetItemCount() - 1; k >= 0; k--)
        if (half.GetItem(k) < 0 || half.GetItem(k) >= count) half.RemoveIndex(k);
}

}  // namespace

// On success the group array takes over both lists, and DeleteGroupSlot deletes them later. On
// false they remain the caller's.
bool World::AddGroup(Selection* brushes, Selection* entities)
{
    if (brushes == nullptr || entities == nullptr || group_count >= MAX_GROUPS) return false;
    group[group_count][0] = brushes;
    group[group_count][1] = entities;
    group_count++;
    return true;
}

void World::CreateGroup()
{
    if (brush_selection.GetItemCount() + entity_selection.GetItemCount() < 2) return;
    // Room is checked before the two lists are allocated, since a full array would make AddGroup
    // refuse them and nobody would own them.
    if (!HasRoom(0, 0, 1)) return;
    AddGroup(new Selection(brush_selection), new Selection(entity_selection));
}

// Leaves a hole of two null pointers. CompactGroups must run before anything else walks the
// groups, because the other loops dereference both halves.
void World::DeleteGroupSlot(int g)
{
    delete group[g][0];
    delete group[g][1];
    group[g][0] = group[g][1] = nullptr;
}

void World::DestroyGroup()
{
    for (int i = 0; i < group_selection.GetItemCount(); i++) {
        const int g = group_selection.GetItem(i);
        // Slots are only emptied in this loop; closing the gaps here would shift the indices still
        // waiting in group_selection.
        if (g >= 0 && g < group_count) DeleteGroupSlot(g);
    }
    CompactGroups();
    group_selection.ClearList();
}

// Moves the remaining groups down in order. With slot 1 of three emptied, group 2 becomes group 1
// and the count 2, so indices kept from before may no longer fit.
void World::CompactGroups()
{
    int to = 0;
    for (int g = 0; g < group_count; g++) {
        if (group[g][0] == nullptr && group[g][1] == nullptr) continue;
        group[to][0] = group[g][0];
        group[to][1] = group[g][1];
        to++;
    }
    // The vacated slots still hold pointers that have moved down; nulling them leaves each list
    // with a single slot as its owner.
    for (int g = to; g < group_count; g++) group[g][0] = group[g][1] = nullptr;
    group_count = to;
}

// Searches from the highest index, so of several groups the one added last wins. A brush index is
// tried before an entity index, and -1 means "not asked" as an argument and "no group" as the
// result.
int World::CheckGroups(int brsh_indx, int ent_indx) const
{
    if (brsh_indx != -1)
        for (int g = group_count - 1; g >= 0; g--)
            if (group[g][0]->TestItem(brsh_indx) >= 0) return g;
    if (ent_indx != -1)
        for (int g = group_count - 1; g >= 0; g--)
            if (group[g][1]->TestItem(ent_indx) >= 0) return g;
    return -1;
}

void World::CorrectGroup(int group_id)
{
    if (group_id < 0 || group_id >= group_count) return;
    DropOutOfRange(*group[group_id][0], brush_count);
    DropOutOfRange(*group[group_id][1], entity_count);
}

// Tidies all groups: drops indices out of range, limits memberships, then removes groups left
// empty.
void World::OptimizeGroups()
{
    for (int g = 0; g < group_count; g++) CorrectGroup(g);
    for (int half = 0; half < 2; half++) {
        const int count = half == 0 ? brush_count : entity_count;
        for (int v = 0; v < count; v++) {
            int seen = 0;
            // Counting from the highest index keeps the newest memberships: an entity in groups 0,
            // 2, 5 and 7 stays in 7, 5 and 2 and leaves 0.
            for (int g = group_count - 1; g >= 0; g--) {
                if (group[g][half]->TestItem(v) < 0) continue;
                if (seen >= MAX_MEMBERSHIPS)
                    group[g][half]->RemoveItem(v);
                else
                    seen++;
            }
        }
    }
    for (int g = 0; g < group_count; g++)
        if (group[g][0]->GetItemCount() == 0 && group[g][1]->GetItemCount() == 0) DeleteGroupSlot(g);
    CompactGroups();
    // Compacting may have renumbered the groups, so the selected indices no longer mean anything.
    group_selection.ClearList();
}

// One selected member, brush or entity, is enough to list the group; each group appears once, in
// ascending order.
void World::CollectSelectedGroups(std::vector<int>& groups) const
{
    groups.clear();
    for (int g = 0; g < group_count; g++) {
        bool hit = false;
        for (int k = 0; k < group[g][0]->GetItemCount() && !hit; k++)
            hit = brush_selection.TestItem(group[g][0]->GetItem(k)) >= 0;
        for (int k = 0; k < group[g][1]->GetItemCount() && !hit; k++)
            hit = entity_selection.TestItem(group[g][1]->GetItem(k)) >= 0;
        if (hit) groups.push_back(g);
    }
}

// Gives cloned objects groups like those of their originals. It expects the selection to hold the
// originals still, and the clones to stand from the old counts onwards in selection order.
void World::MakeGroupsCopy(int old_brush_count, int old_entity_count)
{
    std::vector<int> groups;
    CollectSelectedGroups(groups);
    if (group_count + int(groups.size()) > MAX_GROUPS) {
        OptimizeGroups();
        // The list is built anew because OptimizeGroups may have removed or renumbered groups.
        CollectSelectedGroups(groups);
        if (group_count + int(groups.size()) > MAX_GROUPS) {
            ShowMessageBox("Group limit exceeded. No groups will be cloned.", "Warning", MB_OK);
            return;
        }
    }
    for (int g : groups) {
        Selection* brushes = new Selection;
        Selection* entities = new Selection;
        for (int k = 0; k < group[g][0]->GetItemCount(); k++) {
            // The place in the selection gives the clone's index: with 10 old brushes and brushes
            // 4 and 7 selected, member 7 is at place 1 and its clone is brush 11. Members that are
            // not selected have no clone and are left out.
            const int p = brush_selection.TestItem(group[g][0]->GetItem(k));
            if (p >= 0) brushes->AddItem(old_brush_count + p);
        }
        for (int k = 0; k < group[g][1]->GetItemCount(); k++) {
            const int p = entity_selection.TestItem(group[g][1]->GetItem(k));
            if (p >= 0) entities->AddItem(old_entity_count + p);
        }
        // Appending does not move existing groups, so the indices in `groups` stay valid through
        // the loop.
        AddGroup(brushes, entities);
    }
}

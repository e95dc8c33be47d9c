/*
 * Checks how a scene keeps its objects, ids, groups and selections consistent through deletions
 * and at its capacity limits. Groups and selections refer to objects by array index, so a deletion
 * has to renumber them, while links and path parents refer by id and are checked through lookups.
 * A group left with fewer than two members is dropped. Operations that would exceed a limit must
 * leave the scene as it was and show one warning, which the tests read from the recorded dialogs.
 */
#include "scene/World.h"

#include "SceneTestSetup.h"
#include "entities/ActorGroup.h"
#include "scene/UndoAction.h"

#include <string>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A new scene is not empty throughout: it already has two actor groups, one material and one
// texture.
TEST_F(SceneTest, NewSceneStartsEmptyWithDefaults)
{
    EXPECT_EQ(scene->GetBrushCount(), 0);
    EXPECT_EQ(scene->GetEntityCount(), 0);
    EXPECT_EQ(scene->GetGroupCount(), 0);
    ASSERT_EQ(scene->GetActorGroups()->GetCount(), 2);
    EXPECT_STREQ(scene->GetActorGroups()->Get(0)->GetName(), "Player");
    EXPECT_STREQ(scene->GetActorGroups()->Get(1)->GetName(), "Bots");
    EXPECT_EQ(scene->GetMaterialCount(), 1);
    EXPECT_EQ(scene->GetTextureCount(), 1);
    EXPECT_STREQ(scene->GetMapFile(), "Default");
    EXPECT_STREQ(scene->GetMapName(), "No Name");
    EXPECT_EQ(scene->GetCurveDetail(), 2);
    EXPECT_EQ(scene->GetRenderMode(), 1);
    // An index of -1 and an id of BH_NONE both stand for nothing selected.
    EXPECT_EQ(scene->selected_surface_brush, -1);
    EXPECT_EQ(scene->first_selected_id, BH_NONE);
    EXPECT_EQ(scene->act_undo_level, -1);
}

TEST_F(SceneTest, IdsAreGeneratedOnlyWhereUnsetAndDuplicatesRenumbered)
{
    Brush* a = AddBox(0);
    // Added directly and not through AddBox, so that GenerateIDs meets a brush without an id
    // beside one that has its own.
    Brush* b = new Brush;
    scene->AddBrush(b);
    const uint32_t a_id = a->GetObjectID();
    scene->GenerateIDs();
    EXPECT_EQ(a->GetObjectID(), a_id);
    EXPECT_NE(b->GetObjectID(), BH_NONE);
    EXPECT_EQ(scene->GetBrushFromID(b->GetObjectID()), b);
    // False means that no id had to be changed.
    EXPECT_FALSE(scene->ValidateIDs());
    EXPECT_EQ(a->GetObjectID(), a_id);

    // Two objects under one id: the one the table does not name gets a new id.
    Entity* e = AddEntity({0, 0, 0});
    const uint32_t e_id = e->GetObjectID();
    b->SetObjectID(a_id);  // the table now names b under a's id
    // The table names b under the shared id, so a is the one renumbered; the entity's id is unique
    // and stays.
    EXPECT_TRUE(scene->ValidateIDs());
    EXPECT_NE(a->GetObjectID(), b->GetObjectID());
    EXPECT_EQ(scene->GetBrushFromID(a->GetObjectID()), a);
    EXPECT_EQ(scene->GetBrushFromID(b->GetObjectID()), b);
    EXPECT_EQ(e->GetObjectID(), e_id);
    // Kinds are kept apart.
    EXPECT_EQ(scene->GetBrushFromID(e_id), nullptr);
    EXPECT_EQ(scene->GetEntityFromID(a->GetObjectID()), nullptr);
    EXPECT_EQ(scene->GetEntityFromID(e_id), e);
}

// Removes brush 2 of five while groups, both selections, the selected surface and links refer to
// it or to brushes behind it.
TEST_F(SceneTest, DeleteBrushRenumbersGroupsSelectionsAndSurface)
{
    for (int i = 0; i < 5; i++) AddBox(float(i) * 32);
    Brush* b4 = scene->GetBrush(4);
    const uint32_t gone_id = scene->GetBrush(2)->GetObjectID();
    scene->GetBrush(0)->AddLinkedObjectID(gone_id);
    Entity* e = AddEntity({0, 0, 0});
    e->AddLinkedObjectID(gone_id);
    MakeGroup({0, 1, 2});  // keeps 0 and 1
    MakeGroup({2, 3});     // left with one member: goes
    // Mixes brushes and an entity: brushes 3 and 4 become 2 and 3, while entity 0 keeps its index
    // because no entity is deleted.
    MakeGroup({3, 4}, {0});
    Select({1, 3, 4});
    // Group 2 becomes group 1 once the group before it is dropped, and the group selection must
    // follow.
    scene->GetGroupSelection()->AddItem(2);
    scene->selected_surface_brush = 4;
    b4->selected_surface = 0;

    scene->DeleteBrush(2);

    ASSERT_EQ(scene->GetBrushCount(), 4);
    EXPECT_EQ(scene->GetBrush(3), b4);
    EXPECT_EQ(b4->index, 4);  // moved brushes keep their index field
    ASSERT_EQ(scene->GetGroupCount(), 2);
    EXPECT_THAT(GroupHalf(0, 0), ElementsAre(0, 1));
    EXPECT_THAT(GroupHalf(1, 0), ElementsAre(2, 3));
    EXPECT_THAT(GroupHalf(1, 1), ElementsAre(0));
    // The selection 1, 3, 4 turns into 1, 2, 3: only indices above the deleted one go down.
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(1, 2, 3));
    EXPECT_THAT(Values(scene->group_selection), ElementsAre(1));
    EXPECT_EQ(scene->selected_surface_brush, 3);
    EXPECT_FALSE(scene->GetBrush(0)->HasLinkedObjectID(gone_id));
    EXPECT_FALSE(e->HasLinkedObjectID(gone_id));
    // The id must also leave the table shared by the object kinds, or a lookup would return a
    // deleted brush.
    EXPECT_EQ(BaseObject::GetObjectFromID(gone_id), nullptr);
}

TEST_F(SceneTest, DeleteEntityByIdKeepsGroupsAndSelectionValid)
{
    AddBox(0);
    Entity* e0 = AddEntity({0, 0, 0});
    Entity* e1 = AddEntity({1, 0, 0});
    Entity* e2 = AddEntity({2, 0, 0});
    // Losing entity 0 leaves brush 0 and the old entity 2, now at index 1, so this group stays
    // with two members.
    MakeGroup({0}, {0, 2});
    // Left with a single entity, so this group goes.
    MakeGroup({}, {0, 1});
    Select({}, {2, 1});
    EXPECT_TRUE(scene->DeleteEntityByID(e0->GetObjectID()));
    EXPECT_FALSE(scene->DeleteEntityByID(0x12345));
    ASSERT_EQ(scene->GetEntityCount(), 2);
    EXPECT_EQ(scene->GetEntity(0), e1);
    EXPECT_EQ(scene->GetEntity(1), e2);
    ASSERT_EQ(scene->GetGroupCount(), 1);
    EXPECT_THAT(GroupHalf(0, 0), ElementsAre(0));
    EXPECT_THAT(GroupHalf(0, 1), ElementsAre(1));
    // The selection order 2, 1 is kept and becomes 1, 0.
    EXPECT_THAT(Values(scene->entity_selection), ElementsAre(1, 0));
}

TEST_F(SceneTest, DeleteSelectionDropsEmptiedGroupsAndRenumbersTheRest)
{
    for (int i = 0; i < 6; i++) AddBox(float(i) * 32);
    MakeGroup({0, 1});     // wholly deleted
    MakeGroup({2, 3, 4});  // one member deleted: two stay
    // Brush 3 is in this group and the one before, and its deletion leaves only brush 5 here, so
    // this group goes too.
    MakeGroup({5, 3});
    Select({0, 1, 3});
    scene->DeleteSelection();
    ASSERT_EQ(scene->GetBrushCount(), 3);
    ASSERT_EQ(scene->GetGroupCount(), 1);
    // Brushes 2, 4 and 5 move to 0, 1 and 2, so the surviving members 2 and 4 are now 0 and 1.
    EXPECT_THAT(GroupHalf(0, 0), ElementsAre(0, 1));
    EXPECT_THAT(Values(scene->brush_selection), IsEmpty());
    EXPECT_EQ(scene->first_selected_id, BH_NONE);
}

TEST_F(SceneTest, DeletingAPathKeySelectsTheOwnerOfThePath)
{
    Brush* owner = AddBox(0);
    AddBox(64);
    Entity* key = AddEntity({5, 5, 5});
    // The path refers to its owner by id, which is how the owner is found after the key is
    // deleted.
    key->SetPathParent(owner->GetObjectID());
    Entity* stray = AddEntity({6, 6, 6});
    // A parent id without an object must be passed over and not select anything.
    stray->SetPathParent(0x7654321);  // names nothing
    Select({}, {0, 1});
    scene->DeleteSelection();
    EXPECT_EQ(scene->GetEntityCount(), 0);
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(0));
    EXPECT_TRUE(owner->is_selected);
}

TEST_F(SceneTest, DeleteWithASelectedSurfaceRemovesOnlyItsMaterial)
{
    Brush* b = AddBox(0);
    for (TEX_INFO& t : b->surface_texture) t.index = 3;
    Select({0});
    // A selected surface changes what DeleteSelection acts on: the brush stays and only that
    // surface loses its material.
    scene->selected_surface_brush = 0;
    b->selected_surface = 2;
    b->selected_surface_curved = 0;
    scene->DeleteSelection();
    ASSERT_EQ(scene->GetBrushCount(), 1);
    // Surface 2 falls back to texture index 0, and the other surfaces keep the 3 set above.
    for (int s = 0; s < b->surface_count; s++) EXPECT_EQ(b->surface_texture[s].index, s == 2 ? 0 : 3) << s;
}

TEST_F(SceneTest, AppendingPastACapacityIsRefusedWholeWithAWarning)
{
    // One more than half the limit, so a clone of them cannot fit: with a limit of 100 there would
    // be 51 entities, and 102 after cloning.
    for (int i = 0; i < World::MAX_ENTITIES / 2 + 1; i++) AddEntity({float(i), 0, 0});
    // The box alone would fit, so a brush count still at 1 shows that the clone is refused as a
    // whole and not by kind.
    AddBox(0);
    scene->SelectAll();
    const int entities = scene->GetEntityCount();
    scene->Clone();
    EXPECT_EQ(scene->GetEntityCount(), entities);
    EXPECT_EQ(scene->GetBrushCount(), 1);
    EXPECT_EQ(scene->GetEntitySelection()->GetItemCount(), entities);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].caption, "Warning");
    EXPECT_EQ(dialogs.asked[0].text, "Entity limit exceeded. Nothing was changed.");
    EXPECT_EQ(dialogs.asked[0].type, MB_OK | MB_ICONWARNING);
}

TEST_F(SceneTest, AFullGroupTableRefusesANewGroup)
{
    AddBox(0);
    AddBox(32);
    // Groups may share members, so two boxes are enough to fill the table.
    for (int g = 0; g < World::MAX_GROUPS; g++) MakeGroup({0, 1});
    Select({0, 1});
    scene->CreateGroup();
    EXPECT_EQ(scene->GetGroupCount(), World::MAX_GROUPS);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Group limit exceeded. Nothing was changed.");
}

TEST_F(SceneTest, AFullBrushArrayRefusesCreation)
{
    scene->brush_count = World::MAX_BRUSHES;  // counted as full; no slot is read
    _D3DVECTOR box[8];
    Corners({0, 0, 0}, {8, 8, 8}, box);
    _D3DVECTOR pivot = {4, 4, 4};
    _D3DCOLORVALUE color = {1, 1, 1, 1};
    EXPECT_EQ(scene->CreateBrush(BRUSH_BOX, 4, color, box, pivot, 0, nullptr, nullptr, nullptr, 0, 1.0f, nullptr),
              nullptr);
    // No brushes stand behind the raised count, so it has to return to 0 before anything walks the
    // array, such as the scene's own cleanup.
    scene->brush_count = 0;
    // The refusal comes before anything is recorded, so there is no creation to undo.
    EXPECT_EQ(scene->undo_buffer.GetActionCount(), 0);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Brush limit exceeded. Nothing was changed.");
}

}  // namespace

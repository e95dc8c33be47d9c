/*
 * Checks Entity in memory, without record files: its start state, its parameter list, copying and
 * assignment, visibility, and the orientation and range helpers. Parameters and their comments
 * share one index, so adding, replacing and removing must keep the two in step. A copy gets its
 * own texts, and assignment takes over the description but not the placement state. SetPosition
 * and the clip box test work with the global Interface, so those tests create a GlobalState first.
 */
#include "entities/Entity.h"

#include <gtest/gtest.h>

#include "shell/Interface.h"
#include "support/EntityParameters.h"
#include "support/GlobalState.h"

#include <cstring>
#include <memory>
#include <string>

using bh_test::MakeParameter;

TEST(EntityTest, NewEntityHasTheDefaultsOfAPlacedObject)
{
    Entity e;
    EXPECT_STREQ(e.GetVariableName(), "none");
    // Two different markers are in use: a new entity's path parent is 0xFFFFFFFE, while its object
    // id is 0xFFFFFFFF. A comparison with the wrong one would never match.
    EXPECT_EQ(e.GetPathParent(), 0xFFFFFFFEu);
    EXPECT_EQ(e.GetGroupID(), 2u);
    EXPECT_EQ(e.GetParameterCount(), 0);
    EXPECT_EQ(e.GetObjectID(), 0xFFFFFFFFu);
    // Through a BaseObject pointer these two calls tell the kinds apart: an entity returns itself
    // from GetEntity and null from GetBrush.
    EXPECT_EQ(e.GetEntity(), &e);
    EXPECT_EQ(e.GetBrush(), nullptr);
}

TEST(EntityTest, AddingAParameterOfTheSameNameReplacesItInPlace)
{
    Entity e;
    EntityParameter delay = MakeParameter("delay", EPT_FLOAT), speed = MakeParameter("speed", EPT_FLOAT);
    e.AddParameter(delay, "wait");
    e.AddParameter(speed, "fast");
    // Replacing goes by name alone, so the type may change from FLOAT to INT while the index stays
    // 1.
    EntityParameter again = MakeParameter("speed", EPT_INT);
    again.p_int = 7;
    e.AddParameter(again, nullptr);  // a null comment keeps the old one
    ASSERT_EQ(e.GetParameterCount(), 2);
    EXPECT_STREQ(e.GetParameter(0)->name, "delay");
    EXPECT_EQ(e.GetParameter(1)->type, EPT_INT);
    EXPECT_EQ(e.GetParameter(1)->p_int, 7);
    EXPECT_STREQ(e.parameter_comment[1], "fast");
    EntityParameter third = MakeParameter("speed", EPT_FLOAT);
    e.AddParameter(third, "slow");
    EXPECT_STREQ(e.parameter_comment[1], "slow");
    // Names are found byte for byte.
    EXPECT_EQ(e.GetParameterIndex("Speed"), -1);
    EXPECT_EQ(e.GetParameterIndex("speed"), 1);
    // With two parameters the valid indices are 0 and 1. Either side of that range gives null.
    EXPECT_EQ(e.GetParameter(2), nullptr);
    EXPECT_EQ(e.GetParameter(-1), nullptr);
}

TEST(EntityTest, CopyOwnsItsTextsAndKeepsNoIdOrPathParent)
{
    auto src = std::make_unique<Entity>();
    src->SetName("object_point");
    src->SetVariableName("key1");
    EntityParameter trigger = MakeParameter("trigger", EPT_STRING, "door");
    src->AddParameter(trigger, "what it triggers");
    src->SetPathParent(12);
    src->SetObjectID(31);
    {
        // Lives only as long as SetPosition needs it, since that call also stores the position in
        // the controller. Copying and destroying the entity happen after it is gone.
        bh_test::GlobalState globals;
        src->SetPosition({1.0f, 2.0f, 3.0f});
        EXPECT_EQ(globals.Controller().last_entity_position, _D3DVECTOR(1.0f, 2.0f, 3.0f));
    }

    // GetCopy returns a new object that the caller owns.
    std::unique_ptr<BaseObject> copy(src->GetCopy());
    Entity* e = copy->GetEntity();
    src.reset();  // the copy's texts are its own
    EXPECT_EQ(e->GetObjectID(), 0xFFFFFFFFu);
    // Null shows two things: the destroyed source has given up id 31, and the copy did not take it
    // over.
    EXPECT_EQ(BaseObject::GetObjectFromID(31), nullptr);
    EXPECT_EQ(e->GetPathParent(), 0xFFFFFFFEu);
    EXPECT_STREQ(e->GetName(), "object_point");
    EXPECT_STREQ(e->GetVariableName(), "key1");
    EXPECT_STREQ(e->GetParameterStr("trigger")->p_string, "door");
    EXPECT_STREQ(e->parameter_comment[0], "what it triggers");
    EXPECT_EQ(e->GetPosition(), _D3DVECTOR(1.0f, 2.0f, 3.0f));
}

namespace {

void AddFloat(Entity& e, const char* name, float value, const char* comment = nullptr)
{
    // The type of the value picks the parameter type: a float gives a FLOAT here, and the int
    // literals in later tests give an INT.
    EntityParameter par = MakeParameter(name, value);
    e.AddParameter(par, comment);
}

}  // namespace

TEST(EntityTest, ANewEntityHasTheDocumentedStartState)
{
    Entity e;
    EXPECT_STREQ(e.GetVariableName(), "none");
    EXPECT_EQ(e.GetCell(), -1);
    EXPECT_EQ(e.GetPathParent(), 0xFFFFFFFEu);
    EXPECT_TRUE(e.TraceEntity());
    EXPECT_TRUE(e.IsOneCellOnly());
    EXPECT_EQ(e.GetGroupID(), 2u);
    EXPECT_EQ(e.GetParameterCount(), 0);
    EXPECT_EQ(e.GetBitmap(), 0xFFFFFFFFu);
    // Name and type text are null until set, unlike the variable name, which starts as the text
    // "none".
    EXPECT_EQ(e.GetName(), nullptr);
    EXPECT_EQ(e.GetTypeStr(), nullptr);
    EXPECT_EQ(e.GetMesh(), nullptr);
    EXPECT_FALSE(e.IsHidden());
}

TEST(EntityTest, AddingAParameterOfAnExistingNameReplacesItInPlace)
{
    Entity e;
    AddFloat(e, "delay", 1.0f, "wait first");
    AddFloat(e, "speed", 2.0f, "how fast");
    AddFloat(e, "speed", 5.0f, nullptr);
    ASSERT_EQ(e.GetParameterCount(), 2);
    EXPECT_STREQ(e.GetParameter(0)->name, "delay");
    EXPECT_STREQ(e.GetParameter(1)->name, "speed");
    EXPECT_EQ(e.GetParameter(1)->p_float, 5.0f);
    EXPECT_STREQ(e.GetParameterComment(1), "how fast");  // a null comment keeps the old one

    AddFloat(e, "speed", 6.0f, "new help");
    ASSERT_EQ(e.GetParameterCount(), 2);
    EXPECT_EQ(e.GetParameter(1)->p_float, 6.0f);
    EXPECT_STREQ(e.GetParameterCommentStr("speed"), "new help");
    EXPECT_STREQ(e.GetParameterCommentStr("delay"), "wait first");
}

TEST(EntityTest, ParameterLookUpIsExactButOrientationAndRangeIgnoreCase)
{
    Entity e;
    AddFloat(e, "speed", 1.0f);
    AddFloat(e, "Orientation", 10.0f);
    AddFloat(e, "RANGE", 100.0f);
    EXPECT_EQ(e.GetParameterIndex("Speed"), -1);
    EXPECT_EQ(e.GetParameterIndex("speed"), 0);
    EXPECT_EQ(e.GetParameterIndex(nullptr), -1);
    // The exact look-up misses "Orientation", yet AddOrientation finds it by ignoring case: 10 + 5
    // = 15.
    EXPECT_EQ(e.GetParameterStr("orientation"), nullptr);
    EXPECT_TRUE(e.AddOrientation(5));
    EXPECT_EQ(e.GetParameter(1)->p_float, 15.0f);
    EXPECT_TRUE(e.AddRange(-250));
    EXPECT_EQ(e.GetParameter(2)->p_float, -150.0f);  // no bound
}

TEST(EntityTest, OrientationWrapsOnceIntoTheCircle)
{
    struct Case {
        const char* name;
        float start;
        int angle;
        float expected;
    };
    // The sum is corrected by 360 at most once, and only when it is above 360 or below 0. So 350 +
    // 30 = 380 gives 20, 330 + 30 = 360 stays, 350 + 400 = 750 gives 390, and 0 - 400 gives -40.
    // These small whole numbers are exact in a float, so plain equality works.
    const Case CASES[] = {
        {"past 360", 350.0f, 30, 20.0f},
        {"below 0", 10.0f, -30, 340.0f},
        {"exactly 360 stays", 330.0f, 30, 360.0f},
        {"one correction only", 350.0f, 400, 390.0f},
        {"far below stays negative", 0.0f, -400, -40.0f},
        {"inside", 90.0f, 45, 135.0f},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Entity e;
        AddFloat(e, "orientation", c.start);
        ASSERT_TRUE(e.AddOrientation(c.angle));
        EXPECT_EQ(e.GetParameter(0)->p_float, c.expected);
    }
}

TEST(EntityTest, OrientationAndRangeOfAnotherTypeAreNotTouched)
{
    Entity e;
    // The int literal makes this an INT. AddOrientation and AddRange accept only a FLOAT, and
    // return false for another type just as they do for a missing parameter.
    EntityParameter orientation = MakeParameter("orientation", 10);
    e.AddParameter(orientation, nullptr);
    EntityParameter range = MakeParameter("range", 7);
    e.AddParameter(range, nullptr);
    EXPECT_FALSE(e.AddOrientation(30));
    EXPECT_FALSE(e.AddRange(30));
    EXPECT_EQ(e.GetParameter(0)->p_int, 10);
    EXPECT_EQ(e.GetParameter(1)->p_int, 7);
    Entity none;
    EXPECT_FALSE(none.AddOrientation(1));
}

TEST(EntityTest, ACopyOwnsItsTextsAndConstantList)
{
    auto src = std::make_unique<Entity>();
    src->SetName("door");
    src->SetStrType("BASIC_DOOR");
    src->SetDirectory("Doors");
    src->SetMeshFile("entities_meshes\\door.msh");
    src->SetBitmap(12);
    src->SetColor(0xFF00FF00u);
    EntityParameter mode = MakeParameter("mode", EPT_CONSTANT, "fast", {"slow", "fast", "off"});
    src->AddParameter(mode, "how it moves");

    Entity copy(*src);
    src.reset();  // destroying the source must leave the copy whole (ASan checks the texts)
    EXPECT_STREQ(copy.GetName(), "door");
    EXPECT_STREQ(copy.GetTypeStr(), "BASIC_DOOR");
    EXPECT_STREQ(copy.GetDirectory(), "Doors");
    EXPECT_STREQ(copy.GetMeshFile(), "entities_meshes\\door.msh");
    // A text that was never set stays null in the copy instead of becoming an empty string.
    EXPECT_EQ(copy.GetActorFile(), nullptr);
    EXPECT_EQ(copy.GetBitmap(), 12u);  // the template's handle, shared
    EXPECT_EQ(copy.GetColor(), 0xFF00FF00u);
    const EntityParameter* par = copy.GetParameter(0);
    ASSERT_NE(par, nullptr);
    EXPECT_STREQ(par->p_constant, "fast");
    // The list is copied entry by entry along with the value. Sharing it would leave the copy
    // pointing at memory freed with the source.
    ASSERT_EQ(par->constant_count, 3);
    EXPECT_STREQ(par->constant[0], "slow");
    EXPECT_STREQ(par->constant[2], "off");
    EXPECT_STREQ(copy.GetParameterComment(0), "how it moves");
}

TEST(EntityTest, AssignmentLeavesIdentityPlacementStateAndLinksAlone)
{
    // Each value set on temp differs from what e holds, so one carried over by mistake fails a
    // check below.
    Entity temp;
    temp.SetName("lamp");
    temp.Hide(1);
    temp.SetCell(4);
    temp.SetPathParent(77);
    temp.AdvanceTime(30);
    temp.AddLinkedObjectID(5);

    Entity e;
    e.AddLinkedObjectID(9);
    e.SetPathParent(3);
    e = temp;
    EXPECT_STREQ(e.GetName(), "lamp");
    EXPECT_FALSE(e.IsHidden());
    EXPECT_EQ(e.GetCell(), -1);
    // Neither temp's 77 nor the default: assignment keeps the target's path parent, whereas a copy
    // made with GetCopy starts at the default.
    EXPECT_EQ(e.GetPathParent(), 3u);
    EXPECT_EQ(e.current_time, 0u);
    // The link lists are not merged: e still has only its own 9.
    EXPECT_EQ(e.GetLinkedObjectsCount(), 1);
    EXPECT_EQ(e.GetLinkedObjectID(0), 9u);
    EXPECT_EQ(e.GetGroupID(), 2u);
}

TEST(EntityTest, SettingATextFromItsOwnValueKeepsIt)
{
    Entity e;
    e.SetName("camera");
    // The argument points into the very text being replaced, so the setter must copy it before
    // releasing the old one.
    e.SetName(e.GetName());
    EXPECT_STREQ(e.GetName(), "camera");
    e.SetVariableName(e.GetVariableName());
    EXPECT_STREQ(e.GetVariableName(), "none");
}

TEST(EntityTest, TheClipBoxHidesOnlyWhileItIsActive)
{
    bh_test::GlobalState globals;
    Entity e;
    // Only sets a flag on the entity. IsHidden counts it while theInterface->clip_active is set,
    // so turning the clip box on needs no further call on the entity.
    e.HideByClipBox(1);
    EXPECT_FALSE(e.IsHidden());
    theInterface->clip_active = 1;
    EXPECT_TRUE(e.IsHidden());
    e.HideByClipBox(0);
    EXPECT_FALSE(e.IsHidden());
    // A separate flag: the clip box flag was cleared just before, and the entity is hidden all the
    // same.
    e.HideSpecialy(1);
    EXPECT_TRUE(e.IsHidden());
}

TEST(EntityTest, SetPositionTellsTheController)
{
    bh_test::GlobalState globals;
    Entity e;
    e.SetPosition(_D3DVECTOR(1.0f, -2.0f, 3.5f));
    EXPECT_EQ(theInterface->last_entity_position.y, -2.0f);
    EXPECT_EQ(e.GetPosition().z, 3.5f);
}

TEST(EntityTest, RemovingAParameterClosesTheGapWithTheComments)
{
    Entity e;
    AddFloat(e, "a", 1.0f, "first");
    AddFloat(e, "b", 2.0f, "second");
    // The null comment shows whether comments move with their parameters: after the removal it
    // must be at index 1 beside "c".
    AddFloat(e, "c", 3.0f, nullptr);
    e.RemoveParameter(0);
    ASSERT_EQ(e.GetParameterCount(), 2);
    EXPECT_STREQ(e.GetParameter(0)->name, "b");
    EXPECT_STREQ(e.GetParameterComment(0), "second");
    EXPECT_STREQ(e.GetParameter(1)->name, "c");
    EXPECT_EQ(e.GetParameterComment(1), nullptr);
    // Index 2 was valid before the first removal and is now one past the end. Indices out of range
    // are ignored.
    e.RemoveParameter(2);
    e.RemoveParameter(-1);
    EXPECT_EQ(e.GetParameterCount(), 2);
}

TEST(EntityTest, AConstantAddedByNameKeepsAReplacedParametersComment)
{
    Entity e;
    EntityParameter mode = MakeParameter("mode", EPT_CONSTANT, "slow", {"slow", "fast"});
    e.AddParameter(mode, "help");
    // Replaces the parameter with one that has no constant list, so its count drops from 2 to 0.
    // No comment can be passed here, and the old one stays.
    e.AddParameterConstant("mode", "fast");
    e.AddParameterConstant("state", "on");
    ASSERT_EQ(e.GetParameterCount(), 2);
    EXPECT_STREQ(e.GetParameter(0)->p_constant, "fast");
    EXPECT_EQ(e.GetParameter(0)->constant_count, 0);
    EXPECT_STREQ(e.GetParameterComment(0), "help");
    EXPECT_EQ(e.GetParameter(1)->type, EPT_CONSTANT);
    EXPECT_EQ(e.GetParameter(1)->name_checksum, 0);
}

TEST(EntityTest, ClearReleasesOnlyTheValueText)
{
    EntityParameter par = MakeParameter("mode", EPT_CONSTANT, "slow", {"slow"});
    par.Clear();
    EXPECT_EQ(par.p_constant, nullptr);
    EXPECT_EQ(par.constant_count, 1);
    // Clear leaves the constant list in place, so it still has to be released here.
    FreeParameterTexts(par);
    EntityParameter number = MakeParameter("n", 5);
    // A number has no text to release, so the value survives.
    number.Clear();
    EXPECT_EQ(number.p_int, 5);
    FreeParameterTexts(number);
}

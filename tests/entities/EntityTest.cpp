#include "entities/Entity.h"

#include <gtest/gtest.h>

#include "foundation/CommonUtility.h"
#include "shell/Interface.h"

#include <memory>

namespace {

EntityParameter Parameter(const char* name, EntityParameterType type, const char* text = nullptr)
{
    EntityParameter par;
    par.name = CopyString(name);
    par.type = type;
    if (text != nullptr) par.p_string = CopyString(text);
    return par;
}

}  // namespace

TEST(EntityTest, NewEntityHasTheDefaultsOfAPlacedObject)
{
    Entity e;
    EXPECT_STREQ(e.GetVariableName(), "none");
    EXPECT_EQ(e.GetPathParent(), 0xFFFFFFFEu);
    EXPECT_EQ(e.GetGroupID(), 2u);
    EXPECT_EQ(e.GetParameterCount(), 0);
    EXPECT_EQ(e.GetObjectID(), 0xFFFFFFFFu);
    EXPECT_EQ(e.GetEntity(), &e);
    EXPECT_EQ(e.GetBrush(), nullptr);
}

TEST(EntityTest, AddingAParameterOfTheSameNameReplacesItInPlace)
{
    Entity e;
    EntityParameter delay = Parameter("delay", EPT_FLOAT), speed = Parameter("speed", EPT_FLOAT);
    e.AddParameter(delay, "wait");
    e.AddParameter(speed, "fast");
    EntityParameter again = Parameter("speed", EPT_INT);
    again.p_int = 7;
    e.AddParameter(again, nullptr);  // a null comment keeps the old one
    ASSERT_EQ(e.GetParameterCount(), 2);
    EXPECT_STREQ(e.GetParameter(0)->name, "delay");
    EXPECT_EQ(e.GetParameter(1)->type, EPT_INT);
    EXPECT_EQ(e.GetParameter(1)->p_int, 7);
    EXPECT_STREQ(e.parameter_comment[1], "fast");
    EntityParameter third = Parameter("speed", EPT_FLOAT);
    e.AddParameter(third, "slow");
    EXPECT_STREQ(e.parameter_comment[1], "slow");
    // Names are found byte for byte.
    EXPECT_EQ(e.GetParameterIndex("Speed"), -1);
    EXPECT_EQ(e.GetParameterIndex("speed"), 1);
    EXPECT_EQ(e.GetParameter(2), nullptr);
    EXPECT_EQ(e.GetParameter(-1), nullptr);
}

TEST(EntityTest, CopyOwnsItsTextsAndKeepsNoIdOrPathParent)
{
    auto src = std::make_unique<Entity>();
    src->SetName("object_point");
    src->SetVariableName("key1");
    EntityParameter trigger = Parameter("trigger", EPT_STRING, "door");
    src->AddParameter(trigger, "what it triggers");
    src->SetPathParent(12);
    src->SetObjectID(31);
    CInterface controller;
    CInterface* saved = theInterface;
    theInterface = &controller;
    src->SetPosition({1.0f, 2.0f, 3.0f});
    theInterface = saved;
    EXPECT_EQ(controller.last_entity_position, _D3DVECTOR(1.0f, 2.0f, 3.0f));

    std::unique_ptr<BaseObject> copy(src->GetCopy());
    Entity* e = copy->GetEntity();
    src.reset();  // the copy's texts are its own
    EXPECT_EQ(e->GetObjectID(), 0xFFFFFFFFu);
    EXPECT_EQ(BaseObject::GetObjectFromID(31), nullptr);
    EXPECT_EQ(e->GetPathParent(), 0xFFFFFFFEu);
    EXPECT_STREQ(e->GetName(), "object_point");
    EXPECT_STREQ(e->GetVariableName(), "key1");
    EXPECT_STREQ(e->GetParameterStr("trigger")->p_string, "door");
    EXPECT_STREQ(e->parameter_comment[0], "what it triggers");
    EXPECT_EQ(e->GetPosition(), _D3DVECTOR(1.0f, 2.0f, 3.0f));
}

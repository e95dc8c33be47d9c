// Entity operations of the scene: one parameter or the variable name on the selection, conversion to another
// template, look-ups, the camera's focus, converting old scripts and random actor models.
#include "SceneTestSetup.h"

#include "entities/ActorDefGroup.h"
#include "foundation/CommonUtility.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A parameter of `type` named `name`; texts are the entity's once added.
EntityParameter Param(const char* name, EntityParameterType type)
{
    EntityParameter p;
    p.name = CopyString(name);
    p.type = type;
    if (p.IsText()) p.p_string = CopyString("");
    return p;
}

class EntityOpsTest : public SceneTest {
protected:
    Entity* Typed(const char* type, _D3DVECTOR at = {0, 0, 0})
    {
        Entity* e = AddEntity(at);
        e->SetStrType(type);
        return e;
    }
    static void Add(Entity* e, EntityParameter p) { e->AddParameter(p, nullptr); }
    ScriptedDialogHost prompts;
};

TEST_F(EntityOpsTest, OneParameterGoesOnlyToSelectedEntitiesOfTheTypeWithThatParameterType)
{
    Entity* light = Typed("POINT_LIGHT");
    Entity* sound = Typed("SOUND");
    Entity* odd = Typed("point_light");
    for (Entity* e : {light, sound}) Add(e, Param("range", EPT_FLOAT));
    Add(odd, Param("range", EPT_STRING));  // same name, another type: left alone
    Select({}, {0, 1, 2});

    EntityParameter v = Param("range", EPT_FLOAT);
    v.p_float = 250.0f;
    scene->ChangeEntityParameter(&v, "POINT_LIGHT", 1);
    EXPECT_EQ(light->GetParameterStr("range")->p_float, 250.0f);
    EXPECT_EQ(sound->GetParameterStr("range")->p_float, 0.0f);
    EXPECT_STREQ(odd->GetParameterStr("range")->p_string, "");
    EXPECT_EQ(controller.project_file_need_save, 1);
    FreeParameterTexts(v);

    // Texts: every target its own copy.
    for (Entity* e : {light, sound}) Add(e, Param("note", EPT_STRING));
    EntityParameter t = Param("note", EPT_STRING);
    delete[] t.p_string;
    t.p_string = CopyString("hello");
    scene->ChangeEntityParameter(&t, nullptr, 0);
    char* a = light->GetParameterStr("note")->p_string;
    char* b = sound->GetParameterStr("note")->p_string;
    EXPECT_STREQ(a, "hello");
    EXPECT_STREQ(b, "hello");
    EXPECT_NE(a, b);
    EXPECT_NE(a, t.p_string);
    FreeParameterTexts(t);
}

TEST_F(EntityOpsTest, ConvertingKeepsPositionNameAndValuesTheNewTemplateCanHold)
{
    Entity* e = Typed("POINT_LIGHT", {1, 2, 3});
    e->SetVariableName("lamp");
    EntityParameter color = Param("color", EPT_COLOR);
    color.p_color = COLOR{0x11223344u, 0.1f, 0.2f, 0.3f, 0.4f};
    Add(e, color);
    EntityParameter mode = Param("mode", EPT_CONSTANT);
    delete[] mode.p_string;
    mode.p_constant = CopyString("FLICKER");
    Add(e, mode);
    EntityParameter range = Param("range", EPT_INT);
    range.p_int = 7;
    Add(e, range);
    const uint32_t id = e->GetObjectID();

    // The template: the same colour parameter, a constant list with and without the value, a range of
    // another type and a parameter of its own.
    for (const char* allowed : {"flicker", "none"}) {
        SCOPED_TRACE(allowed);
        Entity spot;
        spot.SetStrType("SPOT_LIGHT");
        Add(&spot, Param("color", EPT_COLOR));
        EntityParameter m = Param("mode", EPT_CONSTANT);
        delete[] m.p_constant;
        m.p_constant = CopyString("STEADY");
        m.constant_count = 2;
        m.constant = new char* [2] { CopyString("steady"), CopyString(allowed) };
        Add(&spot, m);
        EntityParameter r = Param("range", EPT_FLOAT);
        r.p_float = 64.0f;
        Add(&spot, r);
        EntityParameter cone = Param("cone", EPT_FLOAT);
        cone.p_float = 30.0f;
        Add(&spot, cone);

        Select({}, {0});
        scene->ConvertSelectedEntities(&spot);
        EXPECT_STREQ(e->GetTypeStr(), "SPOT_LIGHT");
        EXPECT_EQ(e->GetObjectID(), id);
        EXPECT_STREQ(e->GetVariableName(), "lamp");
        EXPECT_EQ(e->GetPosition().x, 1.0f);
        EXPECT_EQ(e->GetPosition().z, 3.0f);
        EXPECT_EQ(e->GetParameterStr("color")->p_color.dw_color, 0x11223344u);
        EXPECT_EQ(e->GetParameterStr("color")->p_color.a, 0.4f);
        EXPECT_EQ(e->GetParameterStr("range")->type, EPT_FLOAT);
        EXPECT_EQ(e->GetParameterStr("range")->p_float, 64.0f);
        EXPECT_EQ(e->GetParameterStr("cone")->p_float, 30.0f);
        // Allowed in the first template only ("flicker" matches "FLICKER" ignoring case).
        EXPECT_STREQ(e->GetParameterStr("mode")->p_constant,
                     std::strcmp(allowed, "flicker") == 0 ? "FLICKER" : "STEADY");
        // The next round converts back from what this one left: put the old value back.
        EntityParameter back = Param("mode", EPT_CONSTANT);
        delete[] back.p_constant;
        back.p_constant = CopyString("FLICKER");
        scene->ChangeEntityParameter(&back, nullptr, 0);
        FreeParameterTexts(back);
    }
}

TEST_F(EntityOpsTest, LookUpsAndTheCameraFocus)
{
    Entity* a = Typed("A", {5, 6, 7});
    Entity* b = Typed("B");
    a->SetVariableName("Guard");
    EXPECT_EQ(scene->GetEntityFromName("Guard"), a);
    EXPECT_EQ(scene->GetEntityFromName("guard"), nullptr);
    EXPECT_EQ(scene->GetEntity(static_cast<BaseObject*>(b)), b);
    Entity stranger;
    EXPECT_EQ(scene->GetEntity(&stranger), nullptr);
    EXPECT_EQ(scene->GetEntityVariableName(), nullptr);

    Select({}, {0, 1});
    scene->ChangeEntityVariableName("pair");
    EXPECT_STREQ(b->GetVariableName(), "pair");
    EXPECT_STREQ(scene->GetEntityVariableName(), "pair");

    _D3DVECTOR camera(9, 9, 9);
    EXPECT_FALSE(scene->CenterCameraToEntity(camera));
    AddBox(0);
    Select({0}, {0});
    EXPECT_FALSE(scene->CenterCameraToEntity(camera));
    EXPECT_EQ(camera.x, 9.0f);
    Select({}, {0});
    EXPECT_TRUE(scene->CenterCameraToEntity(camera));
    EXPECT_EQ(camera.y, 6.0f);
}

TEST_F(EntityOpsTest, ActorsGetAModelOfTheirClassAndOthersKeepTheirs)
{
    CInterface& own = controller;
    ActorDefGroup& soldiers = *own.GetActorDefGroup("soldiers", true);
    for (const char* d : {"s1", "s2", "s3"}) soldiers.AddDefFile(d);
    Entity* actor = Typed("actor");
    Entity* crate = Typed("CRATE");
    for (Entity* e : {actor, crate}) {
        Add(e, Param("class", EPT_STRING));
        Add(e, Param("model_script", EPT_FILENAME));
    }
    Select({}, {0, 1});
    // The pick is rand() modulo the count, as a reference with the same seed gives it.
    std::srand(42);
    const int want = std::rand() % 3;
    std::srand(42);
    scene->RandomizeBotModels();
    EXPECT_STREQ(actor->GetParameterStr("model_script")->p_filename, soldiers.def_files.GetString(want));
    EXPECT_STREQ(crate->GetParameterStr("model_script")->p_filename, "");
    EXPECT_EQ(own.project_file_need_save, 1);
}

}  // namespace

// The advanced selection dialogs and the selection windows: the value and script-reference rules against a
// syntax fixture, entity and brush selection by their criteria, the object id prompt's parse table and
// select-by-id, the extended selection window's types, hiding and isolating, and the named objects list.

#include "windows/DlgSpecialSelection.h"

#include "entities/Entity.h"
#include "entities/ScriptSyntax.h"
#include "foundation/RegistryClass.h"
#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/EntityParameters.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/DlgExtendedSelect.h"
#include "windows/DlgNamedObjList.h"
#include "windows/SceneBoxes.h"
#include "windows/SmallDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bh_test::MakeParameter;

// Attack has its Object parameter first, Say has it second and Wait has none, so a script test can
// tell a match by parameter position from a match by mere word. SetUp asserts three commands, so
// another "#" block here needs that count changed too.
const char* const SYNTAX =
    "#Attack\n!desc = \"attack something\"\nparam = Object, ?, target\nparam = Int, 1, times\n"
    "#Say\nparam = String, ?, text\nparam = Object, ?, listener\n"
    "#Wait\nparam = Float, 1.0, seconds\n";

// The members are built before SetUp runs, so the directory and the dialog host already exist when
// the syntax file is written and read.
class SelectionDialogsTest : public bh_test::GlobalStateTest {
protected:
    // The controller gets only a raw pointer, while the fixture's unique_ptr keeps the ownership.
    // TearDown has to take that pointer back.
    void SetUp() override
    {
        bh_test::WriteBytes("commands.def", SYNTAX);
        syntax = std::make_unique<CScriptSyntax>("commands.def");
        ASSERT_EQ(syntax->GetCount(), 3);
        globals.Controller().command_syntax = syntax.get();
    }
    // Runs before the fixture's members are destroyed, so the controller never points to a freed
    // syntax.
    void TearDown() override { globals.Controller().command_syntax = nullptr; }
    // Entities get their indexes in the order of the calls, and the tests rely on that: the first
    // one added is entity 0. The parameters come by value, so the loop can hand out non-const
    // references to the copies. A failed NewEntityCreated is recorded but does not stop the test,
    // and the pointer is returned all the same.
    Entity* AddEntity(const char* type, const char* name, std::vector<EntityParameter> parameters = {})
    {
        auto* e = new Entity;
        e->SetStrType(type);
        e->SetVariableName(name);
        for (EntityParameter& p : parameters) e->AddParameter(p, nullptr);
        EXPECT_TRUE(world->NewEntityCreated(e, 0));
        return e;
    }
    // Copies the indexes in selection order, so a comparison with a vector checks the order as
    // well as the members.
    std::vector<int> EntitySelection()
    {
        std::vector<int> s;
        for (int i = 0; i < world->GetEntitySelection()->GetItemCount(); i++)
            s.push_back(world->GetEntitySelection()->GetItem(i));
        return s;
    }
    std::vector<int> BrushSelection()
    {
        std::vector<int> s;
        for (int i = 0; i < world->GetBrushSelection()->GetItemCount(); i++)
            s.push_back(world->GetBrushSelection()->GetItem(i));
        return s;
    }

    // Declared before the syntax and the host, so it is destroyed after both of them.
    bh_test::TempDir dir;
    std::unique_ptr<CScriptSyntax> syntax;
    ScriptedDialogHost host;
};

// Each type has its own rule for the text. A bool takes the word in any case but not "1". An int
// takes "042" for 42 but refuses a plus sign or a fraction. A float takes only the short form, so
// 2.0f matches "2" and not "2.0". A colour needs commas, with or without spaces. A string must
// match as a whole, and a vector matches nothing, not even an empty text.
TEST_F(SelectionDialogsTest, ParamValueEqualsByType)
{
    EntityParameter b = MakeParameter("on", EPT_BOOL);
    b.p_bool = 1;
    EntityParameter i = MakeParameter("count", 42);
    EntityParameter f = MakeParameter("speed", 2.0f);
    EntityParameter c = MakeParameter("tint", EPT_COLOR);
    // The channel 0.5 gives 0.5 * 255 = 127.5, and the matching text has 127: the fraction is cut,
    // not rounded.
    c.p_color = {0, 1.0f, 0.5f, 0.0f, 1.0f};  // 255, 127, 0, 255
    EntityParameter s = MakeParameter("label", EPT_STRING, "Lamp One");
    EntityParameter v = MakeParameter("dir", EPT_VECTOR3);
    struct Case {
        const EntityParameter* p;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {&b, "True", true},
        {&b, "TRUE", true},
        {&b, "False", false},
        {&b, "1", false},
        {&i, "42", true},
        {&i, "042", true},
        {&i, "+42", false},
        {&i, "42.0", false},
        {&i, "4x", false},
        {&f, "2", true},
        {&f, "2.0", false},
        {&f, "2.5", false},
        {&c, "255, 127, 0, 255", true},
        {&c, "255,127,0,255", true},
        {&c, "255 127 0 255", false},
        {&s, "lamp one", true},
        {&s, "Lamp", false},
        {&v, "0 0 0", false},
        {&v, "", false},
    };
    for (const Case& k : cases) EXPECT_EQ(DlgSpecialEntSelection::ParamValueEquals(k.p, k.text), k.match) << k.text;
    // With the value turned round, "false" matches. So the "False" row above failed because of the
    // value and not because the word is unknown.
    b.p_bool = 0;
    EXPECT_TRUE(DlgSpecialEntSelection::ParamValueEquals(&b, "false"));
    // No entity took these parameters over, so the test releases them itself: the name array
    // first, then the rest through Clear.
    for (EntityParameter* p : {&b, &i, &f, &c, &s, &v}) {
        delete[] p->name;
        p->Clear();
    }
}

// A line refers to the value when its first word is a known command and the value stands where
// that command has an Object parameter. In "Say guard1 hello" the name is parameter one, a String,
// so the answer is false. In "Say "hello there" guard1" the quoted text counts as one parameter,
// which makes guard1 parameter two, the Object.
TEST_F(SelectionDialogsTest, ScriptReferencesValueLooksAtObjectParametersOfKnownCommands)
{
    struct Case {
        const char* script;
        bool refers;
    };
    // Letter case does not matter for the command or the value, and a "!" joined to the command is
    // allowed. Parentheses are not separators, so "(guard1)" stays one word that differs from the
    // name.
    const Case cases[] = {
        {"Attack guard1 3", true},
        {"!Attack \"guard1\"", true},
        {"attack GUARD1", true},
        {"Attack ? 3", false},
        {"Attack ?guard1", false},
        {"! Attack guard1", false},   // a "!" standing alone names no command
        {"Say guard1 hello", false},  // the first parameter is a String
        {"Say \"hello there\" guard1", true},
        {"Wait guard1", false},  // no Object parameter
        {"Unknown guard1", false},
        {"Attack x 3 guard1", false},         // beyond the command's parameters
        {"Wait 1\r\nSay hi, guard1;", true},  // line by line, commas and semicolons separate
        {"// Attack guard1\nWait 2", false},
        {"Attack (guard1)", false},
        {"", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(DlgSpecialEntSelection::ScriptReferencesValue(syntax.get(), k.script, "guard1"), k.refers)
            << k.script;
    // A null syntax is accepted and knows no commands, so even a line that would refer under the
    // fixture's syntax gives false.
    EXPECT_FALSE(DlgSpecialEntSelection::ScriptReferencesValue(nullptr, "Attack guard1", "guard1"));
    // "OnDeath" passes and "Ondeath" does not, so the letter after "On" must be a capital, and
    // "On" alone has no such letter. DEAD_SCRIPT is a script name without that prefix.
    EXPECT_TRUE(DlgSpecialEntSelection::IsScriptParameterName("OnDeath"));
    EXPECT_FALSE(DlgSpecialEntSelection::IsScriptParameterName("Ondeath"));
    EXPECT_TRUE(DlgSpecialEntSelection::IsScriptParameterName("DEAD_SCRIPT"));
    EXPECT_FALSE(DlgSpecialEntSelection::IsScriptParameterName("On"));
}

// An empty text or type 0 sets no criterion, which is why the first row takes all four entities.
// Names and parameter names are compared without regard to case. The reference criterion looks
// only into parameters whose names mark them as scripts.
TEST_F(SelectionDialogsTest, EntitiesAreSelectedWhenEveryGivenCriterionHolds)
{
    // The entities take the indexes 0 to 3 in this order, and the expected vectors below use them.
    AddEntity("light", "lamp1", {MakeParameter("range", 100), MakeParameter("dir", EPT_VECTOR3)});
    AddEntity("LIGHT", "lamp2", {MakeParameter("range", 200)});
    AddEntity("actor", "bob", {MakeParameter("OnDeath", EPT_STRING, "Say bye guard1")});
    // Both texts are valid Attack lines, but only "script" is a script parameter. So a search for
    // "bob" finds this entity and a search for "lamp1" does not.
    AddEntity("actor", "guard1",
              {MakeParameter("script", EPT_STRING, "Attack bob"), MakeParameter("note", EPT_STRING, "Attack lamp1")});
    // A brush is selected beforehand to show that the dialog replaces the entity selection only.
    windows_test::AddBox(0.0f);
    windows_test::SelectBrush(0);

    DlgSpecialEntSelection d;
    d.OnInitDialog();
    // "light" and "LIGHT" fall together into one upper-case entry, and the types are sorted after
    // the fixed first line. In the table, type 1 is therefore ACTOR and type 2 is LIGHT.
    EXPECT_EQ(d.m_enttypes, (std::vector<std::string>{" ---- All types ----", "ACTOR", "LIGHT"}));
    EXPECT_EQ(d.type_choice, 0);

    struct Case {
        int type;
        const char* name;
        const char* param;
        const char* value;
        const char* ref;
        std::vector<int> selected;
    };
    // The last two rows show that the criteria are joined by "and": the reference to "bob" finds
    // entity 3 among the actors, but nothing once the type is LIGHT.
    const Case cases[] = {
        {0, "", "", "", "", {0, 1, 2, 3}}, {2, "", "", "", "", {0, 1}},
        {0, "LAMP2", "", "", "", {1}},     {0, "", "range", "", "", {0, 1}},
        {0, "", "", "200", "", {1}},       {0, "", "RANGE", "100", "", {0}},
        {0, "", "dir", "0", "", {}},  // a vector's value never matches
        {0, "", "", "", "guard1", {2}},    {0, "", "", "", "bob", {3}},
        {0, "", "", "", "lamp1", {}},  // "note" is no script
        {1, "", "", "", "bob", {3}},       {2, "", "", "", "bob", {}},
    };
    for (const Case& k : cases) {
        d.type_choice = k.type;
        d.m_entname = k.name, d.m_entparam = k.param, d.m_entval = k.value, d.m_entref = k.ref;
        // The same dialog serves all rows, so each OnOK has to drop the entities of the previous
        // one: the second row expects {0, 1} straight after the first took all four.
        d.OnOK();
        EXPECT_EQ(EntitySelection(), k.selected) << k.type << " " << k.name << " " << k.param << " " << k.ref;
    }
    EXPECT_EQ(BrushSelection(), (std::vector<int>{0})) << "the brush selection stays";
    // The last row selects no entity, yet the state is still ES_SELECTED while the brush remains
    // selected.
    EXPECT_EQ(globals.Controller().GetEditorState(), uint32_t(ES_SELECTED));
}

// Checked flags are alternatives to each other, but the name must hold as well. Flags 2 and 5
// together take brushes 0 and 1. Flag 2 with the name "spikes" takes nothing, because brush 3 has
// the name but not the flag. With nothing checked and no name, all brushes are taken.
TEST_F(SelectionDialogsTest, BrushesAreSelectedByAnyCheckedFlagNameAndDamage)
{
    Brush* ladder = windows_test::AddBox(0.0f);
    Brush* hidden = windows_test::AddBox(20.0f);
    Brush* plain = windows_test::AddBox(40.0f);
    Brush* hurt = windows_test::AddBox(60.0f);
    ladder->properties = BRUSH_PROP_LADDER;
    // Two properties on one brush let it be found through either flag: by 5 in the second row and
    // by 0 in the third.
    hidden->properties = BRUSH_PROP_HIDDEN | BRUSH_PROP_DYNAMIC;
    hurt->touch_dmg = 5.0f;
    hurt->SetName("Spikes");
    plain->SetName("none");
    AddEntity("light", "l");
    // This gives the first row an entity selection to clear. Later rows start with it already
    // empty.
    world->GetEntitySelection()->AddItem(0);

    struct Case {
        std::vector<int> flags;
        bool touch, coll;
        const char* name;
        std::vector<int> selected;
    };
    const Case cases[] = {
        {{}, false, false, "", {0, 1, 2, 3}}, {{2, 5}, false, false, "", {0, 1}},  // Ladder or Hidden
        {{0}, false, false, "", {1}},         {{}, true, false, "", {3}},         {{}, false, true, "", {}},
        {{}, false, false, "spikes", {3}},    {{2}, false, false, "spikes", {}},
    };
    for (const Case& k : cases) {
        // The state is reset for each row, so the check at the end sees what this OnOK set and not
        // what an earlier row left.
        globals.Controller().SetEditorState(ES_NONE);
        // The loop below only switches flags on, so each row needs a new dialog whose flags all
        // start off.
        DlgSpecialSelection d;
        for (int f : k.flags) d.flags[f] = true;
        d.m_touchdmg = k.touch, d.m_coldmg = k.coll, d.m_name = k.name;
        d.OnOK();
        EXPECT_EQ(BrushSelection(), k.selected) << k.name;
        // The selection is kept twice, as a list of indexes and as a mark on each brush, and the
        // two must agree for every brush. TestItem gives a negative number for an index that is
        // not in the list.
        for (int i = 0; i < world->GetBrushCount(); i++)
            EXPECT_EQ(world->GetBrush(i)->is_selected != 0, world->GetBrushSelection()->TestItem(i) >= 0);
        EXPECT_TRUE(EntitySelection().empty()) << "the whole selection was cleared first";
        EXPECT_EQ(globals.Controller().GetEditorState(),
                  k.selected.empty() ? uint32_t(ES_NONE) : uint32_t(ES_SELECTED));
    }
}

// The whole text must be a number, apart from spaces around it, so "12abc" and "1e3" are refused
// instead of being read as 12 and 1. The largest id is 2^32 - 1 = 4294967295, and one more is
// refused, not wrapped to 0.
TEST_F(SelectionDialogsTest, ObjectIdsAreUnsigned32BitDecimals)
{
    struct Case {
        const char* text;
        bool taken;
        uint32_t id;
    };
    const Case cases[] = {{"17", true, 17},
                          {" 17 ", true, 17},
                          {"0", true, 0},
                          {"2147483648", true, 2147483648u},
                          {"4294967295", true, 4294967295u},
                          {"4294967296", false, 0},
                          {"-1", false, 0},
                          {"abc", false, 0},
                          {"12abc", false, 0},
                          {"", false, 0},
                          {"1e3", false, 0}};
    for (const Case& k : cases) {
        uint32_t id = 0;
        EXPECT_EQ(DlgObjectID::ParseObjectID(k.text, id), k.taken) << k.text;
        // The id is compared only when the text was taken. What it holds after a refusal is not
        // fixed by this test.
        if (k.taken) EXPECT_EQ(id, k.id) << k.text;
    }
    DlgObjectID d;
    d.m_obj_id = "garbage";
    EXPECT_FALSE(d.OnOK());
    // The refusal shows one message, and OnOK returns false.
    EXPECT_EQ(host.asked.size(), 1u);
    d.m_obj_id = "2147483648";
    EXPECT_TRUE(d.OnOK());
    EXPECT_EQ(d.obj_id, 2147483648u) << "no overflow past 2^31";
}

// The toggle function both opens and closes. The first call creates the window and puts it into
// extended_sel_dlg; the next one removes it and returns null. The types are shown in upper case,
// sorted, and merged without regard to case.
TEST_F(SelectionDialogsTest, TheExtendedSelectionWindowListsTypesOnceAndFollowsTheScene)
{
    AddEntity("light", "a");
    AddEntity("LIGHT", "b");
    AddEntity("particle", "p");
    DlgExtendedSelect* w = ToggleExtendedSelectWindow();
    ASSERT_EQ(w, extended_sel_dlg);
    ASSERT_EQ(w->types.size(), 2u);
    EXPECT_EQ(w->types[0].text, "LIGHT");
    EXPECT_EQ(w->types[1].text, "PARTICLE");
    // "Light" is already listed as LIGHT, so only the door makes the list grow, from 2 to 3. DOOR
    // then sorts to the front and moves the other indexes up by one.
    w->UpdateETypesAdd("Light");
    w->UpdateETypesAdd("door");
    EXPECT_EQ(w->types.size(), 3u);
    EXPECT_EQ(w->types[0].text, "DOOR");
    // The scene asks to drop a type: kept while an entity has it.
    w->UpdateETypesRemove("light");
    EXPECT_EQ(w->types.size(), 3u);
    // No entity in the scene is a door, so this type really goes.
    w->UpdateETypesRemove("door");
    EXPECT_EQ(w->types.size(), 2u);

    EXPECT_EQ(ToggleExtendedSelectWindow(), nullptr);
    EXPECT_EQ(extended_sel_dlg, nullptr);
    ToggleExtendedSelectWindow();
    CloseExtendedSelectWindow();
    EXPECT_EQ(extended_sel_dlg, nullptr) << "the close box deletes the window (no leak under the sanitizer)";
}

// Entity indexes and type indexes differ here: the lights are entities 0 and 1, but LIGHT is type
// 1 because the types are sorted as DOOR, LIGHT, PARTICLE.
TEST_F(SelectionDialogsTest, HidingAndIsolatingTypes)
{
    AddEntity("light", "a");
    AddEntity("LIGHT", "b");
    AddEntity("particle", "p");
    AddEntity("door", "d");
    // One selected light and the particle are enough to mark both of their types. The second light
    // need not be selected.
    world->GetEntitySelection()->AddItem(1);
    world->GetEntitySelection()->AddItem(2);
    DlgExtendedSelect* w = ToggleExtendedSelectWindow();
    w->MarkETypesInSelection();
    EXPECT_FALSE(w->types[0].marked);  // DOOR
    EXPECT_TRUE(w->types[1].marked);   // LIGHT
    EXPECT_TRUE(w->types[2].marked);   // PARTICLE
    // Clears the marks taken from the selection, or the particle would be hidden together with the
    // lights.
    w->OnEsNone();
    w->types[1].marked = true;
    w->OnEsHide();
    // Hiding sets two marks on the entity, and OnEsUnhide has to clear both.
    EXPECT_TRUE(world->GetEntity(0)->is_hidden && world->GetEntity(0)->is_hidden_special);
    EXPECT_TRUE(world->GetEntity(1)->is_hidden);
    EXPECT_FALSE(world->GetEntity(2)->is_hidden);
    EXPECT_EQ(EntitySelection(), (std::vector<int>{2})) << "the hidden light left the selection";
    w->OnEsUnhide();
    EXPECT_FALSE(world->GetEntity(0)->is_hidden || world->GetEntity(0)->is_hidden_special);

    // Isolating shows the clicked type, hides the entities of all others and leaves only the
    // clicked type marked.
    w->OnDblclkEtypeList(true, 2);  // Ctrl + double click on PARTICLE
    EXPECT_FALSE(world->GetEntity(2)->IsHidden());
    EXPECT_TRUE(world->GetEntity(0)->IsHidden() && world->GetEntity(1)->IsHidden() && world->GetEntity(3)->IsHidden());
    EXPECT_FALSE(w->types[0].marked || w->types[1].marked);
    EXPECT_TRUE(w->types[2].marked);

    w->OnEsNone();
    w->types[1].marked = true;
    // Without Ctrl the marked types are switched: index 0 belongs to DOOR, yet it is the marked
    // LIGHT whose entities change. The type is hidden only when none of its entities is hidden
    // yet.
    w->OnDblclkEtypeList(false, 0);  // some lights hidden: all shown
    EXPECT_FALSE(world->GetEntity(0)->IsHidden() || world->GetEntity(1)->IsHidden());
    w->OnDblclkEtypeList(false, 0);  // none hidden: all hidden
    EXPECT_TRUE(world->GetEntity(0)->IsHidden() && world->GetEntity(1)->IsHidden());
    w->OnEsInvert();
    EXPECT_TRUE(w->types[0].marked && !w->types[1].marked && w->types[2].marked);
    w->OnEsAll();
    EXPECT_TRUE(w->types[1].marked);
    ToggleExtendedSelectWindow();
}

// A move that arrives before OnInitDialog must store nothing. After it, the four edges are stored
// as given, and a negative top, as on a screen above the main one, keeps its sign.
TEST_F(SelectionDialogsTest, TheWindowPositionIsStoredOnceTheWindowIsSetUp)
{
    DlgExtendedSelect early;
    early.OnMove(1, 2, 3, 4);
    int l, t, r, b;
    EXPECT_FALSE(DlgExtendedSelect::ReadStoredPosition(l, t, r, b));
    early.OnInitDialog();
    early.OnMove(10, -20, 310, 400);
    // An assertion rather than an expectation, because the four variables have no initial values
    // and must not be compared if the read fails.
    ASSERT_TRUE(DlgExtendedSelect::ReadStoredPosition(l, t, r, b));
    EXPECT_EQ(l, 10);
    EXPECT_EQ(t, -20);
    EXPECT_EQ(r, 310);
    EXPECT_EQ(b, 400);
}

// By default an object without a proper name is left out. The order chosen decides both the text
// of a line and the sorting, since the type or the name comes first in it.
TEST_F(SelectionDialogsTest, TheNamedObjectsListFiltersSortsAndSelects)
{
    Brush* wall = windows_test::AddBox(0.0f);
    wall->SetName("wall");
    // Three objects count as nameless: this "NONE", the next box, whose name is never set, and the
    // actor "none". The word is taken in any case.
    windows_test::AddBox(20.0f)->SetName("NONE");
    windows_test::AddBox(40.0f);
    Entity* lamp = AddEntity("point_light", "lamp1");
    AddEntity("actor", "none");
    AddEntity("actor", "bob");
    DlgNamedObjList* list = OpenNamedObjectsWindow();
    std::vector<std::string> lines;
    for (const auto& item : list->items) lines.push_back(item.name);
    EXPECT_EQ(lines, (std::vector<std::string>{"ACTOR [bob]", "BRUSH [wall]", "POINT_LIGHT [lamp1]"}));
    list->UpdateList(NOL_BY_NAME);
    lines.clear();
    for (const auto& item : list->items) lines.push_back(item.name);
    EXPECT_EQ(lines, (std::vector<std::string>{"bob [ACTOR]", "lamp1 [POINT_LIGHT]", "wall [BRUSH]"}));
    // The three nameless objects join the three named ones, which makes 6.
    list->OnIgnoreNoName(false);
    EXPECT_EQ(list->items.size(), 6u);
    list->OnIgnoreNoName(true);
    // The filter ignores case and searches the type as well: "lamp1" does not contain "ligh", but
    // POINT_LIGHT does.
    list->OnChangeFilter("LiGh");
    ASSERT_EQ(list->items.size(), 1u);
    EXPECT_EQ(list->items[0].name, "lamp1 [POINT_LIGHT]");
    EXPECT_EQ(list->items[0].obj_id, lamp->GetObjectID());

    // Selected by hand in both places, the index list and the brush's own mark, so the next double
    // click has to clear both.
    world->GetBrushSelection()->AddItem(0);
    wall->is_selected = 1;
    EXPECT_TRUE(list->OnDblclkNamedobjslist(lamp->GetObjectID()));
    EXPECT_EQ(EntitySelection(), (std::vector<int>{0}));
    EXPECT_TRUE(BrushSelection().empty());
    EXPECT_EQ(wall->is_selected, 0);
    EXPECT_TRUE(list->OnDblclkNamedobjslist(wall->GetObjectID()));
    EXPECT_EQ(BrushSelection(), (std::vector<int>{0}));
    EXPECT_EQ(wall->is_selected, 1);
    // An unknown id returns false and leaves the selection as it was, instead of clearing it
    // first.
    EXPECT_FALSE(list->OnDblclkNamedobjslist(123456));
    EXPECT_EQ(BrushSelection(), (std::vector<int>{0}));

    DlgNamedObjList* again = OpenNamedObjectsWindow();
    EXPECT_EQ(named_objects_dlg, again);
    // Deleting the window also clears the global pointer, so nobody is left holding a dead window.
    delete again;
    EXPECT_EQ(named_objects_dlg, nullptr);
}

}  // namespace

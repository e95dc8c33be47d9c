/*
 * Drives the entity page's model without a window: a tree of templates read from a definitions
 * file, a list of the current template's parameters, and the editors that change them. A test
 * picks a template and a parameter, sets the typed text and calls OnOK, or double-clicks to open
 * an editor; the change must show in the list line, in the template and, when entities are
 * selected, in those too. Scripted hosts answer the dialogs, message boxes and colour choice and
 * record what was asked. The parser, the syntaxes and the scene are shared through the global
 * controller, so they must be in place before the page is initialised.
 */
#include "windows/EntityDlg.h"

#include "entities/ActorDefGroup.h"
#include "entities/EntityParser.h"
#include "entities/ScriptDialog.h"
#include "entities/ScriptSyntax.h"
#include "platform/DialogHost.h"
#include "platform/WindowMessages.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/Console.h"
#include "windows/SmallDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using bh_test::ReadBytes;
using bh_test::WriteBytes;

const char* const DEFINITIONS =
    "#Sounds\\Hum\n#Type <AMBIENT_SOUND>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n    MODEL "
    "BOX\n}\n"
    "#Parameters\n{\n    FILENAME file = \"sounds\\hum.wav\";\n}\n\n"
    "#Lights\\Omni\n#Type <POINT_LIGHT>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n    MODEL BOX\n}\n"
    "#Parameters\n{\n    FLOAT intensity = 1.0; // how bright\n    BOOL dynamic = TRUE;\n    INT count = 3;\n"
    "    VECTOR3 v = 1 2 3;\n    COLOR color = 255 128 0 255;\n    STRING label = \"lamp\";\n"
    "    CONSTANT mode = a; // mode\n    { a, bee }\n    FLOAT OnHit = 0.0;\n}\n\n"
    "#Lights\\Spot\n#Type <POINT_LIGHT>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n    MODEL BOX\n}\n"
    "#Parameters\n{\n    FLOAT intensity = 2.0;\n    INT count = 9;\n}\n";

// Actor templates whose lists the controller fills, and scripts.
const char* const ACTOR_DEFINITIONS =
    "#Actors\\Soldier\n#Type <ACTOR>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n    MODEL "
    "BOX\n}\n#Parameters\n{\n    CONSTANT class = x;\n    { x }\n    CONSTANT model_script = x;\n    { x }\n"
    "    CONSTANT weapon = x;\n    { x }\n    STRING script = \"Wait 1\";\n    STRING conditions = \"\";\n"
    "    STRING OnDeath = \"\";\n}\n\n"
    "#Actors\\Body\n#Type <DEAD_BODY>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n    MODEL "
    "BOX\n}\n#Parameters\n{\n    CONSTANT model_script = OFFICER;\n    { x }\n    CONSTANT class = Bots;\n"
    "    { x }\n    CONSTANT weapon = x;\n    { x }\n    INT Weapon = 4;\n}\n";

// The page's window: counts refills and answers the colour dialog.
class FakePageHost : public EntityDlgHost {
public:
    void PageChanged() override { changes++; }
    // An empty chosen means Cancel: the colour is left alone and false is returned. The colour
    // offered is recorded in both cases, before it can be overwritten.
    bool ChooseColor(uint32_t& gdi) override
    {
        offered.push_back(gdi);
        if (chosen) gdi = *chosen;
        return chosen.has_value();
    }
    void PageGone() override { is_gone = true; }
    int changes = 0;
    bool is_gone = false;
    std::vector<uint32_t> offered;
    std::optional<uint32_t> chosen;
};

class EntityDlgTest : public bh_test::GlobalStateTest {
protected:
    // The file is parsed and handed to the controller before OnInitDialog, which builds the tree
    // from it. Definitions() is called from here and not from a constructor, so the override of a
    // derived fixture takes effect.
    void SetUp() override
    {
        WriteBytes("entities.def", Definitions());
        parser = std::make_unique<EntityParser>("entities.def");
        // The controller gets plain pointers; the parser and both syntaxes stay owned by this
        // fixture.
        globals.Controller().entity_parser = parser.get();
        globals.Controller().command_syntax = &command_syntax;
        globals.Controller().condition_syntax = &condition_syntax;
        page.SetHost(&page_host);
        page.OnInitDialog();
    }
    virtual const char* Definitions() const { return DEFINITIONS; }
    // Puts a copy of template `name` into the scene, selected.
    Entity* PlaceSelected(const char* name)
    {
        // The entity is a copy, so later edits to it don't touch the parser's template. The name
        // must be one in the definitions, because the result of the lookup is dereferenced
        // directly.
        Entity* e = new Entity(*parser->GetTemplate(name, 0));
        EXPECT_TRUE(globals.Scene().NewEntityCreated(e, 1));
        return e;
    }
    // Parameter indexes are also line numbers in m_paramlist, so this one helper serves both to
    // choose a parameter and to read its line.
    int ParameterIndex(const char* name) { return page.CurrentTemplate()->GetParameterIndex(name); }
    void Choose(const char* name) { page.OnSelchangeParameterlist(ParameterIndex(name)); }

    // Makes the template named `name` current, as a click on its tree item does.
    void ChooseTemplate(const char* name)
    {
        // entity_template and entity_template_tree run in parallel: position s is a template's
        // name in one and its tree item in the other. The closing check catches a name that
        // matched nothing.
        for (size_t s = 0; s < page.entity_template.size(); s++)
            if (page.entity_template[s] == name) page.OnSelchangedEntitytree(page.entity_template_tree[s]);
        ASSERT_STREQ(page.CurrentTemplate()->GetName(), name);
    }
    // Used for CONSTANT parameters as well as for STRING ones, whose text is read from the same
    // field; it would make no sense for a number.
    std::string Value(Entity* e, const char* parameter) { return e->GetParameterStr(parameter)->p_string; }
    // The constants are a plain array with a separate count; copying them into a vector lets a
    // test compare the whole list in order.
    std::vector<std::string> Constants(Entity* e, const char* parameter)
    {
        const EntityParameter* ep = e->GetParameterStr(parameter);
        return std::vector<std::string>(ep->constant, ep->constant + ep->constant_count);
    }

    bh_test::TempDir dir;
    std::unique_ptr<EntityParser> parser;
    CScriptSyntax command_syntax, condition_syntax;
    FakePageHost page_host;
    // Declared after the parser and page_host and therefore destroyed before them. A page calls
    // PageGone on its host as it ends, so the host must still be alive then.
    EntityDlg page;
    ScriptedDialogHost host;
};

TEST_F(EntityDlgTest, TreeHoldsSortedDirectoriesAndStartsOnThePointLight)
{
    ASSERT_EQ(page.entity_directory, (std::vector<std::string>{"Lights", "Sounds"}));
    EXPECT_EQ(page.entity_template, (std::vector<std::string>{"Hum", "Omni", "Spot"}));
    // Two directories and three templates share one list of tree items; parent holds the index of
    // an item in that same list.
    ASSERT_EQ(page.tree.size(), 5u);
    // Template 0 is Hum and directory 1 is Sounds: both lists are sorted, so their positions don't
    // follow the definitions file.
    EXPECT_EQ(page.tree[size_t(page.entity_template_tree[0])].parent, page.entity_directory_tree[1]);
    // The page opens on the point light even though Hum comes first in the sorted list.
    EXPECT_EQ(page.CurrentTemplate()->GetName(), std::string("Omni"));
    EXPECT_EQ(page.tree_selection, page.entity_template_tree[1]);
    EXPECT_EQ(page.m_entity_type, "Parameters of Omni:");
    ASSERT_EQ(page.m_paramlist.size(), 8u);
    // List lines show floats with two decimals, whatever the definitions wrote; 1.0 becomes
    // "1.00".
    EXPECT_EQ(page.m_paramlist[0], "intensity = 1.00");
    EXPECT_EQ(page.m_paramlist[1], "dynamic = TRUE");
    EXPECT_EQ(page.m_paramlist[3], "v = 1.00, 2.00, 3.00");
    EXPECT_EQ(page.m_paramlist[4], "color = 255, 128, 0, 255");
    EXPECT_EQ(page.m_paramlist[6], "mode = a");
}

TEST_F(EntityDlgTest, TypedValuesConvertByType)
{
    // One edit per row, on the same page. Separators may be spaces, commas, semicolons or
    // brackets, and missing components become 0. A number is read up to the first character that
    // doesn't fit, so "  -12abc" gives -12, and exponents count, so "2.5e1" gives 25. A constant
    // matches ignoring case but keeps the typed spelling.
    struct Case {
        const char* parameter;
        const char* text;
        const char* shown;  // the list line after the edit
    };
    // clang-format off
    const Case cases[] = {
        {"v", "1 2 3", "v = 1.00, 2.00, 3.00"},
        {"v", "1, 2, 3", "v = 1.00, 2.00, 3.00"},
        {"v", "x=1", "v = 0.00, 0.00, 0.00"},
        {"v", "(1.5;-2;3e1)", "v = 1.50, -2.00, 30.00"},
        {"v", "1-2 7", "v = 1.00, 7.00, 0.00"},          // a run reads its leading number; the end gives 0
        {"color", "255 0 0 128", "color = 255, 0, 0, 128"},
        {"color", "-5, 3, 2, 1", "color = 0, 0, 0, 0"},
        {"color", "300 999 7", "color = 255, 255, 7, 0"},  // held to 0..255, the missing alpha 0
        {"dynamic", "false", "dynamic = FALSE"},
        {"count", "  -12abc", "count = -12"},
        {"intensity", "2.5e1", "intensity = 25.00"},
        {"mode", "BEE", "mode = BEE"},
        {"label", "a b", "label = a b"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " <- " + c.text);
        Choose(c.parameter);
        // Stands for typing into the edit field; nothing is applied until OnOK converts the text
        // by the type of the chosen parameter.
        page.m_parameter = c.text;
        page.OnOK();
        EXPECT_EQ(page.m_paramlist[size_t(ParameterIndex(c.parameter))], c.shown);
    }
    Choose("color");
    page.m_parameter = "255 0 0 128";
    page.OnOK();
    const COLOR& color = page.CurrentTemplate()->GetParameterStr("color")->p_color;
    // The packed colour has alpha in the top byte, then red, green and blue: 255 0 0 128 gives
    // 0x80FF0000. The float channels must follow the same edit, 128 / 255 being about 0.502.
    EXPECT_EQ(color.dw_color, 0x80FF0000u);
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_NEAR(color.a, 0.502f, 0.001f);
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(EntityDlgTest, TextsThatDoNotFitABoolOrConstantAreRefused)
{
    for (const char* parameter : {"dynamic", "mode"}) {
        SCOPED_TRACE(parameter);
        host.asked.clear();
        Choose(parameter);
        const std::string before = page.m_paramlist[size_t(ParameterIndex(parameter))];
        // "yes" is neither TRUE nor FALSE, and not one of the constants a and bee, so one text
        // serves both parameters.
        page.m_parameter = "yes";
        page.OnOK();
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].text, "Invalid parameter");
        EXPECT_EQ(host.asked[0].caption, "Brackenhold 2000");
        // A refused text leaves the old value in the list, not a default.
        EXPECT_EQ(page.m_paramlist[size_t(ParameterIndex(parameter))], before);
    }
}

TEST_F(EntityDlgTest, EditsReachTheSelectedEntities)
{
    Entity* e = PlaceSelected("Omni");
    // Selection mode is switched on before the entity is handed over; from then on edits go to the
    // selected entities as well as to the page's template.
    page.IsSelection(true);
    page.SetTemplate(e);
    EXPECT_EQ(page.m_entity_type, "Parameters of Omni    (id = " + std::to_string(e->GetObjectID()) + "):");
    Choose("intensity");
    EXPECT_EQ(page.m_helpline, " how bright") << "the comment as the definitions hold it";
    // The angle goes into whichever parameter is chosen, here intensity, and reaches the entity
    // without an OnOK.
    page.OnAngle(135);
    EXPECT_EQ(page.m_parameter, "135.00");
    EXPECT_EQ(e->GetParameterStr("intensity")->p_float, 135.0f);
    Choose("mode");
    EXPECT_EQ(page.m_constant, (std::vector<std::string>{"a", "bee"}));
    EXPECT_EQ(page.constant_selection, 0);
    // Takes the position in m_constant, so 1 is "bee"; this too is applied at once.
    page.OnSelchangeConstant(1);
    EXPECT_EQ(std::string(e->GetParameterStr("mode")->p_constant), "bee");
    Choose("dynamic");
    // A double-click on a BOOL flips it without opening an editor: the definitions start it at
    // TRUE, so the entity now holds 0.
    page.OnDblclkParameterlist();
    EXPECT_EQ(e->GetParameterStr("dynamic")->p_bool, 0);
    Choose("count");
    // A number has no editor of its own, so the double-click just moves the focus to the value
    // field.
    page.OnDblclkParameterlist();
    EXPECT_TRUE(page.is_value_focused);
    page.OnEnChangeName("lamp_1");
    EXPECT_EQ(std::string(e->GetVariableName()), "lamp_1");
}

TEST_F(EntityDlgTest, ChoosingAnotherTemplateInSelectionModeAsksToConvert)
{
    Entity* e = PlaceSelected("Omni");
    // 7 differs from the defaults of both templates, 1 for Omni and 2 for Spot, so finding it
    // after the conversion proves that it was carried over.
    e->GetParameterStr("intensity")->p_float = 7.0f;
    page.IsSelection(true);
    page.SetTemplate(e);

    host.QueueMessageBoxAnswer(IDNO);
    // Tree item 2 is Spot. While entities are selected, choosing a template is a request to
    // convert them, so a message box has to be answered before anything changes.
    page.OnSelchangedEntitytree(page.entity_template_tree[2]);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "Selected entity(s) is of type \"Omni\". Do you want to convert it to \"Spot\" ?");
    EXPECT_EQ(host.asked[0].caption, "Brackenhold2");
    EXPECT_EQ(std::string(e->GetName()), "Omni");

    host.QueueMessageBoxAnswer(IDYES);
    page.OnSelchangedEntitytree(page.entity_template_tree[2]);
    EXPECT_EQ(std::string(e->GetName()), "Spot");
    EXPECT_EQ(e->GetParameterStr("intensity")->p_float, 7.0f) << "kept: same name and type";
    // Spot's own default is 9; the 3 comes from the entity as it was under Omni.
    EXPECT_EQ(e->GetParameterStr("count")->p_int, 3) << "kept from the entity";
    EXPECT_EQ(page.CurrentTemplate()->GetName(), std::string("Spot"));

    page.OnSelchangedEntitytree(page.entity_directory_tree[0]);  // a directory: the page stays
    EXPECT_EQ(page.CurrentTemplate()->GetName(), std::string("Spot"));
}

TEST_F(EntityDlgTest, TemplateFileRoundTrip)
{
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<DlgGetName&>(m).new_name = "red"; });
    page.OnSavetemplate();
    const std::string saved = ReadBytes("Brackenhold/Templates/POINT_LIGHT/red");
    // The file has four decimals where the list shows two, and \r\n line ends. The parameters are
    // written in their template order, each as name = value.
    EXPECT_EQ(saved,
              "intensity = 1.0000\r\ndynamic = TRUE\r\ncount = 3\r\nv = 1.0000, 2.0000, 3.0000\r\n"
              "color = 255, 128, 0, 255\r\nlabel = lamp\r\nmode = a\r\nOnHit = 0.0000\r\n");
    EXPECT_EQ(page.m_templates, (std::vector<std::string>{"red"}));

    // Asked again: No asks for another name, Cancel ends without writing.
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<DlgGetName&>(m).new_name = "red"; });
    // The name "red" is taken, so the page asks first. No brings the name dialog back, and its
    // Cancel ends the save, which is why the last thing asked is a dialog and not the message box.
    host.QueueMessageBoxAnswer(IDNO);
    host.QueueDialogAnswer(IDCANCEL);
    page.OnSavetemplate();
    EXPECT_EQ(host.asked.back().is_dialog, true);
    // From Brackenhold/Templates/POINT_LIGHT, two steps up lead to Brackenhold/out, the path
    // checked below. The name must not place a file there.
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<DlgGetName&>(m).new_name = "..\\..\\out"; });
    page.OnSavetemplate();
    EXPECT_FALSE(std::filesystem::exists("Brackenhold/out"));

    // Written by hand to differ from what the page saves: leading spaces, no spaces around "=", a
    // name in other capitals, a vector and a colour one component short, and a stray line after
    // label.
    WriteBytes("Brackenhold/Templates/POINT_LIGHT/red",
               "  intensity = 4.5\r\nIntensity = 9\r\nv=1.5, 2\r\ncolor = 10, 20, 30\r\ndynamic = false\r\n"
               "label = first\r\nsecond line\r\n");
    Entity* e = PlaceSelected("Omni");
    page.OnSelchangeTemplate(0);
    Entity* t = page.CurrentTemplate();
    EXPECT_EQ(t->GetParameterStr("intensity")->p_float, 4.5f) << "Intensity is another name";
    // The missing third component reads as 0, and so does the missing alpha in the colour below:
    // 10, 20, 30 gives 0x000A141E.
    EXPECT_EQ(t->GetParameterStr("v")->p_vector3, _D3DVECTOR(1.5f, 2.0f, 0.0f));
    EXPECT_EQ(t->GetParameterStr("color")->p_color.dw_color, 0x000A141Eu);
    EXPECT_EQ(t->GetParameterStr("dynamic")->p_bool, 0);
    EXPECT_EQ(std::string(t->GetParameterStr("label")->p_string), "first");
    // Loading a template also passes its values on to the selected entity, not just to the page.
    EXPECT_EQ(e->GetParameterStr("intensity")->p_float, 4.5f);
}

TEST_F(EntityDlgTest, FileBrowserStartsInTheTypesRoot)
{
    struct Case {
        const char* type;
        const char* root;
        const char* pattern;
    };
    const Case cases[] = {{"PARTICLE", "Models\\Particles", "*.psf"},
                          {"corona", "Textures", "*"},
                          {"MUSIC", "Scripts\\Music", "*.mus"},
                          {"CABLE", "Scripts\\Materials", "*.mtl"},
                          {"OTHER", ".\\", "*"}};
    for (const Case& c : cases) {
        std::string root, pattern;
        // The root and pattern depend on the type alone; "corona" shows that its case doesn't
        // matter, and an unlisted type such as OTHER falls back to the current folder with "*".
        EntityDlg::BrowseRoot(c.type, root, pattern);
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(pattern, c.pattern);
    }
    page.OnSelchangedEntitytree(page.entity_template_tree[0]);  // Hum: a FILENAME parameter
    Choose("file");
    std::string asked_folder;
    host.QueueDialogAnswer(IDOK, [&](DialogModel& m) {
        auto& d = static_cast<MyFileDialog&>(m);
        // The strings are joined so that one comparison covers all three. The root is "Sounds"
        // while the lower-case "sounds" is the folder part of the parameter's present value,
        // sounds\hum.wav.
        asked_folder = d.rootdir + "|" + d.defaultdir + "|" + d.pattern;
        d.selected_file = "Sounds\\loop\\b.wav";
    });
    page.OnBrowse();
    EXPECT_EQ(asked_folder, "Sounds|sounds|*");
    EXPECT_EQ(page.m_paramlist[0], "file = Sounds\\loop\\b.wav");
}

TEST(EntityDlgValueTest, ComponentsOfTemplateValues)
{
    // The index counts from 0: in "10, 20,30" component 2 is 30. An index past the last component
    // gives 0, as an empty text does.
    EXPECT_EQ(EntityDlg::GetIntParamFromStr("10, 20,30", 2), 30);
    EXPECT_EQ(EntityDlg::GetIntParamFromStr("10, 20", 3), 0);
    // Tabs are skipped like spaces, and the exponent is read before the x ends the number, so
    // -2e1x gives -20.
    EXPECT_FLOAT_EQ(EntityDlg::GetFloatParamFromStr("1.5, \t-2e1x", 1), -20.0f);
    EXPECT_EQ(EntityDlg::GetFloatParamFromStr("", 0), 0.0f);
}

// The actor templates too; the controller has no actor groups and no weapons.
class EntityDlgNoGroupsTest : public EntityDlgTest {
protected:
    const char* Definitions() const override
    {
        // Static, because the caller receives a bare pointer into this string and uses it after
        // the function has returned.
        static const std::string both = std::string(DEFINITIONS) + "\n" + ACTOR_DEFINITIONS;
        return both.c_str();
    }
};

// The actor templates with two actor groups and two weapons.
class EntityDlgActorTest : public EntityDlgNoGroupsTest {
protected:
    // Groups and weapons are filled in before the base set-up initialises the page. The flag true
    // creates a group on first use, and the second call for "Soldiers" adds to the same group, so
    // it ends up with both files.
    void SetUp() override
    {
        CInterface& controller = globals.Controller();
        for (const char* file : {"soldier", "officer"}) controller.GetActorDefGroup("Soldiers", true)->AddDefFile(file);
        controller.GetActorDefGroup("Bots", true)->AddDefFile("officer");
        controller.GetWeaponDefList()->AddString("sig");
        controller.GetWeaponDefList()->AddString("rifle");
        EntityDlgTest::SetUp();
    }
};

// The definitions give each list the placeholder x. Showing the template swaps the lists for the
// controller's groups, definitions and weapons, and then replaces each x, in the shown template as
// well as in the selected entity.
TEST_F(EntityDlgActorTest, ShowingAnActorFillsItsListsFromTheControllerAndReplacesPlaceholders)
{
    Entity* e = PlaceSelected("Soldier");
    // Cleared after the entity is placed, so that the 1 checked further down can only come from
    // showing it.
    globals.Controller().project_file_need_save = 0;
    page.IsSelection(true);
    page.SetTemplate(e);
    Entity* t = page.CurrentTemplate();
    EXPECT_EQ(Constants(t, "class"), (std::vector<std::string>{"Soldiers", "Bots"}));
    // The replacement class is not one of the listed groups, so a shown value need not appear
    // among its constants.
    EXPECT_EQ(Value(t, "class"), "Special");
    // "Special" names no group: the first group's definitions are offered, and "x" is not one of them.
    EXPECT_EQ(Constants(t, "model_script"), (std::vector<std::string>{"soldier", "officer"}));
    EXPECT_EQ(Value(t, "model_script"), "Vantle");
    // The model chosen for the actor is also stored as the default of the group that was asked,
    // here the first one.
    EXPECT_STREQ(globals.Controller().GetActorDefGroup("Soldiers", false)->GetDefaultDefFile(), "Vantle");
    // "none" is put in front of the controller's weapons, so the first real weapon is at index 1.
    EXPECT_EQ(Constants(t, "weapon"), (std::vector<std::string>{"none", "sig", "rifle"}));
    EXPECT_EQ(Value(t, "weapon"), "sig") << "an actor's placeholder weapon";
    for (const char* name : {"class", "model_script", "weapon"}) EXPECT_EQ(Value(e, name), Value(t, name)) << name;
    EXPECT_EQ(globals.Controller().project_file_need_save, 1);
    EXPECT_EQ(page.m_paramlist[0], "class = Special");

    // A listed value stays, compared ignoring case; the group of the class becomes its default.
    Choose("class");
    page.m_parameter = "bots";
    page.OnOK();
    Choose("model_script");
    page.m_parameter = "OFFICER";
    page.OnOK();
    EXPECT_EQ(Value(e, "model_script"), "OFFICER");
    EXPECT_EQ(Constants(t, "model_script"), (std::vector<std::string>{"officer"}));
    // The default takes the spelling that was typed, not the one in the group's list.
    EXPECT_STREQ(globals.Controller().GetActorDefGroup("Bots", false)->GetDefaultDefFile(), "OFFICER");
}

TEST_F(EntityDlgActorTest, ADeadBodyTakesItsClassFromItsClassParameterAndItsWeaponPlaceholderIsNone)
{
    ChooseTemplate("Body");
    Entity* t = page.CurrentTemplate();
    // model_script comes before class here: the class text is still empty, so the first group is asked.
    EXPECT_EQ(Constants(t, "model_script"), (std::vector<std::string>{"soldier", "officer"}));
    EXPECT_EQ(Value(t, "model_script"), "OFFICER") << "listed in the first group, ignoring case";
    EXPECT_EQ(Value(t, "class"), "Bots");
    // The same placeholder x gives "none" for a body where a live actor gets "sig".
    EXPECT_EQ(Value(t, "weapon"), "none");
    // Differs from weapon in its capital and in being an INT; the list filling must leave its
    // value and its empty constant list alone.
    EXPECT_EQ(t->GetParameterStr("Weapon")->p_int, 4) << "a number parameter takes no name from the lists";
    EXPECT_EQ(t->GetParameterStr("Weapon")->constant_count, 0);
}

TEST_F(EntityDlgNoGroupsTest, WithoutGroupsAnActorsModelBecomesTheDefault)
{
    ChooseTemplate("Soldier");
    // With no groups the class list is emptied, not left with the placeholder, and the model still
    // gets its fallback.
    EXPECT_TRUE(Constants(page.CurrentTemplate(), "class").empty());
    EXPECT_EQ(Value(page.CurrentTemplate(), "model_script"), "Vantle");
}

TEST_F(EntityDlgActorTest, ADoubleClickOpensTheEditorThatFitsTheParameter)
{
    struct Case {
        const char* template_name;
        const char* parameter;
        // Compared with the caption the scripted host records, which for a dialog is its class
        // name.
        const char* dialog;           // the dialog asked for, "" for none
        // Compared by address: script and OnDeath must use the command syntax and conditions the
        // condition syntax.
        const CScriptSyntax* syntax;  // the script editor's syntax
        bool is_colour_asked;
        bool is_value_focused;
    };
    // clang-format off
    const Case cases[] = {
        {"Soldier", "script",     "CScriptDialog", &command_syntax,   false, false},
        {"Soldier", "OnDeath",    "CScriptDialog", &command_syntax,   false, false},
        {"Soldier", "conditions", "CScriptDialog", &condition_syntax, false, false},
        {"Omni",    "OnHit",      "",              nullptr,           false, false},  // a FLOAT: nothing
        {"Omni",    "color",      "",              nullptr,           true,  false},
        {"Omni",    "count",      "",              nullptr,           false, true},
        {"Omni",    "label",      "",              nullptr,           false, true},   // a STRING of no script name
        {"Hum",     "file",       "MyFileDialog",  nullptr,           false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.template_name) + " " + c.parameter);
        ChooseTemplate(c.template_name);
        Choose(c.parameter);
        // What the case before recorded is cleared here, since the checks below count only what
        // this double-click caused.
        host.asked.clear();
        page_host.offered.clear();
        page.is_value_focused = false;
        const CScriptSyntax* syntax = nullptr;
        host.QueueDialogAnswer(IDCANCEL, [&](DialogModel& m) {
            // The answer runs for any kind of dialog, so the cast is checked: the file dialog
            // leaves syntax null, as its row expects.
            if (auto* script = dynamic_cast<CScriptDialog*>(&m)) syntax = script->m_syntax;
        });
        page.OnDblclkParameterlist();
        if (*c.dialog) {
            ASSERT_EQ(host.asked.size(), 1u);
            EXPECT_EQ(host.asked[0].caption, c.dialog);
        } else {
            EXPECT_TRUE(host.asked.empty());
            host.QueueDialogAnswer(IDCANCEL);  // drop the unused answer
            DlgGetName unused;
            DoModal(unused);
        }
        EXPECT_EQ(syntax, c.syntax);
        EXPECT_EQ(page_host.offered.size(), c.is_colour_asked ? 1u : 0u);
        EXPECT_EQ(page.is_value_focused, c.is_value_focused);
    }
}

TEST_F(EntityDlgActorTest, TheScriptEditorStartsOnTheTypedTextAndItsOkReachesTheSelection)
{
    Entity* e = PlaceSelected("Soldier");
    page.IsSelection(true);
    page.SetTemplate(e);
    Choose("script");
    EXPECT_EQ(page.m_parameter, "Wait 1");
    page.m_parameter = "Wait 2";  // typed, not applied
    std::string offered;
    // Reads the script as the editor opens, before Cancel is returned.
    host.QueueDialogAnswer(IDCANCEL, [&](DialogModel& m) { offered = static_cast<CScriptDialog&>(m).m_script; });
    page.OnDblclkParameterlist();
    EXPECT_EQ(offered, "Wait 2");
    EXPECT_EQ(Value(e, "script"), "Wait 1") << "Cancel changes nothing";

    // One OK has to update four places: the entity, the page's template, the edit field and the
    // list line. The line break shows that a script of several lines is kept whole.
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<CScriptDialog&>(m).m_script = "Wait 3\r\nGo"; });
    page.OnDblclkParameterlist();
    EXPECT_EQ(Value(e, "script"), "Wait 3\r\nGo");
    EXPECT_EQ(Value(page.CurrentTemplate(), "script"), "Wait 3\r\nGo");
    EXPECT_EQ(page.m_parameter, "Wait 3\r\nGo");
    EXPECT_EQ(page.m_paramlist[size_t(ParameterIndex("script"))], "script = Wait 3\r\nGo");
}

TEST_F(EntityDlgTest, TheColourDialogStartsOnTheColourAndKeepsAlpha)
{
    Entity* e = PlaceSelected("Omni");
    page.IsSelection(true);
    page.SetTemplate(e);
    Choose("color");  // 255 128 0 255
    page.OnDblclkParameterlist();
    ASSERT_EQ(page_host.offered.size(), 1u);
    // The dialog orders the bytes blue, green, red from the top, while dw_color has alpha, red,
    // green, blue. So 255 128 0 is offered as 0x000080FF but stored as 0xFFFF8000.
    EXPECT_EQ(page_host.offered[0], 0x000080FFu) << "red in the low byte, as the colour dialog takes it";
    EXPECT_EQ(e->GetParameterStr("color")->p_color.dw_color, 0xFFFF8000u) << "Cancel changes nothing";

    page_host.chosen = 0x00332211u;  // red 0x11, green 0x22, blue 0x33
    page.OnDblclkParameterlist();
    // Checks the page's template and the entity alike. The chosen colour carries no alpha, so the
    // old 255 must survive: 0x00332211 becomes 0xFF112233, with the float channels recomputed to
    // match.
    for (Entity* holder : {page.CurrentTemplate(), e}) {
        const COLOR& c = holder->GetParameterStr("color")->p_color;
        EXPECT_EQ(c.dw_color, 0xFF112233u);
        EXPECT_FLOAT_EQ(c.r, 17.0f / 255.0f);
        EXPECT_FLOAT_EQ(c.b, 51.0f / 255.0f);
        EXPECT_FLOAT_EQ(c.a, 1.0f);
    }
    EXPECT_EQ(page.m_parameter, "17, 34, 51, 255");
    EXPECT_EQ(page.m_paramlist[size_t(ParameterIndex("color"))], "color = 17, 34, 51, 255");
}

TEST_F(EntityDlgTest, TheWindowHearsOfRefillsFromTheSceneAndShowsTheEditorsAgainWhenShown)
{
    const int before = page_host.changes;
    Entity* e = PlaceSelected("Spot");
    page.Clear();
    page.IsSelection(true);
    page.SetTemplate(e);
    // Compares with the count taken at the start, because initialising the page has its own
    // changes; how many refills happen is left open.
    EXPECT_GT(page_host.changes, before);
    EXPECT_STREQ(page.CurrentTemplate()->GetName(), "Spot");

    Choose("count");
    // Changes the value behind the page's back and empties the edit field, so that a reload can be
    // seen. Hiding must leave the field empty, and showing must fetch 11 from the template again.
    page.CurrentTemplate()->GetParameterStr("count")->p_int = 11;
    page.m_parameter.clear();
    page.OnShowWindow(false);
    EXPECT_EQ(page.m_parameter, "");
    page.OnShowWindow(true);
    EXPECT_EQ(page.m_parameter, "11");
}

TEST_F(EntityDlgTest, AnsweringNoToTheConversionLeavesTheTreeOnTheShownTemplate)
{
    Entity* e = PlaceSelected("Omni");
    page.IsSelection(true);
    page.SetTemplate(e);
    const int shown = page.tree_selection;
    host.QueueMessageBoxAnswer(IDNO);
    // The click has already asked for Spot when the question comes up, so after No the selection
    // must be put back on Omni or the tree and the parameter list would disagree.
    page.OnSelchangedEntitytree(page.entity_template_tree[2]);
    EXPECT_EQ(page.tree_selection, shown);
    EXPECT_STREQ(page.CurrentTemplate()->GetName(), "Omni");
}

TEST_F(EntityDlgTest, TheControllersPageTogglesTheToolWindowWithItsKeyAndEscape)
{
    CInterface& controller = globals.Controller();
    // Makes the tool window together with an entity page of the controller's own, so this test
    // uses that page and not the fixture's.
    controller.InitConsole();
    EntityDlg* own = controller.entity_dlg;
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->CurrentTemplate()->GetName(), "Omni") << "built when the tool window is made";
    controller.ShowEntityWindow();
    ASSERT_TRUE(controller.console->IsWindowVisible());
    ASSERT_TRUE(controller.console->IsPageVisible(CONSOLE_PAGE_ENTITY));

    EXPECT_FALSE(own->PreTranslateMessage(WM_KEYDOWN, 'E')) << "no other hot key on the page";
    EXPECT_FALSE(own->PreTranslateMessage(WM_KEYUP, 0xC0));
    EXPECT_TRUE(controller.console->IsWindowVisible());
    // The toggle acts on the key and still returns false, so the return value says nothing about
    // whether the key did something.
    EXPECT_FALSE(own->PreTranslateMessage(WM_KEYDOWN, 0xC0)) << "the page's own handling follows";
    EXPECT_FALSE(controller.console->IsWindowVisible());
    EXPECT_EQ(controller.console_onscreen, 0);
    // The window is hidden at this point, so the toggle brings it back; with the window open the
    // same call would hide it.
    own->OnCancel();
    EXPECT_TRUE(controller.console->IsWindowVisible()) << "Escape is the toggle: it shows the window again";
    EXPECT_TRUE(controller.console->IsPageVisible(CONSOLE_PAGE_ENTITY));
}

TEST_F(EntityDlgTest, APageThatGoesTellsItsWindow)
{
    FakePageHost other;
    auto gone = std::make_unique<EntityDlg>();
    gone->SetHost(&other);
    // Ends the page while its host is still attached. Each page tells its own host, so the
    // fixture's page_host must hear nothing.
    gone.reset();
    EXPECT_TRUE(other.is_gone);
    EXPECT_FALSE(page_host.is_gone);
}

// Two templates of one name in two directories, and one without a directory.
class EntityDlgSameNamesTest : public EntityDlgTest {
protected:
    const char* Definitions() const override
    {
        // The two Lamps differ in type and parameters, so the type alone tells which one a tree
        // item leads to. Loose has no directory part in its name.
        return "#Lights\\Lamp\n#Type <POINT_LIGHT>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n"
               "    MODEL BOX\n}\n#Parameters\n{\n    FLOAT intensity = 1.0;\n}\n\n"
               "#Sounds\\Lamp\n#Type <AMBIENT_SOUND>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n"
               "    MODEL BOX\n}\n#Parameters\n{\n    INT volume = 3;\n}\n\n"
               "#Loose\n#Type <DUMMY>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n"
               "    MODEL BOX\n}\n#Parameters\n{\n    INT n = 1;\n}\n";
    }
};

TEST_F(EntityDlgSameNamesTest, BothItemsOfOneNameStandForTheLastTemplateUnderItsDirectory)
{
    ASSERT_EQ(page.entity_template, (std::vector<std::string>{"Lamp", "Lamp", "Loose"}));
    ASSERT_EQ(page.entity_directory, (std::vector<std::string>{"Lights", "Sounds"}));
    const int sounds = page.entity_directory_tree[1];
    for (int s : {0, 1}) {
        SCOPED_TRACE(s);
        // Templates are looked up by name, so both items map to index 1, the Lamp under Sounds,
        // and both hang below that directory even though Lights is listed too.
        EXPECT_EQ(page.real_entity_template_index[size_t(s)], 1) << "the last template of that name";
        EXPECT_EQ(page.tree[size_t(page.entity_template_tree[size_t(s)])].parent, sounds);
    }
    EXPECT_EQ(page.tree[size_t(page.entity_template_tree[2])].parent, -1) << "no directory: at the root";
    // The first "POINT_LIGHT" has no tree item of its own, so the page starts empty.
    EXPECT_EQ(page.CurrentTemplate(), nullptr);
    // Clicking the first Lamp item therefore brings up the AMBIENT_SOUND template and not the
    // POINT_LIGHT one.
    page.OnSelchangedEntitytree(page.entity_template_tree[0]);
    EXPECT_STREQ(page.CurrentTemplate()->GetTypeStr(), "AMBIENT_SOUND");
}

}  // namespace

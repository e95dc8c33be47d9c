#include "windows/EntityDlg.h"

#include "entities/EntityParser.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/SmallDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>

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

class EntityDlgTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        WriteBytes("entities.def", DEFINITIONS);
        parser = std::make_unique<EntityParser>("entities.def");
        globals.Controller().entity_parser = parser.get();
        page.OnInitDialog();
    }
    // Puts a copy of template `name` into the scene, selected.
    Entity* PlaceSelected(const char* name)
    {
        Entity* e = new Entity(*parser->GetTemplate(name, 0));
        EXPECT_TRUE(globals.Scene().NewEntityCreated(e, 1));
        return e;
    }
    int ParameterIndex(const char* name) { return page.CurrentTemplate()->GetParameterIndex(name); }
    void Choose(const char* name) { page.OnSelchangeParameterlist(ParameterIndex(name)); }

    bh_test::TempDir dir;
    std::unique_ptr<EntityParser> parser;
    EntityDlg page;
    ScriptedDialogHost host;
};

TEST_F(EntityDlgTest, TreeHoldsSortedDirectoriesAndStartsOnThePointLight)
{
    ASSERT_EQ(page.entity_directory, (std::vector<std::string>{"Lights", "Sounds"}));
    EXPECT_EQ(page.entity_template, (std::vector<std::string>{"Hum", "Omni", "Spot"}));
    ASSERT_EQ(page.tree.size(), 5u);
    EXPECT_EQ(page.tree[size_t(page.entity_template_tree[0])].parent, page.entity_directory_tree[1]);
    EXPECT_EQ(page.CurrentTemplate()->GetName(), std::string("Omni"));
    EXPECT_EQ(page.tree_selection, page.entity_template_tree[1]);
    EXPECT_EQ(page.m_entity_type, "Parameters of Omni:");
    ASSERT_EQ(page.m_paramlist.size(), 8u);
    EXPECT_EQ(page.m_paramlist[0], "intensity = 1.00");
    EXPECT_EQ(page.m_paramlist[1], "dynamic = TRUE");
    EXPECT_EQ(page.m_paramlist[3], "v = 1.00, 2.00, 3.00");
    EXPECT_EQ(page.m_paramlist[4], "color = 255, 128, 0, 255");
    EXPECT_EQ(page.m_paramlist[6], "mode = a");
}

TEST_F(EntityDlgTest, TypedValuesConvertByType)
{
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
        page.m_parameter = c.text;
        page.OnOK();
        EXPECT_EQ(page.m_paramlist[size_t(ParameterIndex(c.parameter))], c.shown);
    }
    Choose("color");
    page.m_parameter = "255 0 0 128";
    page.OnOK();
    const COLOR& color = page.CurrentTemplate()->GetParameterStr("color")->p_color;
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
        page.m_parameter = "yes";
        page.OnOK();
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].text, "Invalid parameter");
        EXPECT_EQ(host.asked[0].caption, "Brackenhold 2000");
        EXPECT_EQ(page.m_paramlist[size_t(ParameterIndex(parameter))], before);
    }
}

TEST_F(EntityDlgTest, EditsReachTheSelectedEntities)
{
    Entity* e = PlaceSelected("Omni");
    page.IsSelection(true);
    page.SetTemplate(e);
    EXPECT_EQ(page.m_entity_type, "Parameters of Omni    (id = " + std::to_string(e->GetObjectID()) + "):");
    Choose("intensity");
    EXPECT_EQ(page.m_helpline, " how bright") << "the comment as the definitions hold it";
    page.OnAngle(135);
    EXPECT_EQ(page.m_parameter, "135.00");
    EXPECT_EQ(e->GetParameterStr("intensity")->p_float, 135.0f);
    Choose("mode");
    EXPECT_EQ(page.m_constant, (std::vector<std::string>{"a", "bee"}));
    EXPECT_EQ(page.constant_selection, 0);
    page.OnSelchangeConstant(1);
    EXPECT_EQ(std::string(e->GetParameterStr("mode")->p_constant), "bee");
    Choose("dynamic");
    page.OnDblclkParameterlist();
    EXPECT_EQ(e->GetParameterStr("dynamic")->p_bool, 0);
    Choose("count");
    page.OnDblclkParameterlist();
    EXPECT_TRUE(page.is_value_focused);
    page.OnEnChangeName("lamp_1");
    EXPECT_EQ(std::string(e->GetVariableName()), "lamp_1");
}

TEST_F(EntityDlgTest, ChoosingAnotherTemplateInSelectionModeAsksToConvert)
{
    Entity* e = PlaceSelected("Omni");
    e->GetParameterStr("intensity")->p_float = 7.0f;
    page.IsSelection(true);
    page.SetTemplate(e);

    host.QueueMessageBoxAnswer(IDNO);
    page.OnSelchangedEntitytree(page.entity_template_tree[2]);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "Selected entity(s) is of type \"Omni\". Do you want to convert it to \"Spot\" ?");
    EXPECT_EQ(host.asked[0].caption, "Brackenhold2");
    EXPECT_EQ(std::string(e->GetName()), "Omni");

    host.QueueMessageBoxAnswer(IDYES);
    page.OnSelchangedEntitytree(page.entity_template_tree[2]);
    EXPECT_EQ(std::string(e->GetName()), "Spot");
    EXPECT_EQ(e->GetParameterStr("intensity")->p_float, 7.0f) << "kept: same name and type";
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
    EXPECT_EQ(saved,
              "intensity = 1.0000\r\ndynamic = TRUE\r\ncount = 3\r\nv = 1.0000, 2.0000, 3.0000\r\n"
              "color = 255, 128, 0, 255\r\nlabel = lamp\r\nmode = a\r\nOnHit = 0.0000\r\n");
    EXPECT_EQ(page.m_templates, (std::vector<std::string>{"red"}));

    // Asked again: No asks for another name, Cancel ends without writing.
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<DlgGetName&>(m).new_name = "red"; });
    host.QueueMessageBoxAnswer(IDNO);
    host.QueueDialogAnswer(IDCANCEL);
    page.OnSavetemplate();
    EXPECT_EQ(host.asked.back().is_dialog, true);
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<DlgGetName&>(m).new_name = "..\\..\\out"; });
    page.OnSavetemplate();
    EXPECT_FALSE(std::filesystem::exists("Brackenhold/out"));

    WriteBytes("Brackenhold/Templates/POINT_LIGHT/red",
               "  intensity = 4.5\r\nIntensity = 9\r\nv=1.5, 2\r\ncolor = 10, 20, 30\r\ndynamic = false\r\n"
               "label = first\r\nsecond line\r\n");
    Entity* e = PlaceSelected("Omni");
    page.OnSelchangeTemplate(0);
    Entity* t = page.CurrentTemplate();
    EXPECT_EQ(t->GetParameterStr("intensity")->p_float, 4.5f) << "Intensity is another name";
    EXPECT_EQ(t->GetParameterStr("v")->p_vector3, _D3DVECTOR(1.5f, 2.0f, 0.0f));
    EXPECT_EQ(t->GetParameterStr("color")->p_color.dw_color, 0x000A141Eu);
    EXPECT_EQ(t->GetParameterStr("dynamic")->p_bool, 0);
    EXPECT_EQ(std::string(t->GetParameterStr("label")->p_string), "first");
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
        EntityDlg::BrowseRoot(c.type, root, pattern);
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(pattern, c.pattern);
    }
    page.OnSelchangedEntitytree(page.entity_template_tree[0]);  // Hum: a FILENAME parameter
    Choose("file");
    std::string asked_folder;
    host.QueueDialogAnswer(IDOK, [&](DialogModel& m) {
        auto& d = static_cast<MyFileDialog&>(m);
        asked_folder = d.rootdir + "|" + d.defaultdir + "|" + d.pattern;
        d.selected_file = "Sounds\\loop\\b.wav";
    });
    page.OnBrowse();
    EXPECT_EQ(asked_folder, "Sounds|sounds|*");
    EXPECT_EQ(page.m_paramlist[0], "file = Sounds\\loop\\b.wav");
}

TEST(EntityDlgValueTest, ComponentsOfTemplateValues)
{
    EXPECT_EQ(EntityDlg::GetIntParamFromStr("10, 20,30", 2), 30);
    EXPECT_EQ(EntityDlg::GetIntParamFromStr("10, 20", 3), 0);
    EXPECT_FLOAT_EQ(EntityDlg::GetFloatParamFromStr("1.5, \t-2e1x", 1), -20.0f);
    EXPECT_EQ(EntityDlg::GetFloatParamFromStr("", 0), 0.0f);
}

}  // namespace

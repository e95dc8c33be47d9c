// The script editor without a window: the object-name list and its filters, the check with its messages
// asked through a scripted dialog host, the caret help, completion and the file parameter.

#include "entities/ScriptDialog.h"

#include "entities/Entity.h"
#include "entities/ScriptSyntax.h"
#include "foundation/RegistryClass.h"
#include "objects/BrushTestSetup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// clang-format off
const char* const SYNTAX =
    "#OpenDoor\n{\n\t!desc = \"Opens a door.\";\n\tdoor = Object, door_01, \"The door entity\";\n}\n"
    "#Wait\n{\n\t!desc = \"Waits.\";\n\tseconds = Float, 1.0, \"How long\";\n}\n"
    "#SetCount\n{\n\tcount = Int, 1, \"How many\";\n\tvisible = Bool, true, \"Shown\";\n}\n"
    "#Say\n{\n\t!desc = \"Says a text.\";\n\twho = Object, none, \"Speaker\";\n\ttext = String, hi, \"Words\";\n}\n"
    "#WaitFor\n{\n\tthing = Object, none, \"What\";\n}\n";
// clang-format on

class ScriptDialogTest : public BrushTest {
protected:
    void SetUp() override
    {
        std::ofstream("syntax.def") << SYNTAX;
        syntax = std::make_unique<CScriptSyntax>("syntax.def");
        ASSERT_EQ(syntax->GetCount(), 5);
        dialog.SetScriptSyntax(syntax.get());
    }
    Entity* AddEntity(const char* type, const char* variable_name)
    {
        auto* e = new Entity;
        e->SetStrType(type);
        e->SetVariableName(variable_name);
        EXPECT_TRUE(scene.NewEntityCreated(e, 0));
        return e;
    }
    void AddBrush(const char* name)
    {
        Brush* b = brush_test::MakeBrush(BRUSH_BOX, {0, 0, 0}, {16, 16, 16}, {8, 8, 8}).release();
        ASSERT_TRUE(scene.AddBrush(b));
        b->SetName(name);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& q : host.asked) texts.push_back(q.text);
        return texts;
    }

    bh_test::TempDir dir;
    ScriptedDialogHost host;
    std::unique_ptr<CScriptSyntax> syntax;
    CScriptDialog dialog;
};

TEST_F(ScriptDialogTest, TheObjectListTakesNamedEntitiesAndBrushesFilteredByType)
{
    AddEntity("door", "door_010");
    AddEntity("Light", "lamp");
    AddEntity("door", "door_01");
    AddEntity("light", "none");  // no script name: no type either
    AddEntity("ammo", nullptr);
    AddBrush("Crate");
    AddBrush("none");
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.object_types, (std::vector<std::string>{"____ALL____", "__BRUSHES__", "DOOR", "LIGHT"}));
    EXPECT_EQ(dialog.object_types[size_t(dialog.selected_type)], "____ALL____");
    EXPECT_EQ(dialog.object_names, (std::vector<std::string>{"Crate", "door_01", "door_010", "lamp"}));

    dialog.OnSelchangeObjType(1);  // __BRUSHES__
    EXPECT_EQ(dialog.object_names, (std::vector<std::string>{"Crate"}));
    dialog.OnSelchangeObjType(2);  // DOOR: entities of that type, ignoring case, no brushes
    EXPECT_EQ(dialog.object_names, (std::vector<std::string>{"door_01", "door_010"}));
    dialog.OnSelchangeObjType(0);
    dialog.OnDupNames(true);  // "door_01" comes after "door_010", which begins with it: hidden
    EXPECT_EQ(dialog.object_names, (std::vector<std::string>{"Crate", "door_010", "lamp"}));

    // The check box's state is kept in the settings for the next window.
    CScriptDialog next;
    next.OnInitDialog();
    EXPECT_TRUE(next.hide_duplicates);
}

TEST_F(ScriptDialogTest, ACleanScriptEndsWithTheSummaryOfNoErrors)
{
    AddEntity("door", "door_01");
    EXPECT_EQ(dialog.OnParse("\r\n// a comment\r\nOpenDoor door_01\r\n  !wait ( rand 1 2 )\r\nSetCount 3 TRUE\r\n"), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Check ended. 0 errors found."}));
    EXPECT_EQ(host.asked[0].caption, "Check result");
}

TEST_F(ScriptDialogTest, EachFaultOfALineGivesItsMessageAndCountsOnce)
{
    AddEntity("door", "door_01");
    AddBrush("Crate");
    host.QueueMessageBoxAnswer(IDRETRY);  // the unknown command
    host.QueueMessageBoxAnswer(IDRETRY);  // too many parameters
    const std::string script =
        "!Jump high\r\n"         // 1: unknown, shown as written
        "Wait 1 2\r\n"           // 2: one too many, and no "only" message after it
        "SetCount 3.5 on\r\n"    // 3: an Int of 3.5 and a Bool of on
        "Say\r\n"                // 4: two parameters, none given
        "Say Crate ?\r\n"        // 5: a brush name; '?' takes any type
        "OpenDoor DOOR_01\r\n";  // 6: names ignore case
    EXPECT_EQ(dialog.OnParse(script), 5);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Unrecognized command \"!Jump\" at line 1",
                           "Command Wait has too many parameters at line 2",
                           "Invalid paramerer 1 : \"3.5\" at line 3",
                           "Invalid paramerer 2 : \"on\" at line 3",
                           "Command Say has 2 parameters, but only 0 of them were specified at line 4",
                           "Check ended. 5 errors found.",
                       }));
    EXPECT_EQ(host.asked[0].type & MB_TYPEMASK, MB_RETRYCANCEL);
    EXPECT_EQ(host.asked[2].type & MB_TYPEMASK, MB_OK);
}

TEST_F(ScriptDialogTest, CancelEndsTheCheckWithoutTheSummary)
{
    host.QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(dialog.OnParse("Nothing\r\nAlso nothing\r\n"), -1);
    EXPECT_EQ(host.asked.size(), 1u);
}

TEST_F(ScriptDialogTest, AnObjectHiddenByTheTypeFilterIsStillValidAndLongLinesAreReadWhole)
{
    AddEntity("door", "door_01");
    AddEntity("light", "lamp");
    dialog.OnInitDialog();
    dialog.OnSelchangeObjType(1);  // brushes only
    const std::string long_text(3000, 'x');
    EXPECT_EQ(dialog.OnParse("OpenDoor lamp\r\nSay door_01 " + long_text + "\r\n"), 0);
    // One line of 3,000 characters is one line: its parameter is checked with the rest of it.
    EXPECT_EQ(dialog.OnParse("Say door_01 " + long_text + " extra\r\n"), 1);
}

TEST_F(ScriptDialogTest, TheCaretHelpFollowsTheTermAndItsParameters)
{
    const std::string line = "Say  guard   hello";
    struct Case {
        int column;
        std::string description;
    };
    const std::vector<Case> cases = {
        {0, "Says a text."},
        {3, "Says a text."},
        {4, "who (Object) :   Speaker"},  // the blanks before the first parameter
        {10, "who (Object) :   Speaker"},
        {12, "text (String) :   Words"},  // the blanks before the second
        {18, "text (String) :   Words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const CScriptDialog::Help help = dialog.UpdateDescriptionEdit(line, c.column, true);
        EXPECT_TRUE(help.is_description_set);
        EXPECT_EQ(help.description, c.description);
        EXPECT_EQ(help.syntax, "Say   who,   text");
    }
    // After a blank behind the last parameter of a complete line: emptied.
    const CScriptDialog::Help after = dialog.UpdateDescriptionEdit(line + " ", 19, false);
    EXPECT_TRUE(after.is_description_set);
    EXPECT_EQ(after.description, "");
    EXPECT_FALSE(after.is_syntax_set);
    // Unknown terms and empty lines leave both panes as they are.
    EXPECT_FALSE(dialog.UpdateDescriptionEdit("Jump 1", 5, true).is_description_set);
    EXPECT_FALSE(dialog.UpdateDescriptionEdit("   ", 1, true).is_syntax_set);
}

TEST_F(ScriptDialogTest, CompletionInsertsTheRestOfOneMatchOrTheCommonPartOfSeveral)
{
    AddEntity("door", "door_north");
    AddEntity("door", "door_nook");
    AddEntity("light", "lamp");
    dialog.OnInitDialog();
    struct Case {
        std::string line;
        int column;
        std::string inserted;
    };
    const std::vector<Case> cases = {
        {"Ope", 3, "nDoor "},  // one matching term: the rest and a blank
        {"Wai", 3, "t"},       // Wait and WaitFor differ before their ends: no blank
        {"wa", 1, ""},         // split at the caret: "w" and "a": no term ends in "a"
        {"Xyz", 3, ""},
        {"Ope", 5, ""},                // past an unknown first token
        {"OpenDoor do", 11, "or_no"},  // an Object parameter: the object list
        {"OpenDoor l", 10, "amp "},
        {"OpenDoor ", 9, ""},         // everything matches an empty prefix: the common part is empty
        {"Wait 1", 6, ""},            // a Float parameter completes nothing
        {"OpenDoor lamp x", 15, ""},  // past the parameters
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + "|" + std::to_string(c.column));
        EXPECT_EQ(dialog.Completion(c.line, c.column), c.inserted);
    }
}

TEST_F(ScriptDialogTest, AFileParameterIsItsPathInsideTheGameFolder)
{
    struct Case {
        const char* chosen;
        const char* folder;
        const char* parameter;
    };
    const std::vector<Case> cases = {
        {"/game/Sounds/door.wav", "/game", "Sounds\\door.wav"},
        {"/game/Sounds/door.wav", "/game/", "Sounds\\door.wav"},
        {"/games/x.wav", "/game", "\\games\\x.wav"},        // "/game" is not the start of the folder "/games"
        {"Sounds\\door.wav", "/game", "Sounds\\door.wav"},  // already inside, as the file dialog gives it
        {"/game", "/game", "\\game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(CScriptDialog::FileParameter(c.chosen, c.folder), c.parameter);
    }
}

TEST(ScriptLinesTest, LinesEndAtLineFeedsWithOrWithoutCarriageReturns)
{
    EXPECT_EQ(ScriptLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ScriptLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(ScriptLines("").empty());
    std::vector<std::string> items;
    for (const char* s : {"beta", "Alpha", "_x", "alpha", "Gamma"}) InsertSorted(items, s);
    EXPECT_EQ(items, (std::vector<std::string>{"_x", "Alpha", "alpha", "beta", "Gamma"}));
}

}  // namespace

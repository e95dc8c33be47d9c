// The entity page on Qt's offscreen platform: the controls show the model, and input reaches the model and
// through it the selected entities.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "entities/EntityParser.h"
#include "gui/OffscreenApplication.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/Console.h"
#include "windows/EntityDlg.h"
#include "windows/SmallDialogs.h"
#include "windows/ui/ConsoleWidget.h"
#include "windows/ui/EntityDlgWidget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tests address these by position, so the order matters: parameter rows 0, 1 and 2 of Omni are a
// FLOAT, a BOOL and a CONSTANT, and Spot has a single row. The text after // becomes the help text
// with its leading space kept.
const char* const DEFINITIONS =
    "#Lights\\Omni\n#Type <POINT_LIGHT>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n    MODEL BOX\n}\n"
    "#Parameters\n{\n    FLOAT intensity = 1.0; // how bright\n    BOOL dynamic = TRUE;\n"
    "    CONSTANT mode = a;\n    { a, bee }\n}\n\n"
    "#Lights\\Spot\n#Type <POINT_LIGHT>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n    MODEL BOX\n}\n"
    "#Parameters\n{\n    FLOAT intensity = 2.0;\n}\n\n"
    "#Sounds\\Hum\n#Type <AMBIENT_SOUND>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n    MODEL "
    "BOX\n}\n#Parameters\n{\n    INT volume = 5;\n}\n";

// Drives a page and its widget together: tests send mouse and key events to the widget, then
// compare what it shows with the page, the entity or the scripted dialog host.
class EntityDlgWidgetTest : public bh_test::GlobalStateTest {
protected:
    // The order matters: the QApplication must exist before a widget is built, and the parser must
    // be registered with the controller before OnInitDialog, which is handed no parser itself.
    void SetUp() override
    {
        bh_test::OffscreenApplication();
        bh_test::WriteBytes("entities.def", DEFINITIONS);
        parser = std::make_unique<EntityParser>("entities.def");
        // The controller gets a plain pointer; ownership stays with the fixture.
        globals.Controller().entity_parser = parser.get();
        page.OnInitDialog();
        widget = std::make_unique<bh::ui::EntityDlgWidget>(page);
        widget->show();
        // Focus checks and simulated clicks need a window that is really up. A fatal failure here
        // makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }
    void TearDown() override { widget.reset(); }
    // Puts a copy of template `name` into the scene and selects it as a click in a view does.
    Entity* PlaceSelected(const char* name)
    {
        Entity* e = new Entity(*parser->GetTemplate(name, 0));
        // EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(globals.Scene().NewEntityCreated(e, 1));
        page.Clear();
        page.IsSelection(true);
        page.SetTemplate(e);
        return e;
    }
    QListWidget* Parameters() const { return widget->ParameterList(); }
    void ClickRow(QListWidget* list, int row)
    {
        // item() gives null for a row outside the list. The ASSERT then leaves just this helper,
        // and the calling test runs on with a recorded failure.
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr);
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    // Press, release, the second press that the window system reports as a double click, release.
    void DoubleClickRow(QListWidget* list, int row)
    {
        ClickRow(list, row);
        // Looked up after the first click, since that click can already have changed the list.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }

    bh_test::TempDir dir;
    std::unique_ptr<EntityParser> parser;
    // Separate from the controller's own entity_dlg, which the tool window test uses instead.
    EntityDlg page;
    ScriptedDialogHost host;
    // Refers to the page, so it is declared after it: members are destroyed in reverse order, and
    // TearDown drops it earlier still.
    std::unique_ptr<bh::ui::EntityDlgWidget> widget;
};

TEST_F(EntityDlgWidgetTest, ThePageStartsOnThePointLightWithItsTreeItemChosen)
{
    QTreeWidget* tree = widget->Tree();
    // Three templates give two top items, because Omni and Spot share the directory before the
    // backslash.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Lights");
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), "Omni");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded()) << "the chosen template is shown";
    EXPECT_EQ(widget->ParameterLabel()->text(), "Parameters of Omni:");
    ASSERT_EQ(Parameters()->count(), 3);
    EXPECT_EQ(Parameters()->item(0)->text(), "intensity = 1.00");
    EXPECT_EQ(Parameters()->item(2)->text(), "mode = a");
}

TEST_F(EntityDlgWidgetTest, ChoosingAParameterShowsItsEditorsAndEnterAppliesTheTypedValueToTheSelection)
{
    Entity* e = PlaceSelected("Omni");
    QTest::qWait(0);  // the page told its window of the refill
    // Only the start is compared, as the id is not fixed by the test.
    EXPECT_TRUE(widget->ParameterLabel()->text().startsWith("Parameters of Omni    (id = "));

    ClickRow(Parameters(), 0);
    EXPECT_EQ(widget->ValueEdit()->text(), "1.00");
    EXPECT_EQ(widget->HelpEdit()->toPlainText(), " how bright");
    EXPECT_TRUE(widget->AngleControls()->isVisible());
    EXPECT_FALSE(widget->ConstantList()->isVisible());
    widget->ValueEdit()->clear();
    QTest::keyClicks(widget->ValueEdit(), "2.5");
    QTest::keyClick(widget->ValueEdit(), Qt::Key_Return);
    EXPECT_EQ(Parameters()->item(0)->text(), "intensity = 2.50");
    EXPECT_EQ(Parameters()->currentRow(), 0) << "the edited line stays chosen";
    // Exact comparison is fine here: 2.5 and 270 have exact float representations.
    EXPECT_EQ(e->GetParameterStr("intensity")->p_float, 2.5f);

    // Buttons step by 45 degrees, so index 6 gives 6 * 45 = 270. The click applies the value at
    // once, with no Enter.
    QTest::mouseClick(widget->AngleButton(6), Qt::LeftButton);  // 270
    EXPECT_EQ(widget->ValueEdit()->text(), "270.00");
    EXPECT_EQ(e->GetParameterStr("intensity")->p_float, 270.0f);

    ClickRow(Parameters(), 2);
    ASSERT_TRUE(widget->ConstantList()->isVisible());
    EXPECT_FALSE(widget->AngleControls()->isVisible());
    ASSERT_EQ(widget->ConstantList()->count(), 2);
    // The current constant is preselected: mode is a, the first of { a, bee }. Clicking row 1
    // below then writes bee to the entity and to the parameter line.
    EXPECT_EQ(widget->ConstantList()->currentRow(), 0);
    ClickRow(widget->ConstantList(), 1);
    EXPECT_STREQ(e->GetParameterStr("mode")->p_constant, "bee");
    EXPECT_EQ(Parameters()->item(2)->text(), "mode = bee");

    // Selecting the old text first makes the typing replace it. No Enter follows, so the name must
    // reach the entity as it is typed.
    widget->NameEdit()->selectAll();
    QTest::keyClicks(widget->NameEdit(), "lamp");
    EXPECT_STREQ(e->GetVariableName(), "lamp");
}

TEST_F(EntityDlgWidgetTest, ARefusedValueLeavesTheListAsItWas)
{
    ClickRow(Parameters(), 1);  // dynamic, a BOOL
    widget->ValueEdit()->setFocus();
    widget->ValueEdit()->selectAll();
    QTest::keyClicks(widget->ValueEdit(), "yes");
    QTest::keyClick(widget->ValueEdit(), Qt::Key_Return);
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "Invalid parameter");
    EXPECT_EQ(Parameters()->item(1)->text(), "dynamic = TRUE");
}

TEST_F(EntityDlgWidgetTest, ADoubleClickOnABoolInvertsItAndOnANumberSelectsTheValueText)
{
    DoubleClickRow(Parameters(), 1);
    EXPECT_EQ(Parameters()->item(1)->text(), "dynamic = FALSE");
    EXPECT_EQ(Parameters()->currentRow(), 1);
    // The constant list follows the inverted value: FALSE is its row 1.
    EXPECT_EQ(widget->ConstantList()->currentRow(), 1);

    DoubleClickRow(Parameters(), 0);
    EXPECT_TRUE(widget->ValueEdit()->hasFocus());
    // The whole value is selected, so typing would replace it.
    EXPECT_EQ(widget->ValueEdit()->selectedText(), "1.00");
}

TEST_F(EntityDlgWidgetTest, ChoosingAnotherTemplateInTheTreeShowsItAndADirectoryEmptiesThePage)
{
    QTreeWidget* tree = widget->Tree();
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    EXPECT_STREQ(page.CurrentTemplate()->GetName(), "Spot");
    ASSERT_EQ(Parameters()->count(), 1);
    EXPECT_EQ(Parameters()->item(0)->text(), "intensity = 2.00");
    // A newly shown template starts with no parameter chosen.
    EXPECT_EQ(Parameters()->currentRow(), -1);

    // Sounds is a directory; choosing it does not fall through to Hum inside it, so the page has
    // no template.
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(page.CurrentTemplate(), nullptr);
    EXPECT_EQ(Parameters()->count(), 0);
    EXPECT_EQ(widget->ParameterLabel()->text(), "Parameter list:");
}

TEST_F(EntityDlgWidgetTest, ASavedTemplateIsListedAndPickingItPutsItsValuesBack)
{
    // Queued before the click, because the dialog is answered while the click is being handled.
    // The cast holds only if the next dialog opened is the name dialog.
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<DlgGetName&>(m).new_name = "bright"; });
    QTest::mouseClick(widget->SaveTemplateButton(), Qt::LeftButton);
    ASSERT_EQ(widget->TemplateList()->count(), 1);
    EXPECT_EQ(widget->TemplateList()->itemText(0), "bright");
    // Saving chooses nothing, which lets the Down key below move from -1 to entry 0.
    EXPECT_EQ(widget->TemplateList()->currentIndex(), -1);

    ClickRow(Parameters(), 0);
    // Moves the value away from the saved 1.00; otherwise the last check would pass even if
    // nothing were restored.
    QTest::mouseClick(widget->AngleButton(1), Qt::LeftButton);  // 45
    EXPECT_EQ(Parameters()->item(0)->text(), "intensity = 45.00");
    widget->TemplateList()->setFocus();
    QTest::keyClick(widget->TemplateList(), Qt::Key_Down);  // activates the first entry
    EXPECT_EQ(Parameters()->item(0)->text(), "intensity = 1.00");
}

TEST_F(EntityDlgWidgetTest, ClosingADirectoryGivesItTheClosedImage)
{
    QTreeWidgetItem* lights = widget->Tree()->topLevelItem(0);
    ASSERT_TRUE(lights->isExpanded());
    // Each directory item carries its index into page.tree as user data, which links the Qt item
    // to the model node. Image 1 stands for open, 0 for closed.
    const int index = lights->data(0, Qt::UserRole).toInt();
    EXPECT_EQ(page.tree[size_t(index)].image, 1);
    lights->setExpanded(false);
    EXPECT_EQ(page.tree[size_t(index)].image, 0);
    lights->setExpanded(true);
    EXPECT_EQ(page.tree[size_t(index)].image, 1);
}

TEST_F(EntityDlgWidgetTest, InTheToolWindowEnterAppliesTheValueAndTheToolKeyAndEscapeToggleTheWindow)
{
    CInterface& controller = globals.Controller();
    // Has to come first: the console and entity_dlg are dereferenced below.
    controller.InitConsole();
    QWidget main_window;
    main_window.resize(1200, 800);
    main_window.show();
    auto* tool_window = new bh::ui::ConsoleWidget(controller.console, &main_window);
    auto* own = new bh::ui::EntityDlgWidget(*controller.entity_dlg);
    ASSERT_TRUE(tool_window->SetPage(CONSOLE_PAGE_ENTITY, own));
    controller.ShowEntityWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool_window));
    ASSERT_TRUE(own->isVisible());
    QListWidget* list = own->ParameterList();
    ClickRow(list, 0);
    own->ValueEdit()->setFocus();
    own->ValueEdit()->selectAll();
    QTest::keyClicks(own->ValueEdit(), "3");
    // Focus leaves the value edit before Enter, so the key press arrives at the list and the page
    // must still apply the typed 3.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(list->item(0)->text(), "intensity = 3.00") << "Enter anywhere on the page applies the value edit";
    EXPECT_TRUE(tool_window->isVisible());

    own->ValueEdit()->setFocus();
    QTest::keyClick(own->ValueEdit(), Qt::Key_QuoteLeft);
    // The model's visibility and the Qt window's are checked separately, as both have to change.
    EXPECT_FALSE(controller.console->IsWindowVisible());
    EXPECT_FALSE(tool_window->isVisible());

    // Brings the hidden window back so that Escape can be tried from a different edit field.
    controller.Console();
    ASSERT_TRUE(tool_window->isVisible());
    own->NameEdit()->setFocus();
    QTest::keyClick(own->NameEdit(), Qt::Key_Escape);
    EXPECT_FALSE(tool_window->isVisible());
}

TEST_F(EntityDlgWidgetTest, TheWidgetOutlivesItsPageAsTheToolWindowOutlivesTheController)
{
    auto own = std::make_unique<EntityDlg>();
    own->OnInitDialog();
    auto shown = std::make_unique<bh::ui::EntityDlgWidget>(*own);
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    // The page dies first, the reverse of the fixture's order. What follows has no expectations:
    // the test passes if clicks, keys, a direct PageChanged and pending events run without
    // touching the destroyed page.
    own.reset();
    // Input after the page went reaches nothing; the widget is deleted last.
    QTest::mouseClick(shown->AngleButton(2), Qt::LeftButton);
    QTest::keyClick(shown->ValueEdit(), Qt::Key_Return);
    shown->PageChanged();
    QTest::qWait(0);
    shown->hide();
    shown.reset();
}

}  // namespace

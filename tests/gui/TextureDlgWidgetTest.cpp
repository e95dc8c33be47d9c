// The texture page's widget on Qt's offscreen platform over a small game folder: the class tree and the
// thumbnails as the model holds them, clicks and typing reaching the model, the model's own changes (a
// surface's mapping, a red frame) reaching the controls, and the page's keys.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "gui/OffscreenApplication.h"
#include "platform/DialogHost.h"
#include "platform/qt/QtDialogHost.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/Console.h"
#include "windows/MaterialTestSetup.h"
#include "windows/TextureDlg.h"
#include "windows/ui/TextureDlgWidget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using bh_test::WriteBytes;

// Builds a small library of three plain textures in two classes and runs the texture page's widget
// over it. Tree, list, field and button input changes the TextureDlg model at once, while the
// model's own changes reach the controls in a deferred refresh, so tests call Settle() before they
// read the widget. The controller points at the page and the console for the length of a test.
// Thumbnails are checked by single pixels, which the one-colour textures make predictable.
std::string Script(const std::string& diffuse)
{
    return "#Basic Material Properties\r\n{\r\n\tDIFFUSE_MAP = " + diffuse + ";\r\n}\r\n";
}

// A texture of one colour, blue, green, red bytes.
std::string Plain(int w, int h, uint8_t b, uint8_t g, uint8_t r)
{
    std::vector<uint8_t> pixels;
    // Three bytes are appended for each pixel, so a 64x64 texture has 12288 bytes.
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {b, g, r});
    return material_test::Tga(w, h, 24, pixels);
}

// Holds the model, console and widget over a temporary game folder. The page reads the folder in
// OnInitDialog(), so the files are written first, and the widget is built last, over a page that
// is already filled.
class TextureDlgWidgetTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        bh_test::OffscreenApplication();
        // The group "stone" takes in the class stone_red, while wood fits no group and stays at
        // the root of the tree.
        WriteBytes("Brackenhold/dir_groups.def", "#Groups\n{\nAddGroups = stone;\nExpandedGroups = stone;\n}\n");
        WriteBytes("Textures/stone_red/brick.tga", Plain(64, 64, 0, 0, 200));
        WriteBytes("Textures/stone_red/cobble.tga", Plain(32, 32, 0, 200, 0));
        WriteBytes("Textures/wood/plank.tga", Plain(128, 64, 200, 0, 0));
        WriteBytes("Scripts/Materials/stone_red/.keep", "");
        WriteBytes("Scripts/Materials/wood/.keep", "");
        // The controller learns of the page and the console before each of them is initialised.
        controller.texture_dlg = &page;
        console.OnInitDialog();
        controller.console = &console;
        page.OnInitDialog();
        widget = std::make_unique<bh::ui::TextureDlgWidget>(&page);
        widget->resize(700, 500);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }
    void TearDown() override
    {
        // The widget holds a pointer to the page and goes first. The controller's pointers are
        // then cleared because the page and the console are members here and die before the base
        // class's global state.
        widget.reset();
        controller.texture_dlg = nullptr;
        controller.console = nullptr;
    }
    // Lets the deferred refresh of the model's changes run.
    static void Settle() { QCoreApplication::processEvents(); }
    QTreeWidgetItem* TreeItem(const char* text) const
    {
        // The search must be recursive, as classes sit below their group, and exact, so that
        // "stone" does not find "stone_red".
        const auto found = widget->Tree()->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The colour of the middle pixel of list item `row`'s thumbnail as shown.
    QRgb ThumbnailMiddle(int row) const
    {
        const QIcon icon = widget->List()->item(row)->icon();
        // The mask drops alpha, leaving 0xRRGGBB to compare.
        return icon.pixmap(QSize(64, 64)).toImage().pixel(32, 32) & 0xFFFFFF;
    }

    // Declared before the page and the console, so the folder exists when they are built and
    // outlasts them.
    bh_test::TempDir dir;
    CInterface& controller = globals.Controller();
    TextureDlg page;
    CConsole console;
    std::unique_ptr<bh::ui::TextureDlgWidget> widget;
};

TEST_F(TextureDlgWidgetTest, TheTreeAndTheThumbnailsShowTheLibrary)
{
    QTreeWidgetItem* group = TreeItem("stone");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExpanded()) << "listed as expanded in the group file";
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->text(0), QStringLiteral("stone_red"));
    EXPECT_NE(TreeItem("wood"), nullptr) << "no group fits: a root item";
    EXPECT_EQ(widget->Tree()->currentItem(), group) << "the first group is selected";

    ASSERT_EQ(widget->List()->count(), 2) << "class 0 is shown";
    EXPECT_EQ(widget->List()->item(0)->text(), QStringLiteral("brick - 64x64"));
    EXPECT_EQ(widget->List()->item(1)->text(), QStringLiteral("cobble - 32x32"));
    // The texture was written with red 200, which is 0xC8 in the top colour byte.
    EXPECT_EQ(ThumbnailMiddle(0), 0xC80000u) << "the red texture";
    EXPECT_EQ(ThumbnailMiddle(1), 0x00C800u);
    EXPECT_EQ(widget->List()->palette().color(QPalette::Base).rgb() & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(widget->List()->currentRow(), -1) << "no material chosen yet";
}

TEST_F(TextureDlgWidgetTest, ClickingAClassAndAMaterialMakesItActive)
{
    QTreeWidgetItem* wood = TreeItem("wood");
    ASSERT_NE(wood, nullptr);
    // Selecting the item changes the active class at once; the list is refilled only by the
    // Settle() below.
    widget->Tree()->setCurrentItem(wood);
    EXPECT_EQ(page.active_material_class, 1);
    Settle();
    ASSERT_EQ(widget->List()->count(), 1);
    EXPECT_EQ(widget->List()->item(0)->text(), QStringLiteral("plank - 128x64"));
    EXPECT_EQ(ThumbnailMiddle(0), 0x0000C8u);

    QListWidget* list = widget->List();
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list itself.
    const QRect place = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    Settle();
    EXPECT_EQ(page.material_initialized, 1);
    EXPECT_EQ(page.active_material, 0);
    EXPECT_EQ(page.status_text, "-    [dlg: plank]");
    EXPECT_EQ(list->currentRow(), 0);

    // Only a class item switches the list. After this the model still has class 1 and the list
    // still shows the single plank.
    widget->Tree()->setCurrentItem(TreeItem("stone"));
    Settle();
    EXPECT_EQ(page.active_material_class, 1) << "a group item changes nothing";
    EXPECT_EQ(widget->List()->count(), 1);
}

TEST_F(TextureDlgWidgetTest, TypingSpinningAndTheBoxesReachTheModelAndItsChangesComeBack)
{
    QLineEdit* scale = widget->Field(MAPPING_USCALE);
    // With the old text selected, the first typed character replaces it.
    scale->selectAll();
    QTest::keyClicks(scale, "2.5");
    EXPECT_FLOAT_EQ(page.t_uscale, 2.5f);
    // The spin position counts hundredths of the scale, so 2.5 becomes 250.
    EXPECT_EQ(page.spin_uscale, 250);
    // The arrow key steps a shift by one whole unit, so two presses take it from 0 to 2.
    QTest::keyClick(widget->Field(MAPPING_USHIFT), Qt::Key_Up);
    QTest::keyClick(widget->Field(MAPPING_USHIFT), Qt::Key_Up);
    Settle();
    EXPECT_EQ(page.t_ushift, 2.0f);
    EXPECT_EQ(widget->Field(MAPPING_USHIFT)->text(), QStringLiteral("2")) << "the spin writes its number";
    QTest::mouseClick(widget->Box(MAPPING_FLIP_V), Qt::LeftButton);
    EXPECT_EQ(page.t_vflip, 1);
    EXPECT_EQ(widget->Field(MAPPING_ROTATION)->maxLength(), 8);

    // The scene shows a picked surface's mapping through the model.
    TEX_INFO ti = {};
    // Scales are shown with two decimals and whole shifts or rotations with none: 4 reads "4.00",
    // but -16 reads "-16".
    ti.scale = {0.25f, 4.0f};
    ti.shift = {-16.0f, 8.0f};
    ti.rotation = 90.0f;
    ti.locked = 1;
    page.UpdateControls(ti);
    Settle();
    EXPECT_EQ(widget->Field(MAPPING_USCALE)->text(), QStringLiteral("0.25"));
    EXPECT_EQ(widget->Field(MAPPING_VSCALE)->text(), QStringLiteral("4.00"));
    EXPECT_EQ(widget->Field(MAPPING_USHIFT)->text(), QStringLiteral("-16"));
    EXPECT_EQ(widget->Field(MAPPING_ROTATION)->text(), QStringLiteral("90"));
    // The flip ticked above is cleared again, because the zeroed TEX_INFO carries no flip and
    // UpdateControls() replaces the whole mapping.
    EXPECT_FALSE(widget->Box(MAPPING_FLIP_V)->isChecked());
    EXPECT_TRUE(widget->Box(MAPPING_LOCK_UV)->isChecked());
    EXPECT_FLOAT_EQ(page.t_uscale, 0.25f) << "showing the values sent nothing back";

    QTest::mouseClick(widget->Button("Reset"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(widget->Field(MAPPING_USCALE)->text(), QStringLiteral("1.00"));
    EXPECT_FALSE(widget->Box(MAPPING_LOCK_UV)->isChecked());
    QTest::mouseClick(widget->Box(MAPPING_AUTO_APPLY), Qt::LeftButton);
    EXPECT_EQ(page.auto_apply, 1);
}

TEST_F(TextureDlgWidgetTest, AMaterialThatBecomesUsedGetsItsRedFrameInTheList)
{
    ASSERT_EQ(world->AddMaterial("stone_red", "cobble", "stone_red", "cobble"), 1);
    // The pair is class and position in the class: class 0 is stone_red and 1 is cobble, its
    // second thumbnail.
    page.AddUsedMaterial(0, 1);
    Settle();
    const QImage shown = widget->List()->item(1)->icon().pixmap(QSize(64, 64)).toImage();
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF0000u) << "a red frame";
    EXPECT_EQ(shown.pixel(32, 32) & 0xFFFFFF, 0x00C800u);
    // An unused thumbnail has the list's background colour in the same corner, so the frame's
    // place is kept free even for a 64x64 texture.
    EXPECT_EQ(widget->List()->item(0)->icon().pixmap(QSize(64, 64)).toImage().pixel(0, 0) & 0xFFFFFF, 0x404040u);

    // This view lists used materials only, so cobble moves from row 1 to row 0.
    QTest::mouseClick(widget->Button("U"), Qt::LeftButton);
    Settle();
    ASSERT_EQ(widget->List()->count(), 1) << "the used view";
    EXPECT_EQ(widget->List()->item(0)->text(), QStringLiteral("cobble - 32x32"));
}

TEST_F(TextureDlgWidgetTest, TheGraveAccentKeyAndEscapeOnThePageToggleTheToolWindow)
{
    controller.ShowTextureWindow();
    ASSERT_TRUE(console.IsWindowVisible());
    QLineEdit* shift = widget->Field(MAPPING_VSHIFT);
    // The key is sent to a text field because that is where it could be typed by mistake; the page
    // has to take it first.
    shift->setFocus();
    QTest::keyClick(shift, Qt::Key_QuoteLeft);
    EXPECT_FALSE(console.IsWindowVisible());
    EXPECT_EQ(shift->text(), QStringLiteral("0")) << "the key is not typed into the field";
    // Brings the tool window back, so that the next key has something to hide.
    controller.Console();
    QTest::keyClick(widget->List(), Qt::Key_Escape);
    EXPECT_FALSE(console.IsWindowVisible()) << "Escape on the page hides the tool window";
    controller.Console();
    QTest::keyClick(shift, Qt::Key_Return);
    EXPECT_TRUE(console.IsWindowVisible()) << "Enter does nothing";
}

TEST_F(TextureDlgWidgetTest, CloneMatAsksForTheCopysNameInItsDialogAndListsTheCopy)
{
    bh::qt::QtDialogHost dialogs(widget.get());
    // The host is installed globally but lives on this stack frame, so it is taken out again
    // before the test can return.
    InstallDialogHost(&dialogs);
    QListWidget* list = widget->List();
    // A material must be active first, as it is the source of the copy.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(page.status_text, "-    [dlg: brick]");

    std::vector<std::string> offered;
    bool answered = false;
    // The click on the clone button blocks in the dialog, so the answer is queued before it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Duplicated material name"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("Name0"));
        auto* folder = dialog->findChild<QComboBox*>(QStringLiteral("Directory0"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(folder, nullptr);
        offered = {folder->currentText().toStdString(), name->text().toStdString()};
        EXPECT_EQ(folder->count(), 2) << "the material classes";
        name->setText(QStringLiteral("brick_copy"));
        answered = true;
        dialog->accept();
    });
    QTest::mouseClick(widget->Button("Clone Mat."), Qt::LeftButton);
    // Comes before the fatal assertion below, whose early return would otherwise leave the global
    // pointer on a dead object.
    InstallDialogHost(nullptr);
    ASSERT_TRUE(answered);
    EXPECT_EQ(offered, (std::vector<std::string>{"stone_red", "brick"})) << "the source offered as the copy's name";
    EXPECT_TRUE(std::filesystem::exists("Scripts/Materials/stone_red/brick_copy.mtl"));
    Settle();
    ASSERT_EQ(list->count(), 3) << "the class scanned again";
    // The copy sorts between brick and cobble and shows the 64x64 size of its source's texture.
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("brick_copy - 64x64"));
}

}  // namespace

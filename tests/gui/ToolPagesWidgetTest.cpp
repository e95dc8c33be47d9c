// The prefab, preferences and AI pages and the tool dialogs' windows on Qt's offscreen platform: clicks and
// typing reach their models at once, and what the widgets show follows the models.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <QTreeWidget>
#include <filesystem>

#include "entities/ActorGroup.h"
#include "entities/Entity.h"
#include "foundation/UChunkFile.h"
#include "gui/OffscreenApplication.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/AIDlg.h"
#include "windows/BrushPropertiesDlg.h"
#include "windows/DlgSpecialSelection.h"
#include "windows/PrefabDlg.h"
#include "windows/PreferencesDlg.h"
#include "windows/SmallDialogs.h"
#include "windows/TerrainDlg.h"
#include "windows/ui/AIDlgWidget.h"
#include "windows/ui/PrefabDlgWidget.h"
#include "windows/ui/PreferencesDlgWidget.h"
#include "windows/ui/SelectionWindows.h"
#include "windows/ui/ToolDialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

using bh_test::WriteBytes;

// Fixture for tests that drive real widgets and then look at what lies behind them. A test builds
// a page or dialog model, hands it by reference to its widget or to CreateToolDialog, sends clicks
// and keys, and then reads the model, the world, the controller or the messages collected by the
// host. Where the other direction matters, the model or the world is changed first and the widget
// is read after a refresh. A model is declared before its widget, so the widget is destroyed
// first, except where a test deletes the model early on purpose.
class ToolPagesWidgetTest : public bh_test::GlobalStateTest {
protected:
    // Qt needs its application object before the first QWidget is constructed, so it is obtained
    // here, ahead of every test body.
    void SetUp() override { bh_test::OffscreenApplication(); }
    // The OK button of a form dialog.
    static QPushButton* OkButton(QDialog* d)
    {
        // Takes the first button in the box's list whatever its text, so it also finds the terrain
        // dialog's "Generate". The cast is unchecked and relies on that button being a
        // QPushButton, as the box's standard buttons are.
        return static_cast<QPushButton*>(d->findChild<QDialogButtonBox*>()->buttons().front());
    }

    bh_test::TempDir dir;
    // The settings are read through this reference straight after a click, so a value seen here
    // has already left the widget.
    CInterface& c = globals.Controller();
    // Collects the messages put to the user, the latest at the back. Tests assert that `asked` is
    // not empty before calling back(), which is undefined on an empty container.
    ScriptedDialogHost host;
};

TEST_F(ToolPagesWidgetTest, PreferencesClicksAndTypingAreStoredAtOnce)
{
    // These two names become the two rows of the available list, so row 1 further down is "Capture
    // The Flag". The file is written before the page exists, so it is on disk whenever the page
    // reads it.
    WriteBytes("Brackenhold/mpgames.def", "#Multiplayer Games\n{\n\tDeathmatch;\n\tCapture The Flag;\n}\n");
    // Set before the page is initialised, so that button 0 being checked comes from a known value.
    c.lighting_method = 0;
    PreferencesDlg page;
    page.OnInitDialog();
    bh::ui::PreferencesDlgWidget w(page);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.MethodButton(0)->isChecked());
    w.MethodButton(1)->click();
    EXPECT_EQ(c.lighting_method, 1) << "before the page is left";
    w.DetailButton(2)->click();
    EXPECT_EQ(c.lightmap_detail, 2);
    w.Check(PreferencesDlg::CHECK_SMOOTH_SHADOWS)->click();
    EXPECT_EQ(c.smooth_shadows, 1);

    w.VoxelEdit()->clear();
    w.VoxelEdit()->setFocus();
    // Storing happens per keystroke: "3" gives 3, and the following "2" makes the text "32" and
    // the value 32, without Enter or a change of focus.
    QTest::keyClicks(w.VoxelEdit(), "3");
    EXPECT_EQ(c.voxel_size, 3);
    QTest::keyClicks(w.VoxelEdit(), "2");
    EXPECT_EQ(c.voxel_size, 32);
    QTest::keyClicks(w.VoxelEdit(), "x");
    EXPECT_EQ(w.VoxelEdit()->text(), QStringLiteral("32")) << "digits only";

    w.MapNameEdit()->selectAll();
    QTest::keyClicks(w.MapNameEdit(), "Castle");
    EXPECT_STREQ(world->GetMapName(), "Castle");

    // With everything selected, the first key replaces the old number instead of adding to it.
    w.UndoStatesEdit()->selectAll();
    // The keys pass through 1 and 10, both in range and stored in turn. The last key makes 101,
    // which is refused, so the field and the setting fall back to 10, the last accepted value.
    QTest::keyClicks(w.UndoStatesEdit(), "101");
    EXPECT_EQ(c.undo_states, 10) << "101 refused, 10 kept";
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(host.asked.back().text, "Please enter an integer between 0 and 100.");
    EXPECT_EQ(w.UndoStatesEdit()->text(), QStringLiteral("10"));

    ASSERT_EQ(w.AvailableList()->count(), 2);
    w.AvailableList()->setCurrentRow(1);
    QTest::mouseClick(w.AddButton(), Qt::LeftButton);
    // The second click tries to add the same game again; the count of 1 below shows that a
    // duplicate is not added.
    QTest::mouseClick(w.AddButton(), Qt::LeftButton);
    ASSERT_EQ(world->GetMPGamesCount(), 1);
    EXPECT_STREQ(world->GetMPGamePtr(0), "Capture The Flag");
    EXPECT_EQ(w.SelectedList()->count(), 1);
    // Adding a game does not select it in the right-hand list, so there is nothing to remove until
    // a row is chosen.
    EXPECT_FALSE(w.RemoveButton()->isEnabled());
    w.SelectedList()->setCurrentRow(0);
    EXPECT_TRUE(w.RemoveButton()->isEnabled());
    QTest::mouseClick(w.RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(world->GetMPGamesCount(), 0);

    // A setting changed elsewhere shows after the page is refilled.
    c.lighting_method = 2;
    // Two steps in this order: InitData brings the page up to date with the controller, then
    // Refresh brings the widgets up to date with the page. Refresh alone would show the page's old
    // value.
    page.InitData();
    w.Refresh();
    EXPECT_TRUE(w.MethodButton(2)->isChecked());
}

TEST_F(ToolPagesWidgetTest, PrefabPageListsTheChosenFolderAndShowsTheDescription)
{
    {
        std::filesystem::create_directories("Brackenhold/Prefabs/rooms");
        // The file object lives only to the end of this block, so it is gone before the page looks
        // at the folder and reads the description.
        UChunkFile file("Brackenhold\\Prefabs\\rooms\\hall.bhk", CFM_Create);
        file.CreateChunk("Description", 0);
        file.WriteString("a big hall");
        file.CloseChunk();
    }
    // One byte is enough, because the test only needs the file's name to be listed.
    WriteBytes("Brackenhold/Brushes/props/crate.msh", "m");
    PrefabDlg page;
    page.OnInitDialog();
    bh::ui::PrefabDlgWidget w(page);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(w.Tree()->topLevelItem(0)->text(0), QStringLiteral("Brushes"));
    EXPECT_FALSE(w.SavePrefabButton()->isEnabled());
    ASSERT_EQ(page.prefab_directory.size(), 1u);
    // The first argument picks the branch, false for prefab folders and true for brush folders,
    // and the second is the index within it. The IsBrushSelected checks after each choice confirm
    // this.
    ASSERT_NE(w.TreeItem(false, 0), nullptr);
    w.Tree()->setCurrentItem(w.TreeItem(false, 0));
    EXPECT_FALSE(page.IsBrushSelected());
    EXPECT_TRUE(w.SavePrefabButton()->isEnabled());
    ASSERT_EQ(w.List()->count(), 1);
    EXPECT_EQ(w.List()->item(0)->text(), QStringLiteral("hall"));
    // The model already has the first file as its choice, although the list marks no row. The list
    // shows the name without its extension, while the path keeps it.
    EXPECT_EQ(page.GetSelectedPath(), "Brackenhold\\Prefabs\\rooms\\hall.bhk");
    EXPECT_EQ(w.List()->currentRow(), -1) << "a refilled list marks no item";
    // An item view takes mouse events on its viewport, and visualItemRect gives coordinates in
    // that viewport, so the click goes there and not to the list itself.
    QTest::mouseClick(w.List()->viewport(), Qt::LeftButton, {}, w.List()->visualItemRect(w.List()->item(0)).center());
    EXPECT_EQ(w.Description()->text(), QStringLiteral("a big hall"));

    // Moving to a brush folder switches the list to icons and disables the button for making
    // directories.
    w.Tree()->setCurrentItem(w.TreeItem(true, 0));
    EXPECT_TRUE(page.IsBrushSelected());
    EXPECT_EQ(w.List()->viewMode(), QListView::IconMode);
    EXPECT_EQ(w.List()->item(0)->text(), QStringLiteral("crate"));
    EXPECT_FALSE(w.MakeDirectoryButton()->isEnabled());

    QTest::mouseClick(w.RefreshButton(), Qt::LeftButton);
    // The label was "Brushes" after the first fill and carries the whole path after Refresh, so
    // code that looks up a top-level item by its text has to cope with both.
    EXPECT_EQ(w.Tree()->topLevelItem(0)->text(0), QStringLiteral("Brackenhold\\Brushes"));
    EXPECT_EQ(page.GetSelectedPath(), "Brackenhold\\Brushes\\props\\crate.msh") << "the choice stays after Refresh";
}

TEST_F(ToolPagesWidgetTest, AIPageRelationButtonsAndCreate)
{
    AIDlg page;
    page.OnInitDialog();
    bh::ui::AIDlgWidget w(page);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Counts are taken relative to the groups the world starts with. At least two are needed,
    // because the relation below runs from group 0 to group 1.
    const int groups = world->GetActorGroups()->GetCount();
    ASSERT_GE(groups, 2);
    EXPECT_EQ(w.GroupList()->count(), groups);
    EXPECT_EQ(w.LineCount(), groups);
    // The first argument is the line, here group 1, and the second the button on that line. The
    // result is stored in group 0 as its relation to group 1.
    w.RelationButton(1, 1)->click();
    EXPECT_EQ(world->GetActorGroups()->Get(0)->GetType(1), AGT_Enemy);
    // Button 3 on the same line sets a separate value, the turn-to-enemy flag, and not the
    // relation type.
    w.RelationButton(1, 3)->click();
    EXPECT_EQ(world->GetActorGroups()->Get(0)->GetTurnToEnemy(1), 1);

    QTest::keyClicks(w.NameEdit(), "snipers");
    QTest::mouseClick(w.CreateButton(), Qt::LeftButton);
    EXPECT_EQ(world->GetActorGroups()->GetCount(), groups + 1);
    EXPECT_EQ(w.GroupList()->currentText(), QStringLiteral("snipers"));
    EXPECT_EQ(w.LineCount(), groups + 1);
    // The field has to be empty after a successful creation: the next name is typed without
    // clearing it first, and would otherwise become "snipersBots".
    EXPECT_TRUE(w.NameEdit()->text().isEmpty());

    QTest::keyClicks(w.NameEdit(), "Bots");
    QTest::mouseClick(w.CreateButton(), Qt::LeftButton);
    // Still one more than at the start, which is "snipers"; the reserved name added nothing.
    EXPECT_EQ(world->GetActorGroups()->GetCount(), groups + 1);
    EXPECT_EQ(host.asked.back().text, "You cannot create group with a reserved name (\"Player\" or \"Bots\").");
}

// The controller's refresh after a project load or a group change elsewhere shows at once on the shown page;
// a page deleted before its window leaves the window harmless.
TEST_F(ToolPagesWidgetTest, TheAIPageShowsTheControllersRefreshAtOnceAndOutlivesItsModel)
{
    // Held by pointer so that the page can be destroyed while its window `w` is still alive.
    auto page = std::make_unique<AIDlg>();
    page->OnInitDialog();
    bh::ui::AIDlgWidget w(*page);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // RefreshAIDlg reaches the page through this pointer, so it must be set before the refresh and
    // cleared before the page is deleted.
    c.ai_dlg = page.get();
    const int groups = world->GetActorGroups()->GetCount();
    auto* scouts = new CActorGroup;
    scouts->SetName("Scouts");
    world->GetActorGroups()->Add(scouts);
    EXPECT_EQ(w.GroupList()->count(), groups) << "nothing told the page yet";
    c.RefreshAIDlg();
    ASSERT_EQ(w.GroupList()->count(), groups + 1);
    // The new group is appended, so its index equals the old count.
    EXPECT_EQ(w.GroupList()->itemText(groups), QStringLiteral("Scouts"));
    // Cleared first, since the controller would otherwise keep a pointer to a deleted page.
    c.ai_dlg = nullptr;
    page.reset();
    QTest::keyClicks(w.NameEdit(), "x");
    // With the model gone, typing, clicking Create and refreshing must do nothing. The final count
    // still includes only "Scouts" as an addition, so no group "x" was made.
    QTest::mouseClick(w.CreateButton(), Qt::LeftButton);
    w.Refresh();
    EXPECT_EQ(world->GetActorGroups()->GetCount(), groups + 1);
}

TEST_F(ToolPagesWidgetTest, TheBrushPropertiesWindowCyclesItsBoxesThroughTheModel)
{
    BrushPropertiesDlg model;
    unsigned char bits[32] = {};
    // The array is indexed by bit number, so entry 5 stands for mask 0x20, and the value 2 makes
    // the box start partially checked.
    bits[5] = 2;  // Hidden mixed
    model.SetBrushProperties(bits);
    // With 0 as the second argument the field shows 10 but starts read-only, as checked further
    // down.
    model.SetBrushEnergy(10, 0);
    // The dialog has no parent, so the unique_ptr owns it. It is declared after the model it
    // refers to and is therefore destroyed before it.
    std::unique_ptr<QDialog> d(bh::ui::CreateToolDialog(model, nullptr));
    d->show();
    QCheckBox* hidden = nullptr;
    QCheckBox* ladder = nullptr;
    QCheckBox* see_through = nullptr;
    for (QCheckBox* box : d->findChildren<QCheckBox*>()) {
        if (box->text() == QStringLiteral("Hidden")) hidden = box;
        if (box->text() == QStringLiteral("Ladder")) ladder = box;
        if (box->text() == QStringLiteral("See Through")) see_through = box;
    }
    ASSERT_TRUE(hidden && ladder && see_through);
    std::set<QString> labels;
    for (QLabel* label : d->findChildren<QLabel*>()) labels.insert(label->text());
    for (const char* text :
         {"Name:", "Energy:", "Weight:", "Death\nparticle:", "Elasticity:", "Static Friction:", "Dynamic Friction:",
          "Touch Damage", "Collision Damage", "Rotation Factor", "Time Scale", "On Death Link Action"})
        EXPECT_TRUE(labels.count(QString::fromLatin1(text))) << text;
    EXPECT_EQ(hidden->checkState(), Qt::PartiallyChecked);
    // The cycle runs from partially checked to unchecked to checked. A box that has left the mixed
    // state is recorded as changed.
    hidden->click();
    EXPECT_EQ(hidden->checkState(), Qt::Unchecked);
    hidden->click();
    EXPECT_EQ(hidden->checkState(), Qt::Checked);
    ladder->click();
    EXPECT_EQ(see_through->checkState(), Qt::Checked) << "the implied boxes";
    // 0x20 is bit 5, Hidden, and 0x4 is Ladder. The remaining bits belong to the boxes that Ladder
    // ticks along with itself, which count as changed although nobody clicked them.
    EXPECT_EQ(model.props_changed, 0x20u | 0x4u | BRUSH_PROPERTY_IMPLIED_BITS);

    // The energy field differs: read-only until it gets the focus.
    QLineEdit* energy = nullptr;
    // The field is found by its text, which works because 10 was given to the energy above.
    for (QLineEdit* e : d->findChildren<QLineEdit*>())
        if (e->text() == QStringLiteral("10")) energy = e;
    ASSERT_TRUE(energy);
    EXPECT_TRUE(energy->isReadOnly());
    d->activateWindow();
    energy->setFocus();
    QApplication::processEvents();
    // Whether the window really gets the focus depends on the platform, so the check is made only
    // when it did.
    if (energy->hasFocus()) EXPECT_FALSE(energy->isReadOnly());
    OkButton(d.get())->click();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    // 0x24 is 0x20 and 0x4 together: after OK both Hidden and Ladder are set in the properties
    // themselves, not just marked as changed.
    EXPECT_EQ(model.brush_properties & 0x24u, 0x24u);
}

TEST_F(ToolPagesWidgetTest, GenerateStaysOpenWithoutAHeightMap)
{
    TerrainDlg model;
    std::unique_ptr<QDialog> d(bh::ui::CreateToolDialog(model, nullptr));
    d->show();
    // The dialog was opened with show() and not exec(), so the click returns here and a refusal
    // can be seen from the window still being visible.
    OkButton(d.get())->click();
    EXPECT_TRUE(d->isVisible());
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(host.asked.back().text, "You must select a heightmap first");
    EXPECT_EQ(OkButton(d.get())->text(), QStringLiteral("Generate"));
}

TEST_F(ToolPagesWidgetTest, TheGeneratorsSizeAndSegmentationGroupsReachTheModelAndBadCountsKeepItOpen)
{
    TerrainDlg model;
    // Both height map fields are filled so that the check for a missing height map passes and the
    // segment check is the one that answers.
    model.m_heightmap = "hill.tga";
    model.heightmap = "Textures\\hill.tga";
    std::unique_ptr<QDialog> d(bh::ui::CreateToolDialog(model, nullptr));
    d->show();
    std::map<QString, QGroupBox*> groups;
    for (QGroupBox* g : d->findChildren<QGroupBox*>()) groups[g->title()] = g;
    ASSERT_TRUE(groups.count(QStringLiteral("Terrain Size")));
    ASSERT_TRUE(groups.count(QStringLiteral("Terrain Segmentation")));
    // Uses EXPECT because ASSERT returns without a value and cannot be used in a lambda that
    // returns a pointer. The caller's ASSERT_TRUE then stops the test before a null edit is used.
    auto edit = [&](const char* group, const char* name) {
        auto* e = groups.at(QString::fromLatin1(group))->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    };
    QLineEdit* seg_x = edit("Terrain Segmentation", "SegmentsX");
    QLineEdit* seg_y = edit("Terrain Segmentation", "SegmentsY");
    QLineEdit* size_y = edit("Terrain Size", "SizeY");
    ASSERT_TRUE(seg_x && seg_y && size_y);
    EXPECT_EQ(seg_x->text(), QStringLiteral("8"));
    EXPECT_EQ(size_y->text(), QStringLiteral("2048"));

    // A segment count of 0 is refused with the check's message; the dialog stays open.
    seg_x->clear();
    QTest::keyClicks(seg_x, "0");
    OkButton(d.get())->click();
    EXPECT_TRUE(d->isVisible());
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(host.asked.back().text, "The terrain needs at least one segment along X and along Y.");

    seg_x->clear();
    QTest::keyClicks(seg_x, "4");
    seg_y->clear();
    QTest::keyClicks(seg_y, "2");
    size_y->clear();
    QTest::keyClicks(size_y, "512");
    // The same dialog is accepted on the second try, so a refusal leaves it usable.
    OkButton(d.get())->click();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(model.m_seg_x, 4);
    EXPECT_EQ(model.m_seg_y, 2);
    EXPECT_EQ(model.m_size_y, 512);
    // The X size was never edited, so it keeps its value while the Y size changes from 2048 to
    // 512.
    EXPECT_EQ(model.m_size_x, 8192);
}

TEST_F(ToolPagesWidgetTest, TheAdvancedBrushSelectionHandsItsTickedBoxesAndNameToTheModel)
{
    DlgSpecialSelection model;
    std::unique_ptr<QDialog> d(bh::ui::CreateToolDialog(model, nullptr));
    d->show();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Advanced brush selection"));
    std::map<QString, QCheckBox*> boxes;
    for (QCheckBox* box : d->findChildren<QCheckBox*>()) {
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
        boxes[box->text()] = box;
    }
    // One box per mask flag plus two that have their own fields, m_touchdmg and m_coldmg. Since
    // the map is keyed by label, two boxes with the same text would also make this fail.
    EXPECT_EQ(boxes.size(), size_t(DlgSpecialSelection::FLAG_COUNT + 2));
    for (const char* label : {"Player clip", "No Projector", "Has touch dmg."}) {
        ASSERT_TRUE(boxes.count(QString::fromLatin1(label))) << label;
        boxes.at(QString::fromLatin1(label))->click();
    }
    auto* name = d->findChild<QLineEdit*>();
    ASSERT_TRUE(name);
    QTest::keyClicks(name, "door");
    OkButton(d.get())->click();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    // Three boxes were ticked but only two bits are set, because "Has touch dmg." goes to
    // m_touchdmg and not into the mask.
    EXPECT_EQ(model.Mask(), 0x2u | 0x80000u);
    EXPECT_TRUE(model.m_touchdmg);
    EXPECT_FALSE(model.m_coldmg);
    EXPECT_EQ(model.m_name, "door");
}

TEST_F(ToolPagesWidgetTest, TheAdvancedEntitySelectionHandsTheChosenTypeAndTypedTextsToTheModel)
{
    DlgSpecialEntSelection model;
    // The combo box is filled from this list, so index 1 is "POINT_LIGHT", and type_choice hands
    // back the index and not the text.
    model.m_enttypes = {"DOOR", "POINT_LIGHT"};
    std::unique_ptr<QDialog> d(bh::ui::CreateToolDialog(model, nullptr));
    d->show();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Advanced entity selection"));
    auto* types = d->findChild<QComboBox*>();
    ASSERT_TRUE(types);
    ASSERT_EQ(types->count(), 2);
    types->setCurrentIndex(1);
    // The edits in their order on the form: name, parameter, value, referred name.
    const auto edits = d->findChildren<QLineEdit*>();
    // findChildren gives the edits by their place among the dialog's children, so adding an edit
    // or creating them in another order would send the typed texts to the wrong fields.
    ASSERT_EQ(edits.size(), 4);
    const char* typed[] = {"lamp1", "range", "512", "guard1"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(edits[i]->maxLength(), 255);
        QTest::keyClicks(edits[i], typed[i]);
    }
    std::set<QString> labels;
    for (QLabel* label : d->findChildren<QLabel*>()) labels.insert(label->text());
    for (const char* text : {"Type:", "Name:", "Param:", "Value:", "Script has reference of object name:"})
        EXPECT_TRUE(labels.count(QString::fromLatin1(text))) << text;
    OkButton(d.get())->click();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(model.type_choice, 1);
    EXPECT_EQ(model.m_entname, "lamp1");
    EXPECT_EQ(model.m_entparam, "range");
    EXPECT_EQ(model.m_entval, "512");
    EXPECT_EQ(model.m_entref, "guard1");
}

TEST_F(ToolPagesWidgetTest, TheSegmentsWindowRefusesCountsOutsideItsRangeAndTheAngleWindowTakesTheText)
{
    // Each is one edit under its caption, starting with the model's text; `retype` replaces what it holds.
    const auto open = [](DialogModel& model, const char* caption, const char* shown) {
        // Ownership passes to the caller, which keeps the dialog open over several attempts.
        std::unique_ptr<QDialog> d(bh::ui::CreateToolDialog(model, nullptr));
        d->show();
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(caption));
        EXPECT_EQ(d->findChildren<QLineEdit*>().size(), 1);
        EXPECT_EQ(d->findChild<QLineEdit*>()->text(), QString::fromLatin1(shown));
        return d;
    };
    const auto retype = [](QDialog* d, const char* text) {
        QLineEdit* edit = d->findChild<QLineEdit*>();
        edit->clear();
        QTest::keyClicks(edit, text);
        OkButton(d)->click();
    };
    DlgSegments segments;
    segments.m_segments = "8";
    std::unique_ptr<QDialog> d = open(segments, "Segments", "8");
    // 2 is just below the lower limit of 3. The refused dialog stays open, so the next call
    // retypes into the same edit, and 24 lies within 3 to 256.
    retype(d.get(), "2");
    EXPECT_TRUE(d->isVisible()) << "2 sides are refused";
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(host.asked.back().text, "Please enter an integer between 3 and 256.");
    retype(d.get(), "24");
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(segments.m_segments, "24");

    DlgRotAngle angle;
    angle.m_rotang = "5";
    std::unique_ptr<QDialog> a = open(angle, "Rot.angle", "5");
    retype(a.get(), "15");
    EXPECT_EQ(a->result(), int(QDialog::Accepted));
    EXPECT_EQ(angle.m_rotang, "15");
}

TEST_F(ToolPagesWidgetTest, ThePickerEnablesOkOnlyWithAFile)
{
    WriteBytes("Models/Items/kit.msh", "x");
    MyFileDialog model("Models", "Models\\Items", "*.msh");
    std::unique_ptr<QDialog> d(bh::ui::CreateToolDialog(model, nullptr));
    d->show();
    auto* files = d->findChild<QListWidget*>();
    ASSERT_EQ(files->count(), 1);
    // The folder's only file is listed but not chosen, so OK stays disabled until a row becomes
    // current.
    EXPECT_FALSE(OkButton(d.get())->isEnabled());
    files->setCurrentRow(0);
    EXPECT_TRUE(OkButton(d.get())->isEnabled());
    OkButton(d.get())->click();
    // The result is the folder joined to the file name with a backslash, although the file was
    // written with forward slashes.
    EXPECT_EQ(model.GetSelectedFile(), "Models\\Items\\kit.msh");
}

TEST_F(ToolPagesWidgetTest, SavePrefabAndDirectoryWindowsFillTheirModels)
{
    SavePrefabDlg save;
    std::unique_ptr<QDialog> d(bh::ui::CreateToolDialog(save, nullptr));
    d->show();
    const auto edits = d->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    // The name is limited to 31 characters and the description to 255; the first edit is the name.
    EXPECT_EQ(edits[0]->maxLength(), 31);
    EXPECT_EQ(edits[1]->maxLength(), 255);
    QTest::keyClicks(edits[0], "hut");
    QTest::keyClicks(edits[1], "a hut");
    OkButton(d.get())->click();
    EXPECT_EQ(save.name, "hut");
    EXPECT_EQ(save.desc, "a hut");

    DirectoryDlg folder;
    // A name is put in beforehand, so an empty one afterwards can only come from the cancel.
    folder.directory_name = "x";
    std::unique_ptr<QDialog> f(bh::ui::CreateToolDialog(folder, nullptr));
    f->show();
    f->reject();
    EXPECT_EQ(folder.directory_name, "") << "Cancel empties the name";
}

}  // namespace

namespace {

TEST_F(ToolPagesWidgetTest, TheSelectionWindowsFollowTheirModelsAndGoWithThem)
{
    // The light becomes entity 0 and the door entity 1. The window lists types in capitals with
    // DOOR first, so its row 1 is the light, the reverse of the world's order.
    for (const char* type : {"light", "door"}) {
        auto* e = new Entity;
        e->SetStrType(type);
        e->SetVariableName(type);
        ASSERT_TRUE(world->NewEntityCreated(e, 0));
    }
    QWidget main_window;
    // The selection windows are created as children of this local window, which is how findChild
    // reaches them below.
    bh::ui::RegisterSelectionWindows(&main_window);
    DlgExtendedSelect* model = ToggleExtendedSelectWindow();
    ASSERT_TRUE(model);
    auto* window = main_window.findChild<bh::ui::ExtendedSelectWidget*>();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->List()->count(), 2);
    EXPECT_EQ(window->List()->item(0)->text(), QStringLiteral("DOOR"));
    window->List()->item(1)->setSelected(true);
    EXPECT_TRUE(model->types[1].marked);
    model->OnEsHide();
    EXPECT_TRUE(world->GetEntity(0)->is_hidden) << "the light";
    EXPECT_FALSE(world->GetEntity(1)->is_hidden);
    // A QPointer turns null when its object is deleted, so it can be asked about the window after
    // the raw pointer has become invalid.
    QPointer<bh::ui::ExtendedSelectWidget> watched(window);
    window->close();
    EXPECT_EQ(extended_sel_dlg, nullptr) << "the close box deletes the model";
    // The window is deleted through a posted DeferredDelete event. No event loop runs between
    // these lines, and processEvents does not handle that event, so it is delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "and the window";

    DlgNamedObjList* names = OpenNamedObjectsWindow();
    auto* list = main_window.findChild<bh::ui::NamedObjectsWidget*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->List()->count(), 2);
    // The filter ignores case: "LIG" leaves the light and drops the door, and the model's own list
    // shrinks along with the one on screen.
    QTest::keyClicks(list->Filter(), "LIG");
    ASSERT_EQ(list->List()->count(), 1);
    EXPECT_EQ(list->List()->item(0)->text(), QStringLiteral("LIGHT [light]"));
    EXPECT_EQ(names->items.size(), 1u);
    QPointer<bh::ui::NamedObjectsWidget> old(list);
    OpenNamedObjectsWindow();  // the previous window goes with its model
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    // The last model is still open and is deleted while main_window exists, so its window can go
    // with it.
    delete named_objects_dlg;
    // The openers are globals tied to main_window, which ends with this test, so they are reset to
    // keep later code from opening windows under a destroyed parent.
    extended_select_window_opener = nullptr;
    named_objects_window_opener = nullptr;
}

}  // namespace

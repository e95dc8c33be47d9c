// The colour button on Qt's offscreen platform: it paints its colour inside the palette's light edges above
// and left and its shadow edges below and right, the same pressed or focused; a click (mouse or keyboard)
// asks the colour dialog and shows the choice; the tracklist's "Add New Line" and "KeyPoint Properties"
// dialogs hand their colour to it and take the choice back on OK only; the Qt colour dialog fills the model.

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/OffscreenApplication.h"
#include "platform/ColorDialog.h"
#include "platform/DialogHost.h"
#include "platform/qt/QtDialogHost.h"
#include "support/GlobalState.h"
#include "windows/TrackDlg.h"
#include "windows/ui/ColorButtonWidget.h"
#include "windows/ui/TrackDlgWidget.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A COLORREF keeps red in its lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor Rgb(uint32_t colorref)
{
    return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
}

// Shows one button of fixed size for each test and reads the frame colours from its own palette,
// so no theme colour is written into the tests. `host` is declared before `button` and therefore
// outlives it.
class ColorButtonWidgetTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is constructed.
        bh_test::OffscreenApplication();
        button = std::make_unique<bh::ui::ColorButtonWidget>(QStringLiteral("Color"));
        button->resize(W, H);
        button->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(button.get()));
        light = button->palette().color(QPalette::Light);
        shadow = button->palette().color(QPalette::Shadow);
        // With equal colours the pixel check could not tell the light edges from the shadow edges.
        ASSERT_NE(light, shadow);
    }
    QImage Shot() const { return button->grab().toImage(); }

    // Every pixel of `shot` is the colour's, the light's or the shadow's, as the 3-D frame puts them.
    void ExpectButtonShows(const QImage& shot, const QColor& fill)
    {
        // The size is asserted first so that the pixel reads below stay inside the image.
        ASSERT_EQ(shot.width(), W);
        ASSERT_EQ(shot.height(), H);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Shadow is tested first and so wins the two shared corners, (63,0) and (0,23).
                // Light keeps the rest of the left column and top row, and the fill covers (1,1)
                // to (62,22).
                const QColor want = (x == W - 1 || y == H - 1) ? shadow : (x == 0 || y == 0) ? light : fill;
                // `wrong` rises only on a mismatch; the first three are described, and the rest
                // only counted for the check after the loop.
                if (shot.pixel(x, y) != want.rgb() && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is "
                                  << QColor(shot.pixel(x, y)).name().toStdString() << " not "
                                  << want.name().toStdString();
            }
        EXPECT_EQ(wrong, 0);
    }

    static constexpr int W = 64, H = 24;
    ScriptedDialogHost host;
    std::unique_ptr<bh::ui::ColorButtonWidget> button;
    QColor light, shadow;
};

TEST_F(ColorButtonWidgetTest, ItPaintsItsColourInsideTheThreeDFramePressedOrNotFocusedOrNot)
{
    ExpectButtonShows(Shot(), Qt::black);  // black until its owner sets it
    button->SetColor(0x000000FF);          // red, as a COLORREF
    ExpectButtonShows(Shot(), QColor(255, 0, 0));
    button->setFocus();
    ExpectButtonShows(Shot(), QColor(255, 0, 0));
    // setDown changes the look without emitting a click, so no colour dialog is asked. Focus stays
    // on from here to the end of the test.
    button->setDown(true);
    ExpectButtonShows(Shot(), QColor(255, 0, 0));
    button->setDown(false);
    button->SetColor(0x00C08040);
    ExpectButtonShows(Shot(), QColor(0x40, 0x80, 0xC0));
}

TEST_F(ColorButtonWidgetTest, AClickAsksTheColourDialogOnItsColourAndShowsTheChoice)
{
    button->SetColor(0x00102030);
    // The answer is queued before the click because the dialog is asked while the click is being
    // handled. The reference dynamic_cast throws if some other kind of dialog is asked.
    host.QueueDialogAnswer(IDOK, [](DialogModel& model) {
        auto& dialog = dynamic_cast<ColorDialogModel&>(model);
        EXPECT_EQ(dialog.color, 0x00102030u);
        EXPECT_TRUE(dialog.full_open);
        dialog.color = 0x0000FF00;
    });
    QTest::mouseClick(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(W / 2, H / 2));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, "ColorDialog");
    EXPECT_EQ(button->Color(), 0x0000FF00u);
    ExpectButtonShows(Shot(), QColor(0, 255, 0));

    // Cancel keeps what is shown; the space key clicks as the mouse does.
    host.QueueDialogAnswer(IDCANCEL, [](DialogModel& model) { static_cast<ColorDialogModel&>(model).color = 0xFF; });
    button->setFocus();
    QTest::keyClick(button.get(), Qt::Key_Space);
    ASSERT_EQ(host.asked.size(), 2u);
    // The cancelled answer wrote 0xFF into the dialog's model, so this fails if the button takes
    // the colour without looking at the answer.
    EXPECT_EQ(button->Color(), 0x0000FF00u);
    ExpectButtonShows(Shot(), QColor(0, 255, 0));
}

// Runs `dialog` through the Qt dialog host while `act` works on its window from the event loop.
int RunWindow(DialogModel& dialog, std::function<void(QDialog&)> act)
{
    bh::ui::RegisterTrackWindows();
    bh::qt::QtDialogHost qt_host(nullptr);
    bool acted = false;
    // Queued before DoModal, which blocks until the window closes; the timer then fires from the
    // modal event loop, when the window can be found. `acted` stays false if there was none.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!window) return;
        acted = true;
        act(*window);
    });
    const int answer = qt_host.DoModal(dialog);
    EXPECT_TRUE(acted) << "no window was shown";
    return answer;
}

// A failed ASSERT here leaves only this helper, not the test that called it.
void Press(QDialog& window, QDialogButtonBox::StandardButton which)
{
    auto* box = window.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

TEST_F(ColorButtonWidgetTest, TheTracklistDialogsHandTheirColourToTheButtonAndTakeTheChoiceBackOnOK)
{
    button.reset();
    struct Case {
        const char* name;
        bool accept;
    };
    // Each dialog is run once with OK and once with Cancel, with fresh models every round.
    for (const Case c : {Case{"CTrackNewLine", true}, Case{"CTrackNewLine", false}, Case{"CKeyPointProperties", true},
                         Case{"CKeyPointProperties", false}}) {
        SCOPED_TRACE(testing::Message() << c.name << (c.accept ? " OK" : " Cancel"));
        CTrackNewLine line;
        line.m_name = "Track 1";
        line.m_color = 0x00336699;
        CKeyPointProperties key;
        key.m_color = 0x00336699;
        // The cast on one branch makes both branches a DialogModel&, so the same steps can drive
        // either dialog; the other model stays unused in that round.
        DialogModel& model = std::string(c.name) == "CTrackNewLine" ? static_cast<DialogModel&>(line) : key;
        // The colour dialog itself is answered with OK in all four cases, so in the Cancel cases
        // the new colour reaches the button and must then be dropped by the dialog around it.
        host.QueueDialogAnswer(IDOK, [](DialogModel& m) {
            EXPECT_EQ(static_cast<ColorDialogModel&>(m).color, 0x00336699u) << "the dialog opens on the line's colour";
            static_cast<ColorDialogModel&>(m).color = 0x00FF0000;  // blue
        });
        QColor shown_before, shown_after;
        const int answer = RunWindow(model, [&](QDialog& window) {
            auto* swatch = window.findChild<bh::ui::ColorButtonWidget*>();
            ASSERT_NE(swatch, nullptr);
            // The centre pixel is read because the outermost pixels belong to the frame, not to
            // the colour.
            const QImage before = swatch->grab().toImage();
            shown_before = before.pixel(before.width() / 2, before.height() / 2);
            QTest::mouseClick(swatch, Qt::LeftButton);
            const QImage after = swatch->grab().toImage();
            shown_after = after.pixel(after.width() / 2, after.height() / 2);
            Press(window, c.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(answer, c.accept ? IDOK : IDCANCEL);
        EXPECT_EQ(shown_before, Rgb(0x00336699));
        EXPECT_EQ(shown_after, QColor(0, 0, 255));
        // Comparing addresses tells which of the two models was shown, and so whose colour to
        // check.
        const uint32_t kept = &model == &line ? line.m_color : key.m_color;
        // OK stores the picked blue, 0x00FF0000 as a COLORREF, while Cancel leaves the 0x00336699
        // set above.
        EXPECT_EQ(kept, c.accept ? 0x00FF0000u : 0x00336699u);
    }
}

TEST_F(ColorButtonWidgetTest, TheQtColourDialogStartsOnTheModelsColourAndFillsItOnOKOnly)
{
    button.reset();
    bh::qt::QtDialogHost qt_host(nullptr);
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        QColor started;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The starting colour is saved before it is overwritten, and checked once the dialog
            // has closed.
            started = dialog->currentColor();
            // Set in both rounds, so the rejected round proves that a changed colour is not copied
            // into the model.
            dialog->setCurrentColor(QColor(10, 20, 30));
            accept ? dialog->accept() : dialog->reject();
        });
        ColorDialogModel model;
        model.color = 0x00C08040;
        EXPECT_EQ(qt_host.DoModal(model), accept ? IDOK : IDCANCEL);
        EXPECT_EQ(started, QColor(0x40, 0x80, 0xC0));
        // QColor(10, 20, 30) is 0x0A, 0x14, 0x1E; with red in the lowest byte that becomes
        // 0x001E140A.
        EXPECT_EQ(model.color, accept ? 0x001E140Au : 0x00C08040u);
    }
}

}  // namespace

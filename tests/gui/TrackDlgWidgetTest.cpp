// The Tracks window on Qt's offscreen platform: a double-click on the time line adds a key point where it
// was clicked, the segments are painted in their colours, and the zoom field is held to its range.

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "gui/OffscreenApplication.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/TrackDlg.h"
#include "windows/ui/TrackDlgWidget.h"
#include "windows/ui/TrackWidget.h"

#include <gtest/gtest.h>

namespace {

class TrackDlgWidgetTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        bh_test::OffscreenApplication();
        window = std::make_unique<bh::ui::TrackDlgWidget>(dlg, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        track = window->Track();
    }
    void TearDown() override { window.reset(); }
    QRgb Pixel(int x, int y) const { return track->grab().toImage().pixel(x, y); }

    bh_test::TempDir dir;
    ScriptedDialogHost host;
    CTrackDlg dlg;
    std::unique_ptr<bh::ui::TrackDlgWidget> window;
    bh::ui::TrackWidget* track = nullptr;
};

TEST_F(TrackDlgWidgetTest, ADoubleClickOnARowAddsAKeyPointThatStartsAPaintedSegment)
{
    dlg.m_track.CreateTrackLine("Camera", 0x0000FF);  // red, as a COLORREF
    ASSERT_EQ(dlg.m_track.TimeAreaWidth(), track->width() - 150);
    const float pps = float(dlg.m_track.TimeAreaWidth()) / dlg.m_track.m_visible;
    const int x = 150 + int(2.0f * pps);
    QTest::mouseDClick(track, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    ASSERT_EQ(dlg.m_track.Line(0)->KeyCount(), 1);
    EXPECT_NEAR(dlg.m_track.Line(0)->Key(0)->m_time, 2.0f, 1.0f / pps);
    // Before the key point the row is white, after it red, both inside the row's 18 pixels.
    EXPECT_EQ(QColor(Pixel(x - 20, 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(Pixel(x + 20, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(Pixel(x + 20, 25)), QColor(Qt::white));  // the next row has no line
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) paints++;
        return false;
    }
};

TEST_F(TrackDlgWidgetTest, DraggingAKeyPointMovesItAndRepaintsTheControlAsTheMouseGoes)
{
    dlg.m_track.CreateTrackLine("Camera", 0x0000FF);
    const float pps = float(dlg.m_track.TimeAreaWidth()) / dlg.m_track.m_visible;
    const int x = 150 + int(2.0f * pps);
    QTest::mouseDClick(track, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    ASSERT_EQ(dlg.m_track.Line(0)->KeyCount(), 1);
    QApplication::processEvents();

    PaintCounter counter;
    track->installEventFilter(&counter);
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    QApplication::processEvents();
    const int before = counter.paints;
    for (int step = 1; step <= 4; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x + step * 25, 10), track->mapToGlobal(QPointF(x + step * 25, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &move);
        QApplication::processEvents();
        SCOPED_TRACE(step);
        EXPECT_NEAR(dlg.m_track.Line(0)->Key(0)->m_time, float(x + step * 25 - 150) / pps, 1.0f / pps);
        // What the screen shows follows the drag: the control was painted again after each step.
        EXPECT_GT(counter.paints, before + step - 1);
    }
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(x + 100, 10));
    track->removeEventFilter(&counter);
    EXPECT_EQ(QColor(Pixel(x + 80, 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(Pixel(x + 120, 10)), QColor(255, 0, 0));
}

TEST_F(TrackDlgWidgetTest, EnterHoldsTheZoomTo500PixelsASecond)
{
    auto* zoom = window->findChild<QSpinBox*>();
    ASSERT_NE(zoom, nullptr);
    zoom->setValue(250);
    EXPECT_EQ(dlg.m_zoom, 250);
    EXPECT_FLOAT_EQ(float(dlg.m_track.TimeAreaWidth()) / dlg.m_track.m_visible, 250.0f);
    zoom->setFocus();
    zoom->selectAll();
    QTest::keyClicks(zoom, "1000");
    QTest::keyClick(zoom, Qt::Key_Return);
    EXPECT_EQ(zoom->value(), 500);
    EXPECT_FLOAT_EQ(float(dlg.m_track.TimeAreaWidth()) / dlg.m_track.m_visible, 500.0f);
}

}  // namespace

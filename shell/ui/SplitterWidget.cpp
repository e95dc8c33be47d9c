/*
 * Lays out four panes around two bars and turns drags of the bars into new sizes in the frame. The
 * frame's column widths and row heights are the only stored sizes: Relayout derives split_x and
 * split_y from them, and the mouse handlers write to them and call Relayout again. Panes must be
 * set before a Relayout places them.
 */
#include "shell/ui/SplitterWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include "shell/MainFrame.h"

#include <algorithm>
#include <cmath>

namespace bh::ui {

SplitterWidget::SplitterWidget(CMainFrame* main_frame, QWidget* parent) : QWidget(parent), frame(main_frame)
{
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over a bar.
    setMouseTracking(true);
}

void SplitterWidget::SetPane(int row, int column, QWidget* pane)
{
    panes[row][column] = pane;
    pane->setParent(this);
}

int SplitterWidget::Split(int available, int a, int b)
{
    // The first pane is tested first, so it collapses even if both are too small. With both large
    // enough, 804 pixels shared as 300 : 100 give 800 * 300 / 400 = 600.
    if (a < SPLITTER_MIN_PANE) return -1;
    if (b < SPLITTER_MIN_PANE) return available;
    // The frame's sizes are device pixels of a whole window; the splitter shares out what it has in their
    // ratio, which gives equal panes for equal sizes.
    return int(std::lround(double(available - BAR) * double(a) / double(a + b)));
}

void SplitterWidget::Relayout()
{
    const int w = width(), h = height();
    split_x = Split(w, frame->column_width[0], frame->column_width[1]);
    split_y = Split(h, frame->row_height[0], frame->row_height[1]);
    auto span = [](int split, int total, int index, int& start, int& length) {
        if (split < 0) {  // the first collapsed
            start = 0, length = index == 0 ? 0 : total;
        } else if (split >= total) {  // the second collapsed
            start = 0, length = index == 0 ? total : 0;
        } else {
            // With a split of 600 in 804, the first pane covers 0 to 600 and the second starts at
            // 604 with length 200.
            start = index == 0 ? 0 : split + BAR;
            length = index == 0 ? split : total - split - BAR;
        }
    };
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            if (!panes[row][column]) continue;
            int x = 0, cw = 0, y = 0, ch = 0;
            span(split_x, w, column, x, cw);
            span(split_y, h, row, y, ch);
            panes[row][column]->setGeometry(x, y, std::max(cw, 0), std::max(ch, 0));
        }
    update();
}

void SplitterWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void SplitterWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The outer tests rule out a collapsed split, which has no bar to grab. Where the bars cross,
    // both flags are set and both move.
    dragging_x = split_x > 0 && split_x < width() && p.x() >= split_x && p.x() < split_x + BAR;
    dragging_y = split_y > 0 && split_y < height() && p.y() >= split_y && p.y() < split_y + BAR;
}

void SplitterWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool on_x = split_x > 0 && split_x < width() && p.x() >= split_x && p.x() < split_x + BAR;
    const bool on_y = split_y > 0 && split_y < height() && p.y() >= split_y && p.y() < split_y + BAR;
    setCursor(on_x && on_y ? Qt::SizeAllCursor : on_x ? Qt::SplitHCursor : on_y ? Qt::SplitVCursor : Qt::ArrowCursor);
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (dragging_x) {
        const int x = std::clamp(p.x(), SPLITTER_MIN_PANE, width() - BAR - SPLITTER_MIN_PANE);
        // The two widths add up to width() - BAR, so Split returns exactly x and the bar stays
        // under the mouse.
        frame->column_width[0] = x, frame->column_width[1] = width() - BAR - x;
    }
    if (dragging_y) {
        const int y = std::clamp(p.y(), SPLITTER_MIN_PANE, height() - BAR - SPLITTER_MIN_PANE);
        frame->row_height[0] = y, frame->row_height[1] = height() - BAR - y;
    }
    if (dragging_x || dragging_y) Relayout();
}

void SplitterWidget::mouseReleaseEvent(QMouseEvent* event)
{
    (void)event;
    dragging_x = dragging_y = false;
}

void SplitterWidget::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    // The panes cover the rest, so this fill is what shows as the bars.
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

}  // namespace bh::ui

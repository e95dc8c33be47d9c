/*
 * Draws the time line straight from a CTrack model and passes mouse and size events back to it,
 * keeping no copy of the model's state. When the model calls its repaint callback, a redraw is
 * queued, and paintEvent then rebuilds the whole picture. The area is split by m_fix_area_width
 * into a name column on the left and a time area on the right, with a strip RULER_HEIGHT tall
 * along the bottom. Later layers cover earlier ones: background, ruler, names, rows, grid, sync
 * line.
 */
#include "windows/ui/TrackWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/qt/QtColorDialog.h"
#include "windows/Track.h"

namespace bh::ui {

namespace {

using qt::FromColorRef;

// Gives widget-local pixels, the same space as SetClientSize. During a drag Qt keeps sending moves
// from outside the widget, so coordinates can be negative or beyond its size.
CPoint At(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

void PaintRuler(QPainter& p, const CTrack& track, int w, int h)
{
    const int f = track.m_fix_area_width;
    p.setPen(Qt::black);
    p.drawLine(0, h - CTrack::RULER_HEIGHT, w, h - CTrack::RULER_HEIGHT);
    p.save();
    p.setClipRect(f, 0, w - f, h);
    QFont font("Times New Roman");
    font.setPixelSize(12);
    p.setFont(font);
    for (const CTrack::Tick& tick : track.RulerTicks()) {
        // Labelled ticks stop 12 pixels above the bottom, leaving room for the text box centred on
        // them; plain ticks are 8 pixels shorter.
        if (tick.is_labelled) {
            p.drawLine(tick.x, h - CTrack::RULER_HEIGHT, tick.x, h - 12);
            p.drawText(QRect(tick.x - 20, h - 12, 40, 12), Qt::AlignHCenter | Qt::AlignBottom,
                       QString::fromStdString(tick.label));
        } else {
            p.drawLine(tick.x, h - CTrack::RULER_HEIGHT, tick.x, h - 20);
        }
    }
    p.restore();
}

void PaintNames(QPainter& p, const CTrack& track, int h)
{
    const int f = track.m_fix_area_width;
    p.save();
    p.setClipRect(0, 0, f, h);
    p.setPen(Qt::black);
    p.drawLine(f - 2, 0, f - 2, h);
    QFont font("Arial");
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(4, h - 20, f - 4, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Time Scale"));
    // Replaces the clip set above, so a partly visible last row can't run into the ruler strip.
    // The "Time Scale" caption lies in that strip and must be drawn before this.
    p.setClipRect(0, 0, f, h - CTrack::RULER_HEIGHT);
    const int rows = (h - CTrack::RULER_HEIGHT) / CTrack::ROW_HEIGHT;
    // The <= includes a row that is cut off: with room for 2.5 rows, rows is 2 and r runs from 0
    // to 2.
    for (int r = 0; r <= rows && track.m_line_pos + r < track.LineCount(); ++r) {
        const int line = track.m_line_pos + r, y = r * CTrack::ROW_HEIGHT;
        const bool selected = line == track.m_selected;
        if (selected) {
            p.fillRect(QRect(0, y, f - 2, CTrack::ROW_HEIGHT), FromColorRef(0xFF8080));
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(QRect(0, y, f - 3, CTrack::ROW_HEIGHT - 1));
        }
        p.setPen(selected ? Qt::white : Qt::black);
        p.drawText(QRect(4, y, f - 4, CTrack::ROW_HEIGHT), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(track.Line(line)->m_name));
    }
    p.restore();
}

void PaintRows(QPainter& p, const CTrack& track, int w, int h)
{
    const int f = track.m_fix_area_width;
    p.save();
    p.setClipRect(f, 0, w - f, h - CTrack::RULER_HEIGHT);
    const int rows = (h - CTrack::RULER_HEIGHT) / CTrack::ROW_HEIGHT;
    for (int r = 0; r <= rows && track.m_line_pos + r < track.LineCount(); ++r) {
        const int y0 = 1 + CTrack::ROW_HEIGHT * r;
        for (const CTrack::Segment& s : track.Segments(r)) {
            const QRect box(s.x0, y0, s.x1 - s.x0, 18);
            p.fillRect(box, FromColorRef(s.color));
            if (s.comment.empty()) continue;
            p.setPen(FromColorRef(s.text_color));
            // A segment whose x1 lies left of x0 gives a negative width, which is raised to 0 for
            // the eliding.
            const QString text =
                p.fontMetrics().elidedText(QString::fromStdString(s.comment), Qt::ElideRight, std::max(box.width(), 0));
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
        }
        for (int x : track.Markers(r)) {
            p.setPen(Qt::black);
            p.drawLine(x, y0, x, y0 + 17);
            p.setBrush(Qt::white);
            p.drawEllipse(QRect(x - 4, y0 + 5, 8, 8));
            // Without this reset the selection rectangle below would be filled white over the row.
            p.setBrush(Qt::NoBrush);
        }
        if (track.m_line_pos + r == track.m_selected) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(QRect(f, y0 - 1, w - f - 1, CTrack::ROW_HEIGHT - 1));
        }
    }
    p.restore();
}

}  // namespace

TrackWidget::TrackWidget(CTrack& model, QWidget* parent) : QWidget(parent), track(model)
{
    // Qt no longer clears the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive only while a button is held.
    setMouseTracking(false);
    track.repaint = [this](TrackRepaint, int) { update(); };
}

TrackWidget::~TrackWidget()
{
    // The callback captures this widget, and the model outlives it.
    track.repaint = nullptr;
}

void TrackWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height(), f = track.m_fix_area_width;
    p.fillRect(rect(), Qt::white);
    PaintRuler(p, track, w, h);
    PaintNames(p, track, h);
    PaintRows(p, track, w, h);
    // A null flags pointer means no grid.
    if (track.flags && (*track.flags & CTrack::GRID_FLAG)) {
        std::vector<int> quarters, seconds;
        track.GridLines(quarters, seconds);
        p.save();
        p.setClipRect(f, 0, w - f, h - CTrack::RULER_HEIGHT);
        p.setPen(FromColorRef(0xE0E0E0));
        for (int x : quarters) p.drawLine(x, 0, x, h - CTrack::RULER_HEIGHT);
        p.setPen(FromColorRef(0xC0C0C0));
        // Drawn second so that the darker line wins where both lists share an x.
        for (int x : seconds) p.drawLine(x, 0, x, h - CTrack::RULER_HEIGHT);
        p.restore();
    }
    // The clip hides a sync line scrolled out of the time area, so its x needs no range check.
    p.setClipRect(f, 0, w - f, h - CTrack::RULER_HEIGHT);
    p.setPen(QPen(FromColorRef(0x4040FF), 1, Qt::DashLine));
    const int sync = track.XOfTime(track.m_syncline);
    p.drawLine(sync, 0, sync, h - CTrack::RULER_HEIGHT);
}

void TrackWidget::resizeEvent(QResizeEvent*)
{
    track.SetClientSize(width(), height());
}

void TrackWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) track.OnLButtonDown(At(event));
    if (event->button() == Qt::RightButton) track.OnRButtonDown(At(event));
    update();
}

// Unlike a press, this queues no redraw; any change shows only through the model's repaint
// callback.
void TrackWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) track.OnLButtonUp(At(event));
    if (event->button() == Qt::RightButton) track.OnRButtonUp(At(event));
}

// Qt sends this in place of the second press, so the model sees down, up, double click, up.
void TrackWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) track.OnLButtonDblClk(At(event));
    if (event->button() == Qt::RightButton) track.OnRButtonDblClk(At(event));
    update();
}

void TrackWidget::mouseMoveEvent(QMouseEvent* event)
{
    track.OnMouseMove(At(event));
}

}  // namespace bh::ui

/*
 * Draws the toolbar images with vector shapes instead of loading bitmaps. ToolbarIcon prepares a
 * transparent pixmap and a painter scaled to a 16-unit grid, then passes the command number to one
 * of two drawing functions. These and the small shape helpers share that painter, so a pen, brush
 * or translation set in one step holds for the next until it is replaced. The order of the calls
 * therefore decides both the colours and what covers what.
 */
#include "shell/ui/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>

namespace bh::ui {

namespace {

// Every image is drawn on a 16 x 16 grid and scaled to the button.
const QColor INK(30, 40, 55);
const QColor PAPER(250, 250, 245);
const QColor BLUE(60, 120, 200);
const QColor GREEN(60, 160, 80);
const QColor RED(200, 60, 50);
const QColor GOLD(220, 170, 40);
const QColor GREY(150, 155, 165);

// A sheet with its top right corner cut off; the polyline adds the fold. The outline uses whatever
// pen the caller has set.
void Page(QPainter& p)
{
    p.setBrush(PAPER);
    p.drawPolygon(QPolygonF({{3, 1.5}, {10, 1.5}, {13, 4.5}, {13, 14.5}, {3, 14.5}}));
    p.drawPolyline(QPolygonF({{10, 1.5}, {10, 4.5}, {13, 4.5}}));
}

// Draws a curved arrow whose x values are all offsets from the centre 8 times s, so s = -1 mirrors
// it: the tip lies at x = 3 for left and at x = 13 for right.
void Arrow(QPainter& p, bool left)
{
    QPainterPath path;
    const double s = left ? 1 : -1;
    path.moveTo(8 - 5 * s, 9);
    path.lineTo(8 - 1 * s, 5);
    path.lineTo(8 - 1 * s, 7.5);
    path.cubicTo(8 + 3 * s, 7.5, 8 + 5 * s, 9, 8 + 5 * s, 13);
    path.cubicTo(8 + 4 * s, 11, 8 + 2 * s, 10.5, 8 - 1 * s, 10.5);
    path.lineTo(8 - 1 * s, 13);
    path.closeSubpath();
    p.setBrush(BLUE);
    p.drawPath(path);
}

// Three faces that meet at (10, 5): the top in the given colour, the side darker and the front
// lighter, which gives the solid look.
void Cube(QPainter& p, const QColor& fill)
{
    p.setBrush(fill);
    p.drawPolygon(QPolygonF({{2, 5}, {6, 2}, {14, 2}, {10, 5}}));
    p.setBrush(fill.darker(115));
    p.drawPolygon(QPolygonF({{10, 5}, {14, 2}, {14, 10}, {10, 13}}));
    p.setBrush(fill.lighter(110));
    p.drawRect(QRectF(2, 5, 8, 8));
}

// Each box is shifted 4 units right and down from the last and drawn over it: two boxes start at
// (2, 2) and (6, 2 + 4).
void Boxes(QPainter& p, int count, const QColor& fill)
{
    p.setBrush(fill);
    for (int i = 0; i < count; ++i) p.drawRect(QRectF(2 + i * 4, 2 + i * 4, 7, 7));
}

void Eye(QPainter& p, bool open)
{
    QPainterPath path;
    // Two quadratic curves form the lids. A curve reaches only half way to its control point, so
    // the upper lid peaks at y = 4.5 and the lower one at 11.5, not at 1 and 15.
    path.moveTo(1.5, 8);
    path.quadTo(8, 1, 14.5, 8);
    path.quadTo(8, 15, 1.5, 8);
    p.setBrush(PAPER);
    p.drawPath(path);
    p.setBrush(INK);
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    if (!open) {
        p.setPen(QPen(RED, 1.6));
        p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    }
}

// x is the left edge and w the width, whichever way the tip points; the height is fixed from 4 to
// 12. The ink brush stays set, and callers use it for the bar they add.
void Triangle(QPainter& p, double x, double w, bool left)
{
    p.setBrush(INK);
    if (left)
        p.drawPolygon(QPolygonF({{x + w, 4}, {x + w, 12}, {x, 8}}));
    else
        p.drawPolygon(QPolygonF({{x, 4}, {x, 12}, {x + w, 8}}));
}

void DashedBox(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour, 1.4, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
}

void DrawMainIcon(QPainter& p, uint32_t command)
{
    // A command without a case draws nothing, so its button gets an empty image.
    switch (command) {
        case 57600:
            Page(p);
            break;
        case 57601:
            p.setBrush(GOLD);
            p.drawPolygon(QPolygonF({{1.5, 4}, {6, 4}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 13.5}, {1.5, 13.5}}));
            p.setBrush(GOLD.lighter(125));
            p.drawPolygon(QPolygonF({{3.5, 8}, {15.5, 8}, {13.5, 13.5}, {1.5, 13.5}}));
            break;
        case 57603:
        case 32772:
            p.setBrush(BLUE);
            p.drawRect(QRectF(2, 2, 12, 12));
            p.setBrush(PAPER);
            p.drawRect(QRectF(4.5, 2, 7, 4.5));
            p.drawRect(QRectF(4, 9, 8, 5));
            // Both commands share the picture up to here; the second adds a green plus centred on
            // (8, 11.5).
            if (command == 32772) {
                p.setPen(QPen(GREEN, 1.8));
                p.drawLine(QPointF(8, 9.8), QPointF(8, 13.2));
                p.drawLine(QPointF(6.3, 11.5), QPointF(9.7, 11.5));
            }
            break;
        case 57634:
            // Translations add up: the first page is drawn at (2, -1), the second at (2 - 4, -1 +
            // 3) = (-2, 2), partly over the first.
            p.translate(2, -1);
            Page(p);
            p.translate(-4, 3);
            Page(p);
            break;
        case 57637:
            p.setBrush(GOLD.darker(120));
            p.drawRect(QRectF(2.5, 3, 9, 11.5));
            p.setBrush(PAPER);
            p.drawRect(QRectF(6.5, 6.5, 7, 8));
            break;
        case 32786:
            Boxes(p, 2, BLUE.lighter(140));
            break;
        case 32787:
            p.setPen(QPen(RED, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case 32788:
            Arrow(p, true);
            break;
        case 32773:
            Arrow(p, false);
            break;
        case 32784:
            Boxes(p, 2, GREY.lighter(130));
            p.setPen(QPen(RED, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            break;
        case 32905:
            p.setBrush(GOLD);
            p.drawRect(QRectF(3.5, 7.5, 9, 7));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(INK, 1.6));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock, so this is the upper half of the ellipse.
            p.drawArc(QRectF(5, 2.5, 6, 9), 0, 180 * 16);
            break;
        case 32774:
        case 32775:
            Boxes(p, 3, GREEN.lighter(140));
            // The same three boxes serve both commands: one is struck through in red, the other
            // gets a dotted frame around it.
            if (command == 32775) {
                p.setPen(QPen(RED, 1.6));
                p.drawLine(QPointF(2, 14), QPointF(14, 2));
            } else {
                p.setPen(QPen(INK, 1.0, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(1, 1, 14, 14));
            }
            break;
        case 32776:
            Boxes(p, 3, GREY.lighter(140));
            p.setPen(QPen(RED, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            break;
        case 32777:
            Eye(p, false);
            break;
        case 32778:
            Eye(p, false);
            p.setPen(QPen(INK, 1));
            p.drawRect(QRectF(0.5, 0.5, 15, 15));
            break;
        case 32779:
            Eye(p, true);
            break;
        case 32793:
            DashedBox(p, QColor(0, 170, 190));
            break;
        case 32780:
            DashedBox(p, GOLD.darker(110));
            break;
        case 32781:
            DashedBox(p, GOLD.darker(110));
            // DashedBox leaves its dashed pen and empty brush behind; the corner handles need a
            // solid pen and a fill.
            p.setPen(QPen(INK, 1));
            p.setBrush(PAPER);
            for (QPointF c : {QPointF(2.5, 2.5), QPointF(13.5, 2.5), QPointF(2.5, 13.5), QPointF(13.5, 13.5)})
                p.drawRect(QRectF(c.x() - 1.5, c.y() - 1.5, 3, 3));
            break;
        case 32782: {
            p.setBrush(GREY);
            QPainterPath gear;
            // Sixteen points, 22.5 degrees apart, with the radius switching between 5 and 6.8,
            // give eight teeth. Point 0 lies at (13, 8), point 1 at about (14.3, 10.6).
            for (int i = 0; i < 16; ++i) {
                const double a = i * 3.14159265 / 8.0;
                const double r = (i % 2) ? 6.8 : 5.0;
                const QPointF q(8 + r * std::cos(a), 8 + r * std::sin(a));
                if (i == 0)
                    gear.moveTo(q);
                else
                    gear.lineTo(q);
            }
            gear.closeSubpath();
            p.drawPath(gear);
            p.setBrush(PAPER);
            p.drawEllipse(QPointF(8, 8), 2, 2);
            break;
        }
        case 32783:
            p.setBrush(GREEN);
            p.drawPolygon(QPolygonF({{4, 2.5}, {13.5, 8}, {4, 13.5}}));
            break;
        case 32918:
            p.setBrush(INK);
            p.drawRect(QRectF(1.5, 4.5, 9, 7));
            p.drawPolygon(QPolygonF({{10.5, 8}, {14.5, 5}, {14.5, 11}}));
            break;
        case 32927:
            p.setBrush(GREEN);
            p.drawPolygon(QPolygonF({{5, 3}, {12.5, 8}, {5, 13}}));
            break;
        case 32928:
            p.setBrush(RED);
            p.drawRect(QRectF(4, 4, 8, 8));
            break;
        case 32956:
            Triangle(p, 1.5, 6, true);
            Triangle(p, 7.5, 6, true);
            break;
        case 32952:
            Triangle(p, 4, 6, true);
            // Filled with the ink brush that Triangle has just set.
            p.drawRect(QRectF(11, 4, 1.5, 8));
            break;
        case 32951:
            Triangle(p, 6, 6, false);
            p.drawRect(QRectF(3.5, 4, 1.5, 8));
            break;
        case 32955:
            Triangle(p, 2.5, 6, false);
            Triangle(p, 8.5, 6, false);
            break;
        default:
            break;
    }
}

void DrawBrushIcon(QPainter& p, uint32_t command)
{
    const QColor fill(170, 190, 215);
    // Set before the switch, so plain shapes can be drawn at once; cases that need another fill
    // replace it.
    p.setBrush(fill);
    switch (command) {
        case 32799:
            p.drawRect(QRectF(2.5, 4.5, 11, 7));
            break;
        case 32800:
            Cube(p, fill);
            break;
        case 32801:
            p.drawPolygon(QPolygonF({{8, 1.5}, {14.5, 13.5}, {1.5, 13.5}}));
            break;
        case 32802:
            p.drawPolygon(QPolygonF({{2, 13.5}, {6, 3}, {10, 13.5}}));
            p.setBrush(fill.darker(115));
            // Shares the edge from (6, 3) to (10, 13.5) with the front face, and the darker fill
            // sets it off as the side.
            p.drawPolygon(QPolygonF({{6, 3}, {13, 2}, {14.5, 11}, {10, 13.5}}));
            break;
        case 32803:
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(RED, 1.4));
            // A polyline isn't closed, so the last point stays unconnected to the first.
            p.drawPolyline(QPolygonF({{2, 13}, {4, 4}, {9, 2}, {14, 7}, {11, 13}}));
            break;
        case 32810:
            p.drawEllipse(QRectF(2, 5, 12, 8));
            p.setBrush(fill.darker(120));
            p.drawEllipse(QRectF(5, 2, 6, 5));
            break;
        case 32804: {
            QPainterPath patch;
            patch.moveTo(1.5, 12);
            // The curve rises to y = 6, since the control points at y = 4 only pull it; the line
            // after it closes the flat base.
            patch.cubicTo(5, 4, 11, 4, 14.5, 12);
            patch.lineTo(1.5, 12);
            p.drawPath(patch);
            break;
        }
        case 32805:
            p.drawRoundedRect(QRectF(2, 3, 12, 10), 4, 4);
            break;
        case 32806:
            p.drawPolygon(QPolygonF({{8, 1.5}, {14, 12}, {2, 12}}));
            // Drawn after the triangle and centred on its base line at y = 12 with the same width,
            // so it turns the straight base into a round one.
            p.drawEllipse(QRectF(2, 10, 12, 4));
            break;
        case 32807:
            p.drawRect(QRectF(3, 3.5, 10, 9));
            // The bottom ellipse hides the straight lower edge of the body, then the lighter top
            // ellipse covers the upper edge; the order matters.
            p.drawEllipse(QRectF(3, 10.5, 10, 4));
            p.setBrush(fill.lighter(115));
            p.drawEllipse(QRectF(3, 1.5, 10, 4));
            break;
        case 32808:
            p.drawPolygon(QPolygonF({{2, 13.5}, {2, 5}, {5, 2}, {14, 2}, {14, 13.5}}));
            break;
        case 32809:
            p.drawPolygon(QPolygonF({{2, 13.5}, {14, 13.5}, {14, 2}}));
            break;
        case 32811:
            p.setBrush(QColor(120, 200, 120, 160));
            p.drawPolygon(QPolygonF({{4, 1.5}, {12, 4}, {12, 14.5}, {4, 12}}));
            break;
        case 32911:
            p.setBrush(QColor(200, 120, 120, 180));
            p.drawPolygon(QPolygonF({{4, 1.5}, {12, 4}, {12, 14.5}, {4, 12}}));
            p.setPen(QPen(INK, 1.2));
            p.drawLine(QPointF(4, 1.5), QPointF(12, 14.5));
            break;
        case 32812: {
            const QColor colours[3] = {RED, GREEN, BLUE};
            for (int i = 0; i < 3; ++i) {
                p.setBrush(colours[i]);
                // The centres come out as (5.5, 5.5), (10.5, 5.5) and (5.5, 10.5), so the discs
                // overlap and later ones lie on top.
                p.drawEllipse(QPointF(5.5 + (i % 2) * 5, 5.5 + (i / 2) * 5), 3.5, 3.5);
            }
            break;
        }
        case 32813:
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(QPolygonF({{8, 1.5}, {13.6, 4.8}, {13.6, 11.2}, {8, 14.5}, {2.4, 11.2}, {2.4, 4.8}}));
            // Three lines from the centre to every second corner make the hexagon read as a cube.
            p.drawLine(QPointF(8, 8), QPointF(8, 1.5));
            p.drawLine(QPointF(8, 8), QPointF(13.6, 11.2));
            p.drawLine(QPointF(8, 8), QPointF(2.4, 11.2));
            break;
        case 32984:
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(INK, 1.4));
            // Starts at 30 degrees and runs 270 degrees counter-clockwise, leaving a quarter open
            // at the lower right; the arrowhead sits at the starting end.
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 270 * 16);
            p.setBrush(INK);
            p.drawPolygon(QPolygonF({{12.8, 2.5}, {14.5, 7}, {10, 6}}));
            break;
        default:
            break;
    }
}

}  // namespace

QIcon ToolbarIcon(uint32_t command, int size, qreal device_pixel_ratio)
{
    // The pixmap is sized in device pixels but painted in logical ones: size 16 at a ratio of 1.5
    // gives 24 x 24 pixels, while the scale below stays 16 / 16 = 1. Setting the ratio before the
    // painter opens is what makes this work.
    QPixmap pixmap(QSize(size, size) * device_pixel_ratio);
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(INK, 1.0));
    // These numbers must cover the cases of DrawBrushIcon; a brush command left out here would go
    // to DrawMainIcon and come out empty.
    const bool brush_command = (command >= 32799 && command <= 32813) || command == 32911 || command == 32984;
    if (brush_command)
        DrawBrushIcon(p, command);
    else
        DrawMainIcon(p, command);
    // Painting has to be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

}  // namespace bh::ui

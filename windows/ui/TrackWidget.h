#pragma once
// TrackWidget: the time-line control of the Tracks window on the screen. It paints what its CTrack model
// gives (white background, ruler, line names, segments with their comments, key point markers, the grid and
// the dashed sync line) and hands the mouse to the model.

#include <QWidget>

class CTrack;

namespace bh::ui {

class TrackWidget : public QWidget {
public:
    // `track` (not owned) must outlive the widget.
    TrackWidget(CTrack& track, QWidget* parent);
    ~TrackWidget() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CTrack& track;
};

}  // namespace bh::ui

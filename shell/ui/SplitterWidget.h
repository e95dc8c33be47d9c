#pragma once
// The static 2 x 2 splitter of the main frame: pane (row, column) sizes come from the frame's column widths
// and row heights; a column or row under the minimum pane size collapses and the other fills the space.
// The bars between the panes can be dragged.

#include <QWidget>

class CMainFrame;

namespace bh::ui {

class SplitterWidget : public QWidget {
public:
    static constexpr int BAR = 4;  // logical pixels between two panes

    SplitterWidget(CMainFrame* frame, QWidget* parent);
    void SetPane(int row, int column, QWidget* pane);
    QWidget* Pane(int row, int column) const { return panes[row][column]; }
    // Places the panes from the frame's sizes.
    void Relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The first pane's extent of `available` pixels split as a : b, -1 when the first collapses, `available`
    // when the second does.
    static int Split(int available, int a, int b);

    CMainFrame* frame;
    QWidget* panes[2][2] = {};
    int split_x = 0, split_y = 0;  // where the bars stand, -1 / full when collapsed
    bool dragging_x = false, dragging_y = false;
};

}  // namespace bh::ui

#pragma once
// The About box: a modal dialog that shows the splash window's picture; a left-button click anywhere in it
// closes it as Cancel does.

#include <QDialog>

class QMouseEvent;

namespace bh::ui {

class AboutDlgWidget : public QDialog {
public:
    explicit AboutDlgWidget(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace bh::ui

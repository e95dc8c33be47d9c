#pragma once
// The Tracks window and its two small dialogs on the screen: TrackDlgWidget shows a CTrackDlg model (the
// time line, its scroll bars, the total time and zoom fields, the buttons and check boxes) and hands every
// command to it; the new-line and key-point dialogs are small modal windows over their models.

#include <QDialog>

class CTrackDlg;
class QCheckBox;
class QLineEdit;
class QScrollBar;
class QSpinBox;

namespace bh::ui {

class TrackWidget;

class TrackDlgWidget : public QDialog {
public:
    // `model` (not owned) must outlive the window.
    TrackDlgWidget(CTrackDlg& model, QWidget* parent);

    TrackWidget* Track() const { return track; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void ReadFields();
    void WriteFields();
    void Refresh();

    CTrackDlg& dlg;
    TrackWidget* track = nullptr;
    QScrollBar* hscroll = nullptr;
    QScrollBar* vscroll = nullptr;
    QLineEdit* total_time = nullptr;
    QSpinBox* zoom = nullptr;
    QCheckBox* grid = nullptr;
    QCheckBox* snap = nullptr;
    bool initialised = false;
    bool refreshing = false;
};

// Registers the windows of CTrackDlg, CTrackNewLine and CKeyPointProperties with the Qt dialog host.
void RegisterTrackWindows();

}  // namespace bh::ui

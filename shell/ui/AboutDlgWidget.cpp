/*
 * Wraps the splash picture in a dialog that can't be resized and ends it on a left press. The
 * label lets mouse events through, so the dialog's own handler gets them.
 */
#include "shell/ui/AboutDlgWidget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "windows/ui/SplashWndWidget.h"

namespace bh::ui {

AboutDlgWidget::AboutDlgWidget(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Brackenhold 2000"));
    setObjectName(QStringLiteral("AboutDlg"));
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("AboutPicture"));
    picture->setPixmap(QPixmap::fromImage(SplashPicture()));
    // Clicks on the picture reach the dialog, which closes on the left button.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    // Ties the dialog's size to the layout's hint, and so to the picture.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutDlgWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

}  // namespace bh::ui

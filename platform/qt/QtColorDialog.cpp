#include "platform/qt/QtColorDialog.h"

#include <QColorDialog>

namespace bh::qt {

QColor FromColorRef(uint32_t color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

uint32_t ToColorRef(const QColor& color)
{
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

int RunColorDialog(ColorDialogModel& model, QWidget* parent)
{
    QColorDialog dialog(FromColorRef(model.color), parent);
    dialog.setWindowTitle(QStringLiteral("Color"));
    // Qt's own dialog: the same on every desktop and under a bare X server. It always shows its custom
    // colour part, which is what a fully open dialog is.
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid()) return IDCANCEL;
    model.color = ToColorRef(chosen);
    return IDOK;
}

}  // namespace bh::qt

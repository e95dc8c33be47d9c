#pragma once
// The colour dialog of ColorDialogModel as a QColorDialog over `parent`, and the conversions between
// COLORREFs (0x00BBGGRR) and QColor that the widgets share.

#include <QColor>

#include "platform/ColorDialog.h"

#include <cstdint>

class QWidget;

namespace bh::qt {

QColor FromColorRef(uint32_t color);
uint32_t ToColorRef(const QColor& color);

// IDOK with the model's colour set to the chosen one, IDCANCEL otherwise.
int RunColorDialog(ColorDialogModel& model, QWidget* parent);

}  // namespace bh::qt

#pragma once
// The colour dialog as a modal dialog model (DialogHost::DoModal). The caller sets the colour to start on;
// on IDOK `color` holds the chosen one. Colours are COLORREFs: 0x00BBGGRR.

#include "platform/DialogHost.h"

#include <cstdint>

class ColorDialogModel : public DialogModel {
public:
    // The common dialogs have no dialog resource of their own.
    static constexpr int COLOR_DIALOG_TEMPLATE = 0;

    int GetTemplateID() const override { return COLOR_DIALOG_TEMPLATE; }
    const char* GetDialogName() const override { return "ColorDialog"; }

    uint32_t color = 0;     // in: the colour to start on; out: the chosen colour (the top byte is 0)
    bool full_open = true;  // open with the custom colour part shown
};

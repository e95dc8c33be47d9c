/*
 * Both entry points format through WarnMessageV, which reduces the box's answer to IDCANCEL or
 * IDRETRY; LoadWarnings remembers a Cancel and from then on only counts.
 */
#include "entities/WarnMessage.h"

#include "platform/DialogHost.h"
#include "platform/NumberText.h"

int WarnMessageV(const char* format, va_list args)
{
    char text[WARN_MESSAGE_MAX + 1];
    bh::Vsnprintf(text, sizeof text, format, args);
    return ShowMessageBox(text, "Warning", MB_RETRYCANCEL | MB_ICONWARNING) == IDCANCEL ? IDCANCEL : IDRETRY;
}

int WarnMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int answer = WarnMessageV(format, args);
    va_end(args);
    return answer;
}

void LoadWarnings::Warn(const char* format, ...)
{
    // Checked before any formatting. The message that was answered with Cancel had been shown, so
    // it is not counted.
    if (is_silenced) {
        suppressed_count++;
        return;
    }
    va_list args;
    va_start(args, format);
    if (WarnMessageV(format, args) == IDCANCEL) is_silenced = true;
    va_end(args);
}

#pragma once
// Load-time warnings: a message box captioned "Warning" with Retry and Cancel and the exclamation icon,
// shown through the dialog host (platform/DialogHost.h).
//
// Cancel never ends the program: it would take the user's unsaved work with it (a prefab placed into an
// edited scene loads its decals this way). Instead Cancel silences the rest of that one load
// (`LoadWarnings`), and loading goes on.

#include <cstdarg>

constexpr int WARN_MESSAGE_MAX = 4095;  // characters of one message

// Formats the message (cut at WARN_MESSAGE_MAX characters) and shows it. Returns IDRETRY or IDCANCEL (any
// other answer counts as Retry).
int WarnMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int WarnMessageV(const char* format, va_list args);

// The warnings of one load (a project, a prefab, a map): shown until the user answers Cancel once.
class LoadWarnings {
public:
    // Shows the warning unless this load was silenced; Cancel silences the rest of it.
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsSilenced() const { return is_silenced; }
    // Warnings that were not shown because of an earlier Cancel.
    int GetSuppressedCount() const { return suppressed_count; }

private:
    bool is_silenced = false;
    int suppressed_count = 0;
};

#pragma once
// The trace log "Brackenhold\trace.log". The editor shell owns it; the lower layers log through it.

// Formats its arguments printf-style behind a leading newline and appends the text to the trace log,
// opening and closing the file on every call. A file that cannot be opened is not reported.
void LOG(const char* format, ...) __attribute__((format(printf, 1, 2)));

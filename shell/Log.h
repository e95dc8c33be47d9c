#pragma once
// The trace log "Brackenhold\trace.log". The editor shell owns it; the lower layers log through it.
//
// A refusal is never silent: a line that cannot be appended to the trace log (no "Brackenhold" folder in
// the game folder) is written to stderr instead. Batch runs turn on the echo, so every line also reaches
// stderr; tests install a capture, which then takes the lines stderr would have got.

#include <string>
#include <vector>

// Formats its arguments printf-style behind a leading newline and appends the text to the trace log,
// opening and closing the file on every call; the line then goes on as described above.
void LOG(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace bh {

// With `echo` set, every line also goes to stderr (or to the capture), not only those the trace log refused.
// Returns the previous setting.
bool LogSetEcho(bool echo);

// From now on every line (without its leading newline) is appended to `lines` instead of being written to
// stderr; the trace log is written as before. Null removes the capture. Returns the previous capture.
std::vector<std::string>* LogSetCapture(std::vector<std::string>* lines);

}  // namespace bh

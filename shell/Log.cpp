#include "shell/Log.h"

#include "platform/NumberText.h"
#include "platform/Paths.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex log_mutex;
bool log_echo = false;
std::vector<std::string>* log_capture = nullptr;

// Appends the line to the trace log; false when the file cannot be opened or written.
bool AppendToTraceLog(const std::string& text)
{
    std::FILE* file = std::fopen(bh::ResolvePath("Brackenhold\\trace.log").c_str(), "ab");
    if (!file) return false;
    bool written = std::fputc('\n', file) != EOF;
    written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && written;
    return std::fclose(file) == 0 && written;
}

}  // namespace

void LOG(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Numbers in the log read the same whatever the user's locale.
    const std::string text = bh::VFormat(format, args);
    va_end(args);
    const std::lock_guard<std::mutex> lock(log_mutex);
    const bool logged = AppendToTraceLog(text);
    if (logged && !log_echo) return;
    if (log_capture) {
        log_capture->push_back(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

namespace bh {

bool LogSetEcho(bool echo)
{
    const std::lock_guard<std::mutex> lock(log_mutex);
    const bool previous = log_echo;
    log_echo = echo;
    return previous;
}

std::vector<std::string>* LogSetCapture(std::vector<std::string>* lines)
{
    const std::lock_guard<std::mutex> lock(log_mutex);
    std::vector<std::string>* previous = log_capture;
    log_capture = lines;
    return previous;
}

}  // namespace bh

#include "shell/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// The folder "Brackenhold" of the working directory; the log is not written while it does not exist.
constexpr const char* TRACE_LOG_PATH = "Brackenhold/trace.log";

}  // namespace

void LOG(const char* format, ...)
{
    std::FILE* file = std::fopen(TRACE_LOG_PATH, "ab");
    if (!file)
        return;
    std::fputc('\n', file);
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fclose(file);
}

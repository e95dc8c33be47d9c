#include "shell/Log.h"

#include "platform/NumberText.h"
#include "platform/Paths.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void LOG(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Numbers in the log read the same whatever the user's locale.
    const std::string text = bh::VFormat(format, args);
    va_end(args);
    std::FILE* file = std::fopen(bh::ResolvePath("Brackenhold\\trace.log").c_str(), "ab");
    if (!file) return;
    std::fputc('\n', file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

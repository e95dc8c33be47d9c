#include "entities/WarnMessage.h"

#include "platform/NumberText.h"

#include <cstdio>

namespace {

int AnswerRetry(const char* /*text*/, const char* /*caption*/)
{
    return WARN_RETRY;
}

WarnPrompt warn_prompt = AnswerRetry;

}  // namespace

void SetWarnPrompt(WarnPrompt prompt)
{
    warn_prompt = prompt != nullptr ? prompt : AnswerRetry;
}

int WarnMessageV(const char* format, va_list args)
{
    char text[WARN_MESSAGE_MAX + 1];
    bh::Vsnprintf(text, sizeof text, format, args);
    std::fprintf(stderr, "%s\n", text);
    return warn_prompt(text, "Warning") == WARN_CANCEL ? WARN_CANCEL : WARN_RETRY;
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
    if (is_silenced) {
        suppressed_count++;
        return;
    }
    va_list args;
    va_start(args, format);
    if (WarnMessageV(format, args) == WARN_CANCEL) is_silenced = true;
    va_end(args);
}

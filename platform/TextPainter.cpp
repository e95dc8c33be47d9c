/*
 * Holds the one process-wide painter pointer; the installer keeps ownership and can put the
 * returned previous one back.
 */
#include "platform/TextPainter.h"

namespace {
bh::TextPainter* installed_painter = nullptr;
}

namespace bh {

TextPainter* InstallTextPainter(TextPainter* painter)
{
    TextPainter* previous = installed_painter;
    installed_painter = painter;
    return previous;
}

TextPainter* GetTextPainter()
{
    return installed_painter;
}

}  // namespace bh

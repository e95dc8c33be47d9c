/*
 * Turns the progress window's events into plain text on a stream. It keeps its own copy of the
 * bar's range and position, because a stage's share line is written only once the stage ends, when
 * the window may already hold the next range.
 */
#include "compiler/TextProgressHost.h"

#include <string>

volatile std::sig_atomic_t TextProgressHost::stop_requested = 0;

TextProgressHost::TextProgressHost(std::FILE* out) : out_(out ? out : stderr), previous_(InstallProgressHost(this))
{
    // A stop requested before this host existed must not cancel its first compile.
    stop_requested = 0;
}

TextProgressHost::~TextProgressHost()
{
    InstallProgressHost(previous_);
}

void TextProgressHost::WindowCreated(CProgressDlg& dlg)
{
    (void)dlg;
    range_ = position_ = 0;
    stage_open_ = false;
}

void TextProgressHost::TextAppended(CProgressDlg& dlg, const std::string& text)
{
    (void)dlg;
    // Text that arrives after the bar is sized but before its first step leaves the stage open.
    if (position_ > 0) EndStage();
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != '\r') plain += c;
    std::fputs(plain.c_str(), out_);
    if (!plain.empty()) line_open_ = plain.back() != '\n';
    std::fflush(out_);
}

void TextProgressHost::ProgressChanged(CProgressDlg& dlg, bool new_range)
{
    if (new_range) {
        // Must run before range_ and position_ are overwritten below, as it prints the old stage's
        // numbers.
        EndStage();
        stage_open_ = dlg.GetProgressRange() > 0;
    }
    range_ = dlg.GetProgressRange();
    position_ = dlg.GetProgressPosition();
}

void TextProgressHost::StateChanged(CProgressDlg& dlg)
{
    if (dlg.CompilationCancelled() || dlg.IsCloseEnabled()) EndStage();
    if (dlg.IsCloseEnabled()) EndLine();
    std::fflush(out_);
}

void TextProgressHost::PumpMessages(CProgressDlg& dlg)
{
    // The request is not cleared, so later windows under this host are stopped too; repeated
    // presses on one window do nothing.
    if (stop_requested) dlg.OnStopCompilation();
}

void TextProgressHost::WindowDestroyed(CProgressDlg& dlg)
{
    (void)dlg;
    EndStage();
    EndLine();
    std::fflush(out_);
}

void TextProgressHost::EndLine()
{
    if (line_open_) std::fputc('\n', out_);
    line_open_ = false;
}

void TextProgressHost::EndStage()
{
    if (stage_open_ && range_ > 0) {
        EndLine();
        // Widened before multiplying so large positions cannot overflow; the division rounds down,
        // so 1 of 3 gives 33.
        const long long percent = static_cast<long long>(position_) * 100 / range_;
        std::fprintf(out_, "    %d of %d done (%lld%%)\n", position_, range_, percent);
    }
    stage_open_ = false;
    range_ = position_ = 0;
}

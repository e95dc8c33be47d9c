/*
 * Prints a problems window as indented text in one forward pass over its lines.
 */
#include "compiler/TextProblemsHost.h"

#include <vector>

TextProblemsHost::TextProblemsHost(std::FILE* out) : out_(out ? out : stderr), previous_(InstallProblemsHost(this)) {}

TextProblemsHost::~TextProblemsHost()
{
    // Hosts must be destroyed in the reverse order of their making, or this reinstalls one that is
    // gone.
    InstallProblemsHost(previous_);
}

void TextProblemsHost::ShowProblemsWindow(const DlgCompProblems& dlg)
{
    const std::vector<DlgCompProblems::Item>& items = dlg.GetItems();
    std::vector<int> depth(items.size(), 0);
    std::fprintf(out_, "%s:\n", DlgCompProblems::CAPTION);
    for (size_t i = 0; i < items.size(); i++) {
        const int parent = items[i].parent;
        // Parents always come before their children, so the parent's depth is known.
        if (parent >= 0 && static_cast<size_t>(parent) < i) depth[i] = depth[static_cast<size_t>(parent)] + 1;
        // An empty string padded to a width makes the indent: depth 0 gives 2 spaces, depth 2
        // gives 6.
        std::fprintf(out_, "%*s%s\n", 2 + 2 * depth[i], "", items[i].text.c_str());
    }
    std::fflush(out_);
}

// brackenhold2: the level editor, or with a project path the batch compile, which creates no window.

#include "app/Batch.h"

#include <cstdio>
#include <cstring>

int RunEditor(int argc, char** argv);

namespace {

void PrintUsage()
{
    std::puts(
        "Brackenhold 2000 - level editor and world compiler for Vantle\n"
        "\n"
        "usage: brackenhold2 [project.bhp]\n"
        "\n"
        "Run it in the game folder. Without arguments it opens the editor window; with a project path it\n"
        "loads the project, compiles it into Maps\\<name>.hxm and exits without opening any window.");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage();
        return 0;
    }
    if (argc > 1 && argv[1][0] != '-') return RunBatch(argv[1]);
    return RunEditor(argc, argv);
}

#include <cstdio>

namespace {

void PrintUsage()
{
    std::puts(
        "Brackenhold 2000 - level editor and world compiler for Vantle\n"
        "\n"
        "usage: brackenhold2 [project.bhp]\n"
        "\n"
        "Run it in the game folder. With a project path it loads the project, compiles it into\n"
        "Maps\\<name>.hxm and exits; without one it starts the editor.\n"
        "\n"
        "This build does not have the editor or the compiler yet.");
}

}  // namespace

int main(int argc, char** argv)
{
    (void)argv;
    PrintUsage();
    return argc > 1 ? 1 : 0;
}

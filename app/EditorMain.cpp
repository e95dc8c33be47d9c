// The editor window's start-up; the window layer joins here.

#include "shell/Brackenhold2App.h"

#include <string>

int RunEditor(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    CBrackenhold2App::BatchMessage("the editor window is not built yet; give a project path for the batch compile");
    return 1;
}

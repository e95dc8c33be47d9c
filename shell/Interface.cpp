#include "shell/Interface.h"

CInterface* theInterface = nullptr;

#include "windows/SmallDialogs.h"

int copy_count = 0;

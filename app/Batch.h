#pragma once
// The batch compile of the command line: no window and no window system, messages on standard error.

// Returns the process exit code (0 when the map was written).
int RunBatch(const char* project);

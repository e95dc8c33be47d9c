// The compiler's message drain between units of work.

#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"

void WorldSubdivide::CheckMessages()
{
    if (progress_dlg) progress_dlg->PumpMessages();
}

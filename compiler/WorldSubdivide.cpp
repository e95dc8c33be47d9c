#include "compiler/WorldSubdivide.h"

WorldSubdivide* ws = nullptr;

WorldSubdivide::~WorldSubdivide()
{
    for (int i = 0; i < portal_count && i < MAX_PORTALS; i++) {
        if (!portal[i]) continue;
        delete[] portal[i]->PVP[0];
        delete[] portal[i]->PVP[1];
        delete portal[i];
    }
}

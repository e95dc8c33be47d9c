// The preview loaders belong to the preview code (meshes and actor definitions); until it is here, no
// template gets a preview mesh and the editor draws each one as its box or bitmap.
#include "entities/EntityParser.h"

Mesh* EntityParser::LoadMesh(const char* /*filename*/)
{
    return nullptr;
}

Mesh* EntityParser::LoadActor(const char* /*filename*/)
{
    return nullptr;
}

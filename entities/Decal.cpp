#include "entities/Decal.h"

Decal::~Decal()
{
    delete[] xyz;
    delete[] uv;
    delete[] tris;
}

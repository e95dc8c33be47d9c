#include "entities/Mesh.h"

Mesh::Mesh(const Mesh* /*src*/) {}

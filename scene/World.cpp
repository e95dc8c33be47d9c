#include "scene/World.h"

World* world = nullptr;

World::World() = default;

World::~World() = default;

void World::ReplaceDecal(uint32_t /*id*/) {}

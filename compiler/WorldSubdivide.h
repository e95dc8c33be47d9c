#pragma once
// WorldSubdivide: the state of one compile, reached through the global `ws`.
//
// Only the compiled portals are here so far (the cell renders of brush drawing read them); cells, occluders,
// the octal tree, sound tracing and render groups join this class with the compiler's own code.

#include "foundation/SpecialMath.h"

#include <cstdint>

// An entry of a portal side's list of potentially visible portals.
struct PORTALLEAF {
    int32_t portal;
    int32_t parent;
    int32_t cell;
    int32_t depth;
};

// One compiled portal: a quad halfway through its portal brush, with one face per side.
struct PORTAL {
    _D3DVECTOR bounds[4];
    _D3DVECTOR pivot;
    uint16_t partindices[2][6];  // per side two triangles of corner indices into `bounds`
    _D3DVECTOR normal[2];
    PORTALLEAF* PVP[2];  // owned
    int32_t PVPcount[2];
    int32_t portalowner;  // index of the portal brush in the scene's brush array
    int32_t cell[2];
};

class WorldSubdivide {
public:
    static constexpr int MAX_PORTALS = 1024;

    WorldSubdivide() = default;
    // Deletes the portals in use with their visible lists.
    virtual ~WorldSubdivide();
    WorldSubdivide(const WorldSubdivide&) = delete;
    WorldSubdivide& operator=(const WorldSubdivide&) = delete;

    PORTAL* portal[MAX_PORTALS] = {};  // owned; portal_count entries used
    int portal_count = 0;
};

// The compile state; null while there is none. Whoever sets it owns the object and deletes it.
extern WorldSubdivide* ws;

#pragma once
// Evaluation of a movie path: the position, roll and field of view of an object moving along its key
// entities at a time in seconds. Keys are entities whose float parameters time and shape the motion:
// "delay" (seconds waited at the key), "speed" (units per second on the way to it; 0: the path's default,
// the first key's speed or 100), "tension", "continuity", "bias" (Kochanek-Bartels shape), "ease_to" (ease
// into the key; on the first key the play mode: 0 hold at the end, 1 loop, -1 ping-pong, other values play
// the time as given), "ease_from", "rotation" (roll in degrees) and "fov" (degrees). A parameter a key lacks
// counts as 0.
//
// Qt-free; reads the scene's object-id table (BaseObject::GetObjectFromID).

#include "foundation/SimpleList.h"
#include "foundation/SpecialMath.h"

#include <cstdint>

// Removes from `path` every id that names no entity, then writes the position, roll and field of view at
// `time`. With fewer than two keys left, or a time that falls on no segment, the outputs are untouched.
// Two keys at one place make a segment without travel: the object is at its end once the key's delay is
// over.
void ComputePathPos(float time, SimpleList<uint32_t>* path, _D3DVECTOR& pos, float& o_rot, float& o_fov);

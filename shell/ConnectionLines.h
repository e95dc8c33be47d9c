#pragma once
// The pieces of the views' connection lines that stand on their own: the arrow, the colour of a link and the
// splitting of a trigger's "commands" text into the names it refers to. The controller's
// RenderConnectionLines (Interface_Connections.cpp) walks the scene with them.
//
// Qt-free.

#include "foundation/SpecialMath.h"

#include <cstdint>
#include <string>
#include <vector>

class Entity;

// Link colours (ARGB).
constexpr uint32_t LINK_COLOR = 0xFFFFD200;             // a brush, or an entity of any other kind
constexpr uint32_t LINK_TARGET_COLOR = 0xFFEA2CB9;      // a TARGET_POSITION entity
constexpr uint32_t LINK_TRIGGER_COLOR = 0xFF88B32E;     // a trigger, and what a trigger's commands name
constexpr uint32_t LINK_EYE_TO_EYE_COLOR = 0xFFFF00FF;  // an eye linked from an eye
constexpr uint32_t LINK_TO_EYE_COLOR = 0xFF800080;      // an eye linked from another entity

// The longest token of a commands text; longer ones are cut to this many characters.
constexpr size_t TRIGGER_TOKEN_MAX = 2047;

// The arrow from `from` to `to`: the shaft and four barbs 10 units long, opening back towards `from`, with
// the head's tip 20 units before the middle of the shaft, on the side of `to`. Drawn through the controller's
// DrawLine3D in the current matrices.
void DrawArrow(_D3DVECTOR to, _D3DVECTOR from, unsigned long color);
// The five lines of that arrow, each from lines[k][0] to lines[k][1]: the four barbs, then the shaft.
void ArrowLines(const _D3DVECTOR& to, const _D3DVECTOR& from, _D3DVECTOR lines[5][2]);

// The colour of a link to `target`; `source` is the linking entity (null for a brush). A null target is a
// brush.
uint32_t LinkColor(const Entity* source, const Entity* target);

// True for BOX_TRIGGER, RADIAL_TRIGGER and KEY_TRIGGER (exactly spelled).
bool IsTriggerType(const char* type);

// The names a trigger's commands text refers to, in order: white space separates tokens, a token opened by
// a double quote runs to the next one (quotes dropped) or to the end of the text; empty tokens and "on" and
// "off" (any case) are not names.
std::vector<std::string> TriggerCommandNames(const char* commands);

// Deletes every cable simulation of `AllCables` and empties it.
void DeleteAllCables();

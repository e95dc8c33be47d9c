#pragma once
// TERRAIN_MODIFIER: the settings of the terrain modifier tool. The controller holds the current one and
// passes it by value to the scene, which passes it on to each terrain segment it touches. Segments read
// `type` 0 to 3, `radius` and `intensity`; DECORATE, `density` and `collapse` are the scene's.

enum : int {
    TERRAIN_MODIFIER_RAISE = 0,
    TERRAIN_MODIFIER_NOISE = 1,
    TERRAIN_MODIFIER_SMOOTH = 2,
    TERRAIN_MODIFIER_FLATTEN = 3,
    TERRAIN_MODIFIER_DECORATE = 4,
};

struct TERRAIN_MODIFIER {
    int type;                // TERRAIN_MODIFIER_*, in the order of the modifier window's list
    float radius;            // around the picked ground point, in world units
    float intensity;         // strength of one application
    int density;             // DECORATE: placement attempts per application
    unsigned char collapse;  // DECORATE: merge the placed brush copies into one brush
};

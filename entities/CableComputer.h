#pragma once
// CCableComputer: a cable entity's rope in the editor: a chain of len points joined by springs, under gravity
// (along -y) and damping, settled when it is made and whenever the controller finds a changed end or
// property, and drawn as a polyline. The controller keeps one per cable entity and linked entity in
// `AllCables`.
//
// Settling is 2,000 steps of 0.05 s with damping 1 (68,000 point updates at the default 5 bits).

#include "foundation/SpecialMath.h"
#include "foundation/WorkList.h"

#include <cstdint>
#include <cstdio>

// The input of a cable, built by the controller from the cable entity's parameters. An end with any
// coordinate of absolute value 1e11 or more counts as missing.
struct CableProperties {
    float rigidity, elasticity, dampening, gravity, lenght, size;
    _D3DVECTOR begin, end;
    int min_lod, max_lod, bits, precision, texture_repeat_count;
    float autokick_strenght, autokick_strenght_dispersion, autokick_repeat, autokick_repeat_dispersion;
};

class CCableComputer {
public:
    // Builds the cable on the straight line between its ends and settles it. `bits` is held to 0..10 (3 to
    // 1,026 points). A missing end is taken at the other end (both missing: the origin).
    explicit CCableComputer(CableProperties& p);
    virtual ~CCableComputer();
    CCableComputer(const CCableComputer&) = delete;
    CCableComputer& operator=(const CCableComputer&) = delete;

    // Settles the cable again from its current points; speeds are zero afterwards.
    void InitComp();
    // One integration step of dt seconds: every speed first, then every position; held ends put back. The
    // rest length is "lenght" when above 0, else (1 - lenght / 100) times the span. Without one (coincident
    // ends) no spring can rest: the points are laid on the straight line between the ends and stand still.
    void ComputeMovement(float dt);
    // Advances by dt seconds (below 0.001: nothing; at most 0.05) in ceil(dt x 100) equal steps, then the box.
    void Compute(float dt);
    // vmin and vmax around every point, grown by 2 x size.
    void ComputeBBox();
    // Draws the len - 1 segments in white through the controller's line drawing; sets rend_flag.
    void Render();

    static constexpr int MAX_BITS = 10;
    static constexpr float FRY_TIME = 3.0f;
    static constexpr float MISSING_END = 1e11f;

    int len = 0;
    _D3DVECTOR* positions = nullptr;  // owned, len points
    _D3DVECTOR* speeds = nullptr;     // owned, len points
    float rigidity = 0.0f, elasticity = 0.0f, dampening = 0.0f, gravity = 0.0f;
    float lenght = 0.0f;
    float is_begin = 0.0f, is_end = 0.0f;
    _D3DVECTOR begin = {0.0f, 0.0f, 0.0f}, end = {0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    int act_lod = 0;
    float texture_lenght = 0.0f;
    int lod_count = 0;
    unsigned char rend_flag = 0, comp_flag = 0, init = 0;
    int tgt_precision = 0;
    _D3DVECTOR vmin = {0.0f, 0.0f, 0.0f}, vmax = {0.0f, 0.0f, 0.0f};
    float autokick_strenght = 0.0f, autokick_strenght_dispersion = 0.0f, autokick_repeat = 0.0f,
          autokick_repeat_dispersion = 0.0f, autokick_time = 0.0f;
    int max_tessel = 0, min_tessel = 0;
    float timeout = 0.0f;
    std::FILE* xlog = nullptr;  // never written
    int texture_repeat_count = 0;
    uint32_t ID_1 = 0xFFFFFFFFu, ID_2 = 0xFFFFFFFFu;
    unsigned char valid = 1;

private:
    float RestLength() const;
};

// The controller's cables (not deleted at exit: the controller deletes them).
extern WorkList<CCableComputer*, 32> AllCables;

// The eye visibility tests of Brush that cell building and entity assignment use.
#include "objects/Brush.h"

void Brush::ComputeEyeCounterLimit(int /*buffer_detail*/)
{
    eye_counter_limit = 1;
}

bool Brush::TestEyeVisibility(_D3DVECTOR /*position*/)
{
    return false;
}

bool Brush::TriangleVisibility(_D3DVECTOR* /*v*/, _D3DVECTOR& /*n*/, _D3DVECTOR& /*position*/)
{
    return false;
}

bool Brush::RayIntersectVisibility(_D3DVECTOR& /*position*/, _D3DVECTOR& /*direction*/)
{
    return false;
}

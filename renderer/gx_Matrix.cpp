// Matrix slots, the matrix stack, the pure matrix functions and the view values derived from the view and
// projection slots.

#include "renderer/gx.h"

#include "platform/sw/SwDevice.h"
#include "shell/Log.h"

#include <cmath>

D3DMATRIX gxvMatrices[GXM_COUNT] = {};
uint32_t gxvMatrixDirty = 0;
uint32_t cur_matrix = GXM_WORLD;
D3DMATRIX stack[GX_MATRIX_STACK_SIZE] = {};
uint32_t istack = 0;
D3DMATRIX gxi3DSIdentity(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
D3DVECTOR gxvViewFrom(0.0f);
D3DVECTOR gxvVRight(0.0f), gxvVUp(0.0f), gxvVFront(0.0f);
float gxvZn = 0.0f, gxvZf = 0.0f;
float gxvHVW = 0.0f, gxvHVH = 0.0f;
D3DVECTOR gxvVBase(0.0f), gxvVU(0.0f), gxvVV(0.0f);
uint32_t gxvViewIsOrtho = 0;

const uint32_t gxvDeviceTransforms[GXM_COUNT - GXM_WORLD] = {
    bh::sw::SW_TRANSFORM_WORLD,        bh::sw::SW_TRANSFORM_VIEW,         bh::sw::SW_TRANSFORM_PROJECTION,
    bh::sw::SW_TRANSFORM_WORLD1,       bh::sw::SW_TRANSFORM_WORLD2,       bh::sw::SW_TRANSFORM_WORLD3,
    bh::sw::SW_TRANSFORM_TEXTURE0,     bh::sw::SW_TRANSFORM_TEXTURE0 + 1, bh::sw::SW_TRANSFORM_TEXTURE0 + 2,
    bh::sw::SW_TRANSFORM_TEXTURE0 + 3,
};

namespace {

// A projection whose far distance is unbounded (orthographic with _33 = 0) keeps its far plane this far out:
// far enough for any level, small enough that plane distances stay finite.
constexpr float ORTHO_FAR = 1e30f;

// Below this magnitude a determinant counts as zero.
constexpr float SINGULAR_DET = 1e-20f;

D3DMATRIX Identity()
{
    return D3DMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

D3DMATRIX* CurrentSlot()
{
    return cur_matrix < GXM_COUNT ? &gxvMatrices[cur_matrix] : nullptr;
}

const D3DMATRIX& ReadSlot()
{
    return gxvMatrices[cur_matrix < GXM_COUNT ? cur_matrix : 0];
}

void MarkCurrentDirty()
{
    gxvMatrixDirty |= 1u << cur_matrix;
}

// slot = m x slot, the common form of every composing operation.
void PremultiplyCurrent(const D3DMATRIX& m)
{
    D3DMATRIX* slot = CurrentSlot();
    if (!slot) return;
    D3DMATRIX product;
    gxMMultiply(m, *slot, product);
    *slot = product;
    MarkCurrentDirty();
}

void SetCurrent(const D3DMATRIX& m)
{
    D3DMATRIX* slot = CurrentSlot();
    if (!slot) return;
    *slot = m;
    MarkCurrentDirty();
}

float Det3(const D3DMATRIX& m)
{
    return m._11 * (m._22 * m._33 - m._23 * m._32) - m._12 * (m._21 * m._33 - m._23 * m._31) +
           m._13 * (m._21 * m._32 - m._22 * m._31);
}

bh::sw::SwMatrix ToDevice(const D3DMATRIX& m)
{
    return bh::sw::SwMatrix{m._11, m._12, m._13, m._14, m._21, m._22, m._23, m._24,
                            m._31, m._32, m._33, m._34, m._41, m._42, m._43, m._44};
}

bool IsFinite(const D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Selecting and reading

uint32_t gxMCurrent(uint32_t i)
{
    const uint32_t previous = cur_matrix;
    cur_matrix = i;
    return previous;
}

const D3DMATRIX& gxMGet()
{
    return ReadSlot();
}

D3DVECTOR gxMGetRow(const D3DMATRIX& m, uint32_t i)
{
    if (i > 3) return D3DVECTOR(0.0f);
    return D3DVECTOR(m(int(i), 0), m(int(i), 1), m(int(i), 2));
}

D3DVECTOR gxMGetCol(const D3DMATRIX& m, uint32_t i)
{
    if (i > 3) return D3DVECTOR(0.0f);
    return D3DVECTOR(m(0, int(i)), m(1, int(i)), m(2, int(i)));
}

D3DVECTOR gxMGetRow(uint32_t i)
{
    return gxMGetRow(ReadSlot(), i);
}

D3DVECTOR gxMGetCol(uint32_t i)
{
    return gxMGetCol(ReadSlot(), i);
}

// ---------------------------------------------------------------------------------------------------------
// Changing the current slot

void gxMSet(const D3DMATRIX& m)
{
    SetCurrent(m);
}

void gxMSetIdentity()
{
    SetCurrent(Identity());
}

void gxMMultiply(const D3DMATRIX& m)
{
    const D3DMATRIX copy = m;  // m may be the current slot itself
    PremultiplyCurrent(copy);
}

void gxMMultiply(uint32_t i)
{
    if (i < GXM_COUNT) gxMMultiply(gxvMatrices[i]);
}

void gxMScale(const D3DVECTOR& s)
{
    PremultiplyCurrent(D3DMATRIX(s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1));
}

void gxMMove(const D3DVECTOR& t)
{
    PremultiplyCurrent(D3DMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1));
}

void gxMRot(const Quaternion& q)
{
    PremultiplyCurrent(q.to_matrix());
}

void gxM3DS()
{
    PremultiplyCurrent(gxi3DSIdentity);
}

void gxMClip()
{
    // Halved as unsigned integers first: an odd viewport keeps its centre on a whole pixel, as drawn.
    const float half_w = float(gxvViewportW / 2);
    const float half_h = float(gxvViewportH / 2);
    PremultiplyCurrent(D3DMATRIX(half_w, 0, 0, 0, 0, -half_h, 0, 0, 0, 0, 1, 0, float(gxvViewportX) + half_w,
                                 float(gxvViewportY) + half_h, 0, 1));
}

void gxMProj(float fov, float aspect, float minz, float maxz)
{
    if (aspect < 0.0f) aspect = float(gxvScrHeight) / float(gxvScrWidth);
    const float c = std::cos(fov * 0.5f) / std::sin(fov * 0.5f);
    const float q = maxz / (maxz - minz);
    D3DMATRIX p(0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    p._11 = c;
    p._22 = c / aspect;
    p._33 = q;
    p._34 = 1.0f;
    p._43 = -q * minz;
    PremultiplyCurrent(p);
}

namespace {

constexpr float MIN_VIEW_LENGTH = 0.000001f;

// The up vector made perpendicular to the unit viewing direction, with the world's Y and then Z axis as
// fallbacks when `up` is parallel to it; false when none of them works.
bool OrthogonalUp(const D3DVECTOR& view, const D3DVECTOR& up, D3DVECTOR& upv)
{
    upv = up - DotProduct(view, up) * view;
    if (Magnitude(upv) < MIN_VIEW_LENGTH) upv = D3DVECTOR(0, 1, 0) - view.y * view;
    if (Magnitude(upv) < MIN_VIEW_LENGTH) upv = D3DVECTOR(0, 0, 1) - view.z * view;
    if (Magnitude(upv) < MIN_VIEW_LENGTH) return false;
    upv = Normalize(upv);
    return true;
}

}  // namespace

int gxMViewTo(const D3DVECTOR& cam, const D3DVECTOR& cam_tgt, const D3DVECTOR& up, float /*roll*/)
{
    D3DVECTOR view = cam_tgt - cam;
    if (Magnitude(view) < MIN_VIEW_LENGTH) return -1;
    view = Normalize(view);
    D3DVECTOR upv;
    if (!OrthogonalUp(view, up, upv)) return -1;
    const D3DVECTOR right = CrossProduct(upv, view);
    PremultiplyCurrent(D3DMATRIX(right.x, upv.x, view.x, 0, right.y, upv.y, view.y, 0, right.z, upv.z, view.z, 0,
                                 -DotProduct(cam, right), -DotProduct(cam, upv), -DotProduct(cam, view), 1));
    return 0;
}

void gxMInverse()
{
    D3DMATRIX inverse;
    if (CurrentSlot() && gxMInverse(*CurrentSlot(), inverse) == 0) SetCurrent(inverse);
}

void gxMInverse3()
{
    D3DMATRIX inverse;
    if (CurrentSlot() && gxMInverse3(*CurrentSlot(), inverse) == 0) SetCurrent(inverse);
}

void gxMPush()
{
    if (istack >= GX_MATRIX_STACK_SIZE) {
        LOG("gxMPush: matrix stack full (%u), push refused", unsigned(GX_MATRIX_STACK_SIZE));
        return;
    }
    stack[istack++] = ReadSlot();
}

void gxMPop()
{
    if (istack == 0) {
        LOG("gxMPop: matrix stack empty, pop refused");
        return;
    }
    --istack;
    SetCurrent(stack[istack]);
}

// ---------------------------------------------------------------------------------------------------------
// Other slots and the device

void gxMFlush()
{
    if (!gxvD3DDevice) return;  // nothing to send to: the slots stay dirty for the device that comes
    for (uint32_t slot = GXM_WORLD; slot < GXM_COUNT; ++slot) {
        const uint32_t bit = 1u << slot;
        if (!(gxvMatrixDirty & bit)) continue;
        gxvD3DDevice->SetTransform(gxvDeviceTransforms[slot - GXM_WORLD], ToDevice(gxvMatrices[slot]));
        gxvMatrixDirty &= ~bit;
    }
}

void gxZProjBias(float delta, D3DMATRIX* proj_bkp)
{
    D3DMATRIX& proj = gxvMatrices[GXM_PROJ];
    if (proj_bkp) *proj_bkp = proj;
    // An orthographic projection (_34 = 0, as gxMUpdate tells them apart) has no near and far distances in
    // this form: the formulas would turn it into a different depth mapping.
    if (proj._34 == 0.0f) return;
    const float q = proj._33, t = proj._43;
    const float zn = -t / q;
    const float zf = -q * zn / (1.0f - q);
    const float zn2 = zn + delta, zf2 = zf + delta;
    const float q2 = zf2 / (zf2 - zn2);
    const float t2 = -q2 * zn2;
    // A degenerate projection has no near and far distances to move.
    if (!std::isfinite(q2) || !std::isfinite(t2)) return;
    proj._33 = q2;
    proj._43 = t2;
    gxvMatrixDirty |= 1u << GXM_PROJ;
}

namespace {

// Near and far distances and the half extents of the near rectangle. A perspective projection gives them
// by the formulas of gxMProj; an orthographic one (_34 = 0: no division by depth) sees a box, whose near
// plane is at zn = -_43/_33 and far plane at (1 - _43)/_33, or everything along the view when _33 is 0 (the
// editor's flat views draw everything at depth 0).
void DeriveProjection(const D3DMATRIX& p)
{
    gxvViewIsOrtho = p._34 == 0.0f ? 1 : 0;
    if (!gxvViewIsOrtho) {
        gxvZn = -p._43 / p._33;
        gxvZf = -p._33 * gxvZn / (1.0f - p._33);
        gxvHVW = gxvZn / p._11;
        gxvHVH = gxvZn / p._22;
        return;
    }
    if (p._33 != 0.0f) {
        gxvZn = -p._43 / p._33;
        gxvZf = (1.0f - p._43) / p._33;
    } else {
        gxvZn = 0.0f;
        gxvZf = ORTHO_FAR;
    }
    gxvHVW = p._11 != 0.0f ? 1.0f / p._11 : 0.0f;
    gxvHVH = p._22 != 0.0f ? 1.0f / p._22 : 0.0f;
}

}  // namespace

void gxMUpdate()
{
    const D3DMATRIX& v = gxvMatrices[GXM_VIEW];
    gxvVFront = D3DVECTOR(v._13, v._23, v._33);
    gxvVUp = D3DVECTOR(v._12, v._22, v._32);
    gxvVRight = D3DVECTOR(v._11, v._21, v._31);
    const D3DVECTOR t(v._41, v._42, v._43);
    gxvViewFrom =
        D3DVECTOR(-DotProduct(t, gxMGetRow(v, 0)), -DotProduct(t, gxMGetRow(v, 1)), -DotProduct(t, gxMGetRow(v, 2)));
    DeriveProjection(gxvMatrices[GXM_PROJ]);
    gxvVBase = gxvViewFrom + gxvVFront * gxvZn - gxvVRight * gxvHVW - gxvVUp * gxvHVH;
    gxvVU = gxvVRight * gxvHVW * 2.0f;
    gxvVV = gxvVUp * gxvHVH * 2.0f;
    if (!std::isfinite(gxvZn) || !std::isfinite(gxvZf) || !IsFinite(gxvVBase) || !IsFinite(gxvVU) || !IsFinite(gxvVV))
        LOG("gxMUpdate: the view or projection slot does not describe a view volume");
}

void gxGetViewVectors(D3DVECTOR& up, D3DVECTOR& right, D3DVECTOR& front)
{
    up = gxvVUp;
    right = gxvVRight;
    front = gxvVFront;
}

void gxGetScreenVectors(D3DVECTOR& base, D3DVECTOR& u, D3DVECTOR& v)
{
    base = gxvVBase;
    u = gxvVU;
    v = gxvVV;
}

// ---------------------------------------------------------------------------------------------------------
// Pure matrix functions

void gxMMultiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& c)
{
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            c(r, col) = a(r, 0) * b(0, col) + a(r, 1) * b(1, col) + a(r, 2) * b(2, col) + a(r, 3) * b(3, col);
}

void gxMTransform(const D3DMATRIX& m, const D3DVECTOR& in, D3DVECTOR& out)
{
    const D3DVECTOR p = in;  // out may alias in
    out.x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
    out.y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
    out.z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
}

void gxMTransform(const D3DVECTOR& in, D3DVECTOR& out)
{
    gxMTransform(ReadSlot(), in, out);
}

void gxMTransform3(const D3DMATRIX& m, const D3DVECTOR& in, D3DVECTOR& out)
{
    const D3DVECTOR p = in;
    out.x = p.x * m._11 + p.y * m._21 + p.z * m._31;
    out.y = p.x * m._12 + p.y * m._22 + p.z * m._32;
    out.z = p.x * m._13 + p.y * m._23 + p.z * m._33;
}

void gxMTransform3(const D3DVECTOR& in, D3DVECTOR& out)
{
    gxMTransform3(ReadSlot(), in, out);
}

void gxMTransform4(const D3DMATRIX& m, const D3DVECTOR& in, D3DVECTOR& out, float& w)
{
    const D3DVECTOR p = in;
    gxMTransform(m, p, out);
    w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
}

void gxMTransform4(const D3DVECTOR& in, D3DVECTOR& out, float& w)
{
    gxMTransform4(ReadSlot(), in, out, w);
}

int gxMInverse(const D3DMATRIX& a, D3DMATRIX& q)
{
    if (std::fabs(a._44 - 1.0f) > 0.001f) return -1;
    if (std::fabs(a._14) > 0.001f || std::fabs(a._24) > 0.001f || std::fabs(a._34) > 0.001f) return -2;
    const float det = Det3(a);
    if (!(std::fabs(det) >= SINGULAR_DET))  // also refuses a NaN determinant
        return -3;
    const float d = 1.0f / det;
    D3DMATRIX r;
    r._11 = (a._22 * a._33 - a._23 * a._32) * d;
    r._12 = (a._13 * a._32 - a._12 * a._33) * d;
    r._13 = (a._12 * a._23 - a._13 * a._22) * d;
    r._21 = (a._23 * a._31 - a._21 * a._33) * d;
    r._22 = (a._11 * a._33 - a._13 * a._31) * d;
    r._23 = (a._13 * a._21 - a._11 * a._23) * d;
    r._31 = (a._21 * a._32 - a._22 * a._31) * d;
    r._32 = (a._12 * a._31 - a._11 * a._32) * d;
    r._33 = (a._11 * a._22 - a._12 * a._21) * d;
    r._14 = r._24 = r._34 = 0.0f;
    r._41 = -(a._41 * r._11 + a._42 * r._21 + a._43 * r._31);
    r._42 = -(a._41 * r._12 + a._42 * r._22 + a._43 * r._32);
    r._43 = -(a._41 * r._13 + a._42 * r._23 + a._43 * r._33);
    r._44 = 1.0f;
    q = r;
    return 0;
}

void adrt(int i, int& i1, int& i2)
{
    i1 = i == 0 ? 1 : 0;
    i2 = i == 2 ? 1 : 2;
}

int gxMInverse3(const D3DMATRIX& m, D3DMATRIX& ret)
{
    const float det = Det3(m);
    if (!(std::fabs(det) >= SINGULAR_DET)) return -1;
    D3DMATRIX r(0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int row = 0; row < 3; ++row) {
        int r1, r2;
        adrt(row, r1, r2);
        for (int col = 0; col < 3; ++col) {
            int c1, c2;
            adrt(col, c1, c2);
            const float minor = m(r1, c1) * m(r2, c2) - m(r1, c2) * m(r2, c1);
            const float sign = ((row + col) & 1) ? -1.0f : 1.0f;
            r(col, row) = sign * minor / det;
        }
    }
    ret = r;
    return 0;
}

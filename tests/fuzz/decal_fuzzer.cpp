// Reads every array of every chunk of the input as a decal record and lays each record it accepts onto the
// six faces of a box: an accepted record holds only finite values, and every piece it gives names only its
// own vertices, within the piece's limit, with finite positions and texture coordinates.
#include "entities/Decal.h"
#include "entities/DecalTemplate.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

bool Finite(const _D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Brush& Box()
{
    static std::unique_ptr<Brush> box = [] {
        _D3DVECTOR c[8] = {{-64, 64, 64},  {64, 64, 64},  {64, 64, -64},  {-64, 64, -64},
                           {-64, -64, 64}, {64, -64, 64}, {64, -64, -64}, {-64, -64, -64}};
        _D3DVECTOR pivot(0, 0, 0);
        _D3DCOLORVALUE color = {1, 1, 1, 1};
        uint32_t segments = 0;
        return std::make_unique<Brush>(BRUSH_BOX, c, pivot, color, segments, 0, nullptr, nullptr, nullptr, 0, 0.0f,
                                       nullptr);
    }();
    return *box;
}

void LayOnBox(const DecalTemplate& t)
{
    Brush& box = Box();
    for (int s = 0; s < box.surface_count; s++) {
        auto d = std::make_unique<Decal>();
        _D3DVECTOR p = t.GetPosition(), n = t.GetNormal();
        if (!d->Create(&box, s, 0, t.GetTexture(), t.GetColor(), p, n, t.GetXSize(), t.GetYSize(), t.GetRotation()))
            continue;
        d.release();
    }
    for (int k = 0; k < box.decal_list.GetCount(); k++) {
        Decal* d = box.decal_list.Get(k);
        Check(d->GetVertexCount() > 0 && d->GetVertexCount() <= Decal::MAX_VERTICES && d->GetTriangleCount() > 0);
        for (int v = 0; v < d->GetVertexCount(); v++)
            Check(Finite(d->GetXYZ()[v]) && std::isfinite(d->GetUV()[v].u) && std::isfinite(d->GetUV()[v].v));
        for (int i = 0; i < d->GetTriangleCount(); i++)
            for (uint16_t index : d->GetTriangles()[i].i) Check(index < d->GetVertexCount());
        _D3DVECTOR from = t.GetPosition() + t.GetNormal() * 10.0f, ray = -t.GetNormal();
        (void)d->TestSelection(from, ray);
    }
    box.ResetDecals();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = bh_fuzz::WriteInput(data, size, ".bhp");
    if (path.empty()) return 0;
    UChunkFile file(path.c_str(), CFM_Open);
    if (!file.IsValid()) return 0;
    for (bool open = file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any); open; open = file.OpenNextChunk()) {
        const int arrays = file.GetArraysCountInChunk();
        for (int a = 0; a < arrays && a < 64; a++) {
            DecalTemplate t;
            if (file.GetCurrentArrayLength() == int(DT_SAVE_STRUCT_SIZE)) {
                if (!t.Load(file)) continue;  // refused: a value was not finite (the array was read)
                Check(Finite(t.GetPosition()) && Finite(t.GetNormal()) && std::isfinite(t.GetXSize()) &&
                      std::isfinite(t.GetYSize()) && std::isfinite(t.GetRotation()));
                LayOnBox(t);
            } else {
                Check(!t.Load(file));
                std::vector<uint8_t> skip(size_t(file.GetCurrentArrayLength()) + 1);
                if (!file.GetNextArray(skip.data(), skip.size())) break;
            }
        }
    }
    return 0;
}

// The rebuild steps after every change of a brush, in one place. Each kind of change takes its own part of
// the chain re-tessellation, box and pivot, normals, texture spaces, flat texture coordinates, preview
// shading and decals, in its own order; the order decides the bytes a brush ends with.
#include "objects/Brush.h"

void Brush::RebuildAfter(Change change)
{
    switch (change) {
        case Change::FLAT_BUILD:
            ComputeNormals();
            GenerateTextureSpaces();
            SurfaceLight();
            break;
        case Change::CURVED_BUILD:
            ComputeBrushSpheres();
            TesselateCurves();
            ComputeNormals();
            GenerateTextureSpaces();
            SurfaceLight();
            break;
        case Change::COPY:
            TesselateCurves();
            RecalcBBox();
            ComputeNormals();
            SurfaceLight();
            GenerateTextureSpaces();
            break;
        case Change::CURVE_DETAIL:  // texture spaces stay as they are
            if (curved_surface_count == 0 || type == BRUSH_CUSTOM) break;
            ReleaseAllCurvedSurfaceData();
            TesselateCurves();
            ComputeNormals();
            SurfaceLight();
            break;
        case Change::MOVE:  // flat normals and texture spaces are unchanged by a translation
            RetessellateAfterChange();
            RecalcBBox();
            if (curved_surface_count > 0) {
                ComputeNormals();
                GenerateTextureSpaces();
                SurfaceLight();
            }
            CalculateUVOnTexturedSurfaces(false);
            assigned_to_cell = 0;
            ReplaceDecals();
            break;
        case Change::SCALE:
        case Change::ROTATE:
            RetessellateAfterChange();
            RecalcBBox();
            ComputeNormals();
            GenerateTextureSpaces();
            CalculateUVOnTexturedSurfaces(false);
            SurfaceLight();
            assigned_to_cell = 0;
            ReplaceDecals();
            break;
        case Change::TRANSFORM:
        case Change::TRANSFORM_REMAP:  // only the surfaces' own locks keep their mapping
            RetessellateAfterChange();
            RecalcBBox();
            ComputeNormals();
            SurfaceLight();
            if (change == Change::TRANSFORM_REMAP) {
                GenerateTextureSpaces();
                CalculateUVOnTexturedSurfaces(true);
            }
            ReplaceDecals();
            break;
        case Change::FLIP:  // the geometry is unchanged: no new box or pivot
            RetessellateAfterChange();
            ComputeNormals();
            GenerateTextureSpaces();
            SurfaceLight();
            CalculateUVOnTexturedSurfaces(true);
            ReplaceDecals();
            break;
        case Change::RETEXTURE_CURVES:  // texture spaces stay: a remap computes the one it changed itself
            RetessellateAfterChange();
            ComputeNormals();
            SurfaceLight();
            break;
        case Change::TERRAIN:  // generation and height changes: the planar mapping ignores the heights
            RecalcBBox();
            ComputeNormals();
            GenerateTextureSpaces();
            SurfaceLight();
            break;
    }
}

// Step "re-tessellation": old curved meshes released, then rebuilt from the control points.
void Brush::RetessellateAfterChange()
{
    if (curved_surface_count == 0) return;
    if (type != BRUSH_CUSTOM) ReleaseAllCurvedSurfaceData();
    TesselateCurves();
}

// Step "CalculateUV on every flat surface that has a material" (and, for Transform and FlipNormals, that is
// not locked by its own TEX_INFO).
void Brush::CalculateUVOnTexturedSurfaces(bool skip_locked)
{
    for (int s = 0; s < surface_count; s++) {
        const TEX_INFO& tex = surface_texture[s];
        if (tex.index == 0 || (skip_locked && tex.locked)) continue;
        CalculateUV(surface_normal[s].empty() ? _D3DVECTOR(0.0f) : surface_normal[s][0], s);
    }
}

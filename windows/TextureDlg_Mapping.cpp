#include "windows/TextureDlg.h"

#include "platform/NumberText.h"
#include "scene/World.h"

#include <cmath>

namespace {

// A field's whole-number text: the value truncated toward zero, held inside int.
std::string WholeText(float value)
{
    if (!std::isfinite(value)) return "0";
    const double t = std::trunc(double(value));
    return std::to_string(t >= 2147483647.0 ? 2147483647 : t <= -2147483648.0 ? -2147483647 - 1 : int(t));
}

int Truncated(float value)
{
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(double(value));
    return t >= 2147483647.0 ? 2147483647 : t <= -2147483648.0 ? -2147483647 - 1 : int(t);
}

std::string ScaleText(float value)
{
    return bh::Format("%.2f", double(value));
}

}  // namespace

void TextureDlg::ResetMappingValues()
{
    t_uscale = t_vscale = 1.0f;
    t_ushift = t_vshift = 0.0f;
    t_rotation = 0.0f;
    t_ufit = t_vfit = 1.0f;
    t_uflip = t_vflip = t_uvlock = 0;
    WriteMappingTexts();
    m_ufit = m_vfit = "1";
    spin_ufit = spin_vfit = 1;
}

// The texts and spins of scale, shift and rotation from the values (the fit fields keep theirs).
void TextureDlg::WriteMappingTexts()
{
    m_uscale = ScaleText(t_uscale);
    m_vscale = ScaleText(t_vscale);
    m_ushift = WholeText(t_ushift);
    m_vshift = WholeText(t_vshift);
    m_rotation = WholeText(t_rotation);
    spin_uscale = Truncated(t_uscale * 100.0f);
    spin_vscale = Truncated(t_vscale * 100.0f);
    spin_ushift = Truncated(t_ushift);
    spin_vshift = Truncated(t_vshift);
    spin_rotation = Truncated(t_rotation);
}

TEX_INFO TextureDlg::GetTexInfo() const
{
    TEX_INFO ti = {};
    ti.shift = {t_ushift, t_vshift};
    ti.scale = {t_uscale, t_vscale};
    ti.rotation = t_rotation;
    ti.flip_u = t_uflip;
    ti.flip_v = t_vflip;
    ti.locked = t_uvlock;
    return ti;
}

// Puts the active material on the selected surface and into the used list (once the scene holds it).
void TextureDlg::ApplyMaterial()
{
    if (world == nullptr || active_material_class < 0 || active_material_class >= material_class_count) return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    const LibraryMaterial& m = mclass.materials[size_t(active_material)];
    world->ChangeTexture(mclass.material_class.c_str(), m.material_name.c_str(), m.texture_class.c_str(),
                         m.texture_name.c_str());
    AddUsedMaterial(active_material_class, active_material);
}

void TextureDlg::RemapSurface(unsigned char uv, unsigned char texture)
{
    if (texture && material_initialized) ApplyMaterial();
    if (uv && world) world->RemapSurface(GetTexInfo());
}

void TextureDlg::UpdateControls(TEX_INFO info)
{
    updating = 1;
    t_ushift = info.shift.u;
    t_vshift = info.shift.v;
    t_uscale = info.scale.u;
    t_vscale = info.scale.v;
    t_rotation = info.rotation;
    t_uflip = info.flip_u;
    t_vflip = info.flip_v;
    t_uvlock = info.locked;
    t_ufit = t_vfit = 1.0f;
    WriteMappingTexts();
    spin_ufit = spin_vfit = 1;
    updating = 0;
}

void TextureDlg::ChangeShift(float u, float v)
{
    updating = 1;
    t_ushift += u;
    t_vshift += v;
    WriteMappingTexts();
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeScale(float u, float v)
{
    updating = 1;
    t_uscale += u;
    t_vscale += v;
    WriteMappingTexts();
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeRotation(float angle_change, unsigned char right_angle_justification)
{
    updating = 1;
    t_rotation = std::fmod(t_rotation + angle_change, 360.0f);
    if (!std::isfinite(t_rotation)) t_rotation = 0.0f;
    if (t_rotation < 0.0f) t_rotation += 360.0f;
    if (right_angle_justification) t_rotation = std::trunc(t_rotation * (1.0f / 90.0f)) * 90.0f;
    m_rotation = WholeText(t_rotation);
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeUFlip()
{
    updating = 1;
    t_uflip = !t_uflip;
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeVFlip()
{
    updating = 1;
    t_vflip = !t_vflip;
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeFit(float u, float v)
{
    updating = 1;
    t_uscale = t_vscale = 1.0f;
    t_ushift = t_vshift = 0.0f;
    t_rotation = 0.0f;
    t_uflip = t_vflip = 0;
    // The lock goes on while the three boxes show cleared: the fit locks the texture to the surface.
    t_uvlock = 1;
    t_ufit += u;
    t_vfit += v;
    if (!(t_ufit > 0.0f)) t_ufit = 1.0f;
    if (!(t_vfit > 0.0f)) t_vfit = 1.0f;
    if (u == v) t_ufit = t_vfit = 1.0f;
    WriteMappingTexts();
    m_ufit = m_vfit = "1";
    updating = 0;
    if (world) world->FitTextureOnSurface(t_ufit, t_vfit);
}

void TextureDlg::ToggleMask()
{
    mask_enabled = !mask_enabled;
}

void TextureDlg::OnApply()
{
    RemapSurface(1, 1);
}

void TextureDlg::OnResetMapping()
{
    updating = 1;
    ResetMappingValues();
    RemapSurface(1, 0);
    updating = 0;
}

void TextureDlg::OnFit(bool inverse)
{
    if (world && !world->HasSurfaceTexture()) ApplyMaterial();
    // A count at or below 0 would fit no times, or divide by zero for the inverse fit.
    if (!(t_ufit > 0.0f)) {
        t_ufit = 1.0f;
        m_ufit = "1";
    }
    if (!(t_vfit > 0.0f)) {
        t_vfit = 1.0f;
        m_vfit = "1";
    }
    if (world) world->FitTextureOnSurface(inverse ? 1.0f / t_ufit : t_ufit, inverse ? 1.0f / t_vfit : t_vfit);
    t_uvlock = 1;
}

void TextureDlg::OnMapAll()
{
    if (!material_initialized || world == nullptr || active_material_class < 0 ||
        active_material_class >= material_class_count)
        return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    const LibraryMaterial& m = mclass.materials[size_t(active_material)];
    world->ChangeTextureToAll(mclass.material_class.c_str(), m.material_name.c_str(), m.texture_class.c_str(),
                              m.texture_name.c_str());
    AddUsedMaterial(active_material_class, active_material);
    world->RemapSurfaceToAll(GetTexInfo());
}

void TextureDlg::OnReplace(unsigned char only_selected)
{
    if (world == nullptr || active_material_class < 0 || active_material_class >= material_class_count) return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    const LibraryMaterial& m = mclass.materials[size_t(active_material)];
    world->ReplaceTextureOnSurface(mclass.material_class.c_str(), m.material_name.c_str(), m.texture_class.c_str(),
                                   m.texture_name.c_str(), only_selected);
    AddUsedMaterial(active_material_class, active_material);
}

void TextureDlg::OnRemove()
{
    if (world == nullptr || active_material_class < 0 || active_material_class >= material_class_count) return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    world->RemoveTextureFromSurface(mclass.material_class.c_str(),
                                    mclass.materials[size_t(active_material)].material_name.c_str());
}

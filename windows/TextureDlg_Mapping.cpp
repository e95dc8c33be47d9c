/*
 * Keeps the texture page's mapping values in step with what its edits, spins and boxes show, and
 * hands them to the scene. Each mapping value lives in a `t_` float or flag the scene receives, an
 * `m_` text or box state the page shows and, for the numeric fields, a `spin_` position. Input
 * changes these copies, then goes through RemapSurface, which packs the `t_` values with
 * GetTexInfo; fit counts travel separately through FitTextureOnSurface. While `updating` is set,
 * the input handlers for mapping values return early, so values written by code are not taken for
 * typing. A ChangeNote opens the public operations that change the page and reports once they end.
 */
#include "windows/TextureDlg.h"

#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <cmath>

namespace {

// A field's whole-number text: the value truncated toward zero, held inside int.
std::string WholeText(float value)
{
    // Infinity and NaN have no whole number, so they show as 0 and never reach the cast below.
    if (!std::isfinite(value)) return "0";
    // Double holds both int limits exactly, which float does not, so the comparisons below are
    // exact. Casting an out-of-range value to int would be undefined. For example, -3.9 becomes
    // "-3" and 1e12 becomes "2147483647".
    const double t = std::trunc(double(value));
    return std::to_string(t >= 2147483647.0 ? 2147483647 : t <= -2147483648.0 ? -2147483647 - 1 : int(t));
}

// The same truncation and limits as WholeText, as a number for the spin positions.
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

// Spin ranges of the fields (a scale spin counts the scale x 100).
struct SpinRange {
    int low, high;
};
// Indexed by MappingField, so the order must follow the enum, as must the pointer arrays in OnSpin
// and FieldText. Scale limits of 30000 stand for 300.00. Fit counts start at 1, so a spin cannot
// bring one to 0.
constexpr SpinRange SPIN_RANGES[MAPPING_FIELD_COUNT] = {{-30000, 30000}, {-30000, 30000}, {-1024, 1024}, {-1024, 1024},
                                                        {-360, 360},     {1, 1024},       {1, 1024}};

// A typed whole number as the dialog reads it: leading digits, else 0.
int WholeValue(const char* text)
{
    return text ? bh::Atoi(text) : 0;
}

}  // namespace

// Touches neither the scene nor `auto_apply`; the caller remaps the surface. The fit texts and
// spins are set here because WriteMappingTexts leaves them alone.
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
    m_uflip = m_vflip = m_uvlock = 0;
}

// Makes the shown boxes agree with the flags in force. ChangeFit does not use it, because there
// the two differ on purpose.
void TextureDlg::WriteBoxes()
{
    m_uflip = t_uflip;
    m_vflip = t_vflip;
    m_uvlock = t_uvlock;
}

void TextureDlg::RedrawPerspective()
{
    if (theInterface) theInterface->RedrawView(3);
}

// The texts and spins of scale, shift and rotation from the values (the fit fields keep theirs).
void TextureDlg::WriteMappingTexts()
{
    m_uscale = ScaleText(t_uscale);
    m_vscale = ScaleText(t_vscale);
    m_ushift = WholeText(t_ushift);
    m_vshift = WholeText(t_vshift);
    m_rotation = WholeText(t_rotation);
    // A scale of 1.25 gives spin position 125. The result is not held to SPIN_RANGES; only OnSpin
    // does that, so a scale of 400 stores 40000 and the next single step lands on 30000.
    spin_uscale = Truncated(t_uscale * 100.0f);
    spin_vscale = Truncated(t_vscale * 100.0f);
    spin_ushift = Truncated(t_ushift);
    spin_vshift = Truncated(t_vshift);
    spin_rotation = Truncated(t_rotation);
}

// Reads the `t_` values, not the shown texts, so fractions the whole-number fields hide still
// reach the scene.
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
    // The index is checked against `material_class_count`, not the vector's size, so that count
    // must never exceed `classes.size()`.
    if (world == nullptr || active_material_class < 0 || active_material_class >= material_class_count) return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    const LibraryMaterial& m = mclass.materials[size_t(active_material)];
    world->ChangeTexture(mclass.material_class.c_str(), m.material_name.c_str(), m.texture_class.c_str(),
                         m.texture_name.c_str());
    // Has to follow ChangeTexture: a material is marked used only while the scene holds it.
    AddUsedMaterial(active_material_class, active_material);
}

// With both flags set the material goes on first and the mapping second, so the mapping is sent
// for the surface as newly textured. A missing world skips the scene calls but still redraws.
void TextureDlg::RemapSurface(unsigned char uv, unsigned char texture)
{
    const ChangeNote note{this};
    if (texture && material_initialized) ApplyMaterial();
    if (uv && world) world->RemapSurface(GetTexInfo());
    RedrawPerspective();
}

// Copies from the surface to the page only. No remap follows, since the values came from the
// scene.
void TextureDlg::UpdateControls(TEX_INFO info)
{
    const ChangeNote note{this};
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
    WriteBoxes();
    updating = 0;
}

void TextureDlg::ChangeShift(float u, float v)
{
    // Declared first, so it is destroyed last: the window hears of the change after `updating` is
    // cleared, and on early returns too. The nested RemapSurface call sends its own note before
    // this one.
    const ChangeNote note{this};
    updating = 1;
    // Fractions add up in the float although the field shows whole numbers: three steps of 0.5
    // from 0 show "1" while 1.5 is applied.
    t_ushift += u;
    t_vshift += v;
    WriteMappingTexts();
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeScale(float u, float v)
{
    const ChangeNote note{this};
    updating = 1;
    t_uscale += u;
    t_vscale += v;
    WriteMappingTexts();
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeRotation(float angle_change, unsigned char right_angle_justification)
{
    const ChangeNote note{this};
    updating = 1;
    // fmod keeps the sign of its first operand, so 10 - 30 gives -20, which the step below turns
    // into 340. An infinite sum gives NaN, reset to 0 on the next line.
    t_rotation = std::fmod(t_rotation + angle_change, 360.0f);
    if (!std::isfinite(t_rotation)) t_rotation = 0.0f;
    if (t_rotation < 0.0f) t_rotation += 360.0f;
    // Truncation goes down to the lower right angle, not the nearest: 135 / 90 = 1.5 becomes 1,
    // giving 90.
    if (right_angle_justification) t_rotation = std::trunc(t_rotation * (1.0f / 90.0f)) * 90.0f;
    m_rotation = WholeText(t_rotation);
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeUFlip()
{
    const ChangeNote note{this};
    updating = 1;
    t_uflip = !t_uflip;
    m_uflip = t_uflip;
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeVFlip()
{
    const ChangeNote note{this};
    updating = 1;
    t_vflip = !t_vflip;
    m_vflip = t_vflip;
    updating = 0;
    RemapSurface(1, 0);
}

void TextureDlg::ChangeFit(float u, float v)
{
    const ChangeNote note{this};
    updating = 1;
    t_uscale = t_vscale = 1.0f;
    t_ushift = t_vshift = 0.0f;
    t_rotation = 0.0f;
    t_uflip = t_vflip = 0;
    // The lock goes on while the three boxes show cleared: the fit locks the texture to the surface.
    t_uvlock = 1;
    t_ufit += u;
    t_vfit += v;
    // Written as a negated comparison so that NaN also falls back to 1. From a count of 1, a step
    // of -1 gives 0 and so returns to 1.
    if (!(t_ufit > 0.0f)) t_ufit = 1.0f;
    if (!(t_vfit > 0.0f)) t_vfit = 1.0f;
    // Equal steps override the sums above: steps of 1 and 1 give one fit each way, while 1 and 0
    // from a fresh page give 2 and 1.
    if (u == v) t_ufit = t_vfit = 1.0f;
    WriteMappingTexts();
    m_ufit = m_vfit = "1";
    m_uflip = m_vflip = m_uvlock = 0;
    updating = 0;
    if (world) world->FitTextureOnSurface(t_ufit, t_vfit);
}

void TextureDlg::ToggleMask()
{
    const ChangeNote note{this};
    mask_enabled = !mask_enabled;
    RedrawPerspective();
}

void TextureDlg::OnApply()
{
    const ChangeNote note{this};
    RemapSurface(1, 1);
}

void TextureDlg::OnResetMapping()
{
    const ChangeNote note{this};
    // Stays set across RemapSurface, which does not test it. That call's own note therefore fires
    // with the flag still up, and the outer note after it is cleared.
    updating = 1;
    ResetMappingValues();
    RemapSurface(1, 0);
    updating = 0;
}

void TextureDlg::OnFit(bool inverse)
{
    const ChangeNote note{this};
    // A surface without a texture gets the active material first, so that there is something to
    // fit.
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
    // The inverse fit passes the reciprocal: a count of 4 becomes 0.25, so a quarter of the
    // texture spans the surface.
    if (world) world->FitTextureOnSurface(inverse ? 1.0f / t_ufit : t_ufit, inverse ? 1.0f / t_vfit : t_vfit);
    t_uvlock = 1;
    m_uvlock = 1;
    RedrawPerspective();
}

void TextureDlg::OnMapAll()
{
    const ChangeNote note{this};
    if (!material_initialized || world == nullptr || active_material_class < 0 ||
        active_material_class >= material_class_count)
        return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    const LibraryMaterial& m = mclass.materials[size_t(active_material)];
    world->ChangeTextureToAll(mclass.material_class.c_str(), m.material_name.c_str(), m.texture_class.c_str(),
                              m.texture_name.c_str());
    // Comes after the scene call for the same reason as in ApplyMaterial. The mapping then goes to
    // all surfaces through its own call, because RemapSurface handles the selection.
    AddUsedMaterial(active_material_class, active_material);
    world->RemapSurfaceToAll(GetTexInfo());
    RedrawPerspective();
}

void TextureDlg::OnReplace(unsigned char only_selected)
{
    const ChangeNote note{this};
    if (world == nullptr || active_material_class < 0 || active_material_class >= material_class_count) return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    const LibraryMaterial& m = mclass.materials[size_t(active_material)];
    world->ReplaceTextureOnSurface(mclass.material_class.c_str(), m.material_name.c_str(), m.texture_class.c_str(),
                                   m.texture_name.c_str(), only_selected);
    AddUsedMaterial(active_material_class, active_material);
    RedrawPerspective();
}

void TextureDlg::OnRemove()
{
    const ChangeNote note{this};
    if (world == nullptr || active_material_class < 0 || active_material_class >= material_class_count) return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    // The surface is told which material to remove by class and name, so the active material
    // matters here too. The used list is not changed by this method.
    world->RemoveTextureFromSurface(mclass.material_class.c_str(),
                                    mclass.materials[size_t(active_material)].material_name.c_str());
    RedrawPerspective();
}

// --- The user's input ----------------------------------------------------------------------------------

void TextureDlg::OnSpin(MappingField field, int delta)
{
    const ChangeNote note{this};
    if (updating || field < 0 || field >= MAPPING_FIELD_COUNT) return;
    int* const spins[MAPPING_FIELD_COUNT] = {&spin_uscale,   &spin_vscale, &spin_ushift, &spin_vshift,
                                             &spin_rotation, &spin_ufit,   &spin_vfit};
    int& spin = *spins[field];
    const SpinRange range = SPIN_RANGES[field];
    // Adding in long avoids int overflow before the clamp where long is the wider type, as on
    // 64-bit Linux.
    const long moved = long(spin) + long(delta);
    spin = int(moved < range.low ? range.low : moved > range.high ? range.high : moved);
    if (field == MAPPING_USCALE || field == MAPPING_VSCALE) {
        // The scale spin writes no number of its own: the page shows the scale it stands for.
        float& scale = field == MAPPING_USCALE ? t_uscale : t_vscale;
        // Scales cannot take the typed-text path below: position 150 means 1.50, but its text
        // "150" would be read as a scale of 150.
        scale = float(spin) / 100.0f;
        (field == MAPPING_USCALE ? m_uscale : m_vscale) = ScaleText(scale);
        RemapSurface(1, 0);
        return;
    }
    // The other spins put their number into the edit, which then reads it as typed text.
    OnEditChange(field, std::to_string(spin).c_str());
}

void TextureDlg::OnEditChange(MappingField field, const char* text)
{
    const ChangeNote note{this};
    if (updating || field < 0 || field >= MAPPING_FIELD_COUNT) return;
    // Copies the text before anything is changed, so the caller's buffer need only last for the
    // call. The cut to MAPPING_TEXT_MAX applies to the value as well as the shown text.
    const std::string typed = text ? std::string(text).substr(0, MAPPING_TEXT_MAX) : std::string();
    switch (field) {
        case MAPPING_USCALE:
        case MAPPING_VSCALE: {
            float value = float(bh::Atof(typed.c_str()));
            if (!std::isfinite(value)) value = 0.0f;
            (field == MAPPING_USCALE ? t_uscale : t_vscale) = value;
            (field == MAPPING_USCALE ? m_uscale : m_vscale) = typed;
            (field == MAPPING_USCALE ? spin_uscale : spin_vscale) = Truncated(value * 100.0f);
            RemapSurface(1, 0);
            return;
        }
        case MAPPING_USHIFT:
        case MAPPING_VSHIFT:
        case MAPPING_ROTATION: {
            const int value = WholeValue(typed.c_str());
            if (field == MAPPING_USHIFT) t_ushift = float(value), m_ushift = typed;
            if (field == MAPPING_VSHIFT) t_vshift = float(value), m_vshift = typed;
            if (field == MAPPING_ROTATION) t_rotation = float(value), m_rotation = typed;
            RemapSurface(1, 0);
            return;
        }
        // Only the two fit fields arrive here, the range check above having excluded other values.
        // The count is stored without touching the surface; OnFit uses it later and corrects
        // counts below 1.
        default: {
            const int value = WholeValue(typed.c_str());
            if (field == MAPPING_UFIT) t_ufit = float(value), m_ufit = typed;
            if (field == MAPPING_VFIT) t_vfit = float(value), m_vfit = typed;
            return;
        }
    }
}

void TextureDlg::OnCheck(MappingBox box, bool checked)
{
    const ChangeNote note{this};
    // Handled ahead of the `updating` test, so this box is accepted even while the page is being
    // rewritten, and it causes no remap.
    if (box == MAPPING_AUTO_APPLY) {
        m_autoapply = auto_apply = checked;
        return;
    }
    if (updating) return;
    switch (box) {
        case MAPPING_FLIP_U:
            m_uflip = t_uflip = checked;
            break;
        case MAPPING_FLIP_V:
            m_vflip = t_vflip = checked;
            break;
        case MAPPING_LOCK_UV:
            m_uvlock = t_uvlock = checked;
            break;
        default:
            return;
    }
    RemapSurface(1, 0);
}

const std::string& TextureDlg::FieldText(MappingField field) const
{
    // Static, so the reference returned for an invalid field stays valid after the call.
    static const std::string none;
    const std::string* const texts[MAPPING_FIELD_COUNT] = {&m_uscale,   &m_vscale, &m_ushift, &m_vshift,
                                                           &m_rotation, &m_ufit,   &m_vfit};
    return field >= 0 && field < MAPPING_FIELD_COUNT ? *texts[field] : none;
}

// Reports the box as shown, not the flag in force: after ChangeFit the lock box reads false while
// `t_uvlock` is 1.
bool TextureDlg::BoxChecked(MappingBox box) const
{
    switch (box) {
        case MAPPING_FLIP_U:
            return m_uflip != 0;
        case MAPPING_FLIP_V:
            return m_vflip != 0;
        case MAPPING_LOCK_UV:
            return m_uvlock != 0;
        case MAPPING_AUTO_APPLY:
            return m_autoapply != 0;
    }
    return false;
}

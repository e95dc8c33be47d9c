/*
 * Carries brush values from the setters to editable text and back. The setters must run first,
 * then OnInitDialog turns the values into field_text, read_only and check_state. The handlers edit
 * this window state and mark what was touched, except that the link action is stored at once. OnOK
 * parses the text and overwrites the values only when no field is refused. The changed flags are
 * needed besides the values, which do not tell an edit from what was loaded.
 */
#include "windows/BrushPropertiesDlg.h"

#include "platform/CaseCompare.h"
#include "platform/FileDialog.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstring>

// The place of a label is its bit number: "Ladder" at place 2 is mask 0x4, "Bot Clip" at place 14
// is 0x4000. A label moved within the list would name another bit.
const char* const brush_property_names[BRUSH_PROPERTY_FLAG_COUNT] = {
    "Dynamic",         "Player Clip",   "Ladder",     "Environment",       "Player No Clip",  "Hidden",
    "Destroyable",     "See Through",   "No Shadows", "Always Visible",    "Bot See Through", "Bullet No Clip",
    "Corona No Clip",  "Cross Portals", "Bot Clip",   "Trigger Activator", "Bot No Clip",     "Fast Transform",
    "Grenade No Clip", "No Projector",
};

const char* const brush_link_action_names[5] = {"None", "Activate", "Deactivate", "Show", "Hide"};

namespace {

constexpr uint32_t PLAYER_CLIP = 0x2, LADDER = 0x4, BOT_CLIP = 0x4000;

std::string FloatText(float value)
{
    // Six significant digits hide float noise: 0.1f widened to double prints as "0.1", not
    // "0.10000000149".
    return bh::Format("%g", double(value));
}

}  // namespace

void BrushPropertiesDlg::SetBrushName(const char* text, unsigned char equal)
{
    brush_name = text ? text : "";
    name_equal = equal;
}

void BrushPropertiesDlg::SetDeathParticle(const char* text, unsigned char equal)
{
    brush_death_particle = text ? text : "";
    death_particle_equal = equal;
}

void BrushPropertiesDlg::SetBrushEnergy(uint32_t value, unsigned char equal)
{
    brush_energy = value;
    energy_equal = equal;
}

void BrushPropertiesDlg::SetBrushMass(uint32_t value, unsigned char equal)
{
    brush_mass = float(value);
    mass_equal = equal;
}

void BrushPropertiesDlg::SetBrushElasticity(float value, unsigned char equal)
{
    brush_elasticity = value;
    elasticity_equal = equal;
}

void BrushPropertiesDlg::SetBrushStaticFriction(float value, unsigned char equal)
{
    brush_static_friction = value;
    sfriction_equal = equal;
}

void BrushPropertiesDlg::SetBrushDynamicFriction(float value, unsigned char equal)
{
    brush_dynamic_friction = value;
    dfriction_equal = equal;
}

void BrushPropertiesDlg::SetBrushCollDmg(float value, unsigned char equal)
{
    brush_coll_dmg = value;
    col_damage_equal = equal;
}

void BrushPropertiesDlg::SetBrushTouchDmg(float value, unsigned char equal)
{
    brush_touch_dmg = value;
    touch_damage_equal = equal;
}

void BrushPropertiesDlg::SetBrushTimeScale(float value, unsigned char equal)
{
    brush_time_scale = value;
    time_scale_equal = equal;
}

void BrushPropertiesDlg::SetBrushRotationFactor(float value, unsigned char equal)
{
    brush_rotation_factor = value;
    rot_fact_equal = equal;
}

void BrushPropertiesDlg::SetBrushProperties(const unsigned char* bits)
{
    // Reads 32 bytes whatever the number of boxes, so the array must have that many. A mixed byte
    // leaves its bit clear: bytes 1, 2 and then zeros give 0x1.
    std::memcpy(property_bits, bits, sizeof property_bits);
    brush_properties = 0;
    for (int b = 0; b < 32; b++)
        if (bits[b] == 1) brush_properties |= 1u << b;
}

void BrushPropertiesDlg::OnInitDialog()
{
    field_text[FIELD_NAME] = brush_name;
    field_text[FIELD_DEATHPART] = brush_death_particle;
    field_text[FIELD_ENERGY] = std::to_string(brush_energy);
    // The cast makes a mass of 100 show as "100"; to_string on the float would give "100.000000".
    field_text[FIELD_MASS] = std::to_string(uint32_t(brush_mass));
    field_text[FIELD_ELASTICITY] = FloatText(brush_elasticity);
    field_text[FIELD_STATIC_FRICTION] = FloatText(brush_static_friction);
    field_text[FIELD_DYNAMIC_FRICTION] = FloatText(brush_dynamic_friction);
    field_text[FIELD_TOUCH_DMG] = FloatText(brush_touch_dmg);
    field_text[FIELD_COLL_DMG] = FloatText(brush_coll_dmg);
    field_text[FIELD_ROTATION_FACTOR] = FloatText(brush_rotation_factor);
    field_text[FIELD_TIME_SCALE] = FloatText(brush_time_scale);
    // Listed in the order of the Field enum, which indexes it; a new field needs its entry at the
    // same place here and in OnChangeField.
    const unsigned char equal[FIELD_COUNT] = {name_equal,       energy_equal,    mass_equal,      death_particle_equal,
                                              elasticity_equal, sfriction_equal, dfriction_equal, touch_damage_equal,
                                              col_damage_equal, rot_fact_equal,  time_scale_equal};
    for (int f = 0; f < FIELD_COUNT; f++) read_only[f] = !equal[f];
    for (int b = 0; b < BRUSH_PROPERTY_FLAG_COUNT; b++) check_state[b] = property_bits[b] > 2 ? 2 : property_bits[b];
}

void BrushPropertiesDlg::OnChangeField(Field field, const std::string& text)
{
    if (field < 0 || field >= FIELD_COUNT) return;
    field_text[field] = text;
    // Nothing here clears a flag, so typing the old text back still counts as a change.
    unsigned char* changed[FIELD_COUNT] = {&brush_name_changed, &energy_changed,       &mass_changed,
                                           &death_part_changed, &elasticity_changed,   &sfriction_changed,
                                           &dfriction_changed,  &touch_damage_changed, &col_damage_changed,
                                           &rot_fact_changed,   &time_scale_changed};
    *changed[field] = 1;
}

void BrushPropertiesDlg::OnCheckClick(int bit)
{
    if (bit < 0 || bit >= BRUSH_PROPERTY_FLAG_COUNT) return;
    const uint32_t mask = 1u << bit;
    props_changed |= mask;
    // After the first click a box only toggles between set and cleared.
    check_state[bit] = check_state[bit] == 0 ? 1 : 0;
    if (check_state[bit] == 1 && (mask & (PLAYER_CLIP | LADDER | BOT_CLIP))) {
        for (int b = 0; b < BRUSH_PROPERTY_FLAG_COUNT; b++)
            if (BRUSH_PROPERTY_IMPLIED_BITS & (1u << b)) check_state[b] = 1;
        // Marked along with the clicked bit, so implied bits that were mixed are reported as
        // changed too. Clearing the box later leaves the implied boxes set.
        props_changed |= BRUSH_PROPERTY_IMPLIED_BITS;
    }
}

void BrushPropertiesDlg::OnSelchangeDeathlinkaction(int action)
{
    if (action < 0 || action > 4) return;
    link_action_id = action;
    link_action_changed = 1;
}

bool BrushPropertiesDlg::TakeDeathParticlePath(const std::string& path)
{
    std::string upper;
    // One character in gives one character out, so a position found in the upper-case copy is
    // valid in the path itself. For "C:/Game/Models/Particles/fire/big.psf" the marker is found at
    // 8, its 17 characters are skipped, and "fire\big.psf" is kept in its own case.
    for (char c : path) upper += c == '/' ? '\\' : bh::AsciiToUpper(c);
    static const std::string marker = "MODELS\\PARTICLES\\";
    const size_t at = upper.find(marker);
    if (at == std::string::npos) return false;
    std::string rest = path.substr(at + marker.size());
    for (char& c : rest)
        if (c == '/') c = '\\';
    // Goes through the edit handler so that a browsed file counts as a change just like typed
    // text.
    OnChangeField(FIELD_DEATHPART, rest);
    return true;
}

void BrushPropertiesDlg::OnDeathpartbrowse()
{
    FileDialogModel dialog;
    dialog.is_open = true;
    dialog.overwrite_prompt = true;
    dialog.filter = "Particle system (*.psf)|*.psf||";
    dialog.default_extension = ".psf";
    dialog.initial_folder = "Models\\Particles";
    if (DoModal(dialog) != IDOK) return;
    TakeDeathParticlePath(dialog.path);
}

bool BrushPropertiesDlg::OnOK()
{
    // Text that is no number becomes -1 and so fails the range test. Truncation comes first:
    // "65535.9" is taken as 65535 and "-0.5" as 0, while "65536" is refused.
    auto whole = [&](Field f, unsigned char changed, uint32_t& out) {
        double v = 0.0;
        if (!bh::ParseDouble(field_text[f], v)) v = -1.0;
        v = std::trunc(v);
        if (changed && !IsValidWholeNumber(v)) {
            ShowMessageBox("Please enter an integer between 0 and 65535.", "Brackenhold2", MB_OK | MB_ICONWARNING);
            return false;
        }
        // An untouched field never stops OK: a loaded energy of 70000 stays in `out` as it was.
        if (IsValidWholeNumber(v)) out = uint32_t(v);
        return true;
    };
    auto number = [&](Field f, unsigned char changed, float& out) {
        float v = 0.0f;
        if (!bh::ParseFloat(field_text[f], v) || !std::isfinite(v)) {
            if (!changed) return true;
            ShowMessageBox("Please enter a number.", "Brackenhold2", MB_OK | MB_ICONWARNING);
            return false;
        }
        out = v;
        return true;
    };
    // The results go into locals that start with the present values, and the tests stop at the
    // first refusal. So the user sees one message, and a refused OK leaves these values unchanged.
    uint32_t energy = brush_energy, mass = uint32_t(brush_mass);
    float el = brush_elasticity, sf = brush_static_friction, df = brush_dynamic_friction, td = brush_touch_dmg;
    float cd = brush_coll_dmg, rf = brush_rotation_factor, ts = brush_time_scale;
    if (!whole(FIELD_ENERGY, energy_changed, energy) || !whole(FIELD_MASS, mass_changed, mass) ||
        !number(FIELD_ELASTICITY, elasticity_changed, el) || !number(FIELD_STATIC_FRICTION, sfriction_changed, sf) ||
        !number(FIELD_DYNAMIC_FRICTION, dfriction_changed, df) || !number(FIELD_TOUCH_DMG, touch_damage_changed, td) ||
        !number(FIELD_COLL_DMG, col_damage_changed, cd) || !number(FIELD_ROTATION_FACTOR, rot_fact_changed, rf) ||
        !number(FIELD_TIME_SCALE, time_scale_changed, ts))
        return false;
    brush_energy = energy;
    brush_mass = float(mass);
    brush_elasticity = el, brush_static_friction = sf, brush_dynamic_friction = df;
    brush_touch_dmg = td, brush_coll_dmg = cd, brush_rotation_factor = rf, brush_time_scale = ts;
    brush_name = field_text[FIELD_NAME];
    brush_death_particle = field_text[FIELD_DEATHPART];
    // Set and mixed boxes both give the bit; only touched bits reach the brushes.
    brush_properties &= ~((1u << BRUSH_PROPERTY_FLAG_COUNT) - 1);
    for (int b = 0; b < BRUSH_PROPERTY_FLAG_COUNT; b++)
        if (check_state[b] != 0) brush_properties |= 1u << b;
    return true;
}

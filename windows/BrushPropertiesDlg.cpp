#include "windows/BrushPropertiesDlg.h"

#include <cstring>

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
    std::memcpy(property_bits, bits, sizeof property_bits);
    brush_properties = 0;
    for (int b = 0; b < 32; b++)
        if (bits[b] == 1) brush_properties |= 1u << b;
}

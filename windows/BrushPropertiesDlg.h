#pragma once
// BrushPropertiesDlg: the modal brush properties dialog (template 219). The scene fills it from the
// selected brushes, each field with a flag telling whether all of them agree (a field that differs shows
// as mixed), runs it through the dialog host and after OK reads which fields the user changed and their
// values. The dialog refuses a mass or energy outside 0..65,535 before it accepts.

#include "platform/DialogHost.h"

#include <cstdint>
#include <string>

class BrushPropertiesDlg : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 219;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "BrushPropertiesDlg"; }

    void SetBrushName(const char* text, unsigned char equal);
    void SetDeathParticle(const char* text, unsigned char equal);
    void SetBrushEnergy(uint32_t value, unsigned char equal);
    void SetBrushMass(uint32_t value, unsigned char equal);
    void SetBrushElasticity(float value, unsigned char equal);
    void SetBrushStaticFriction(float value, unsigned char equal);
    void SetBrushDynamicFriction(float value, unsigned char equal);
    void SetBrushCollDmg(float value, unsigned char equal);
    void SetBrushTouchDmg(float value, unsigned char equal);
    void SetBrushTimeScale(float value, unsigned char equal);
    void SetBrushRotationFactor(float value, unsigned char equal);
    // 32 bytes, one per property bit: 0 off, 1 on, 2 mixed.
    void SetBrushProperties(const unsigned char* bits);
    // -1 for mixed.
    void SetLinkAction(int action) { link_action_id = action; }

    // Whether a whole-number field holds a value the brush record keeps (0..65,535); the window refuses
    // OK otherwise.
    static bool IsValidWholeNumber(double value) { return value >= 0.0 && value <= 65535.0; }

    // What the window shows: per field its value and whether the brushes agree.
    unsigned char name_equal = 1, death_particle_equal = 1, energy_equal = 1, mass_equal = 1;
    unsigned char elasticity_equal = 1, sfriction_equal = 1, dfriction_equal = 1, col_damage_equal = 1;
    unsigned char touch_damage_equal = 1, time_scale_equal = 1, rot_fact_equal = 1;
    unsigned char property_bits[32] = {};

    // Read after OK.
    unsigned char death_part_changed = 0;
    unsigned char brush_name_changed = 0;
    uint32_t props_changed = 0;
    unsigned char energy_changed = 0;
    unsigned char mass_changed = 0;
    unsigned char elasticity_changed = 0;
    unsigned char sfriction_changed = 0;
    unsigned char dfriction_changed = 0;
    unsigned char col_damage_changed = 0;
    unsigned char touch_damage_changed = 0;
    unsigned char time_scale_changed = 0;
    unsigned char rot_fact_changed = 0;
    unsigned char link_action_changed = 0;
    uint32_t brush_properties = 0;
    std::string brush_name;
    std::string brush_death_particle;
    uint32_t brush_energy = 0;
    float brush_mass = 0.0f;
    float brush_elasticity = 0.0f;
    float brush_static_friction = 0.0f;
    float brush_dynamic_friction = 0.0f;
    float brush_coll_dmg = 0.0f;
    float brush_touch_dmg = 0.0f;
    float brush_time_scale = 0.0f;
    float brush_rotation_factor = 0.0f;
    int link_action_id = 0;
};

#pragma once
// BrushPropertiesDlg: the modal brush properties dialog (template 219). The scene fills it from the
// selected brushes, each field with a flag telling whether all of them agree (a field that differs shows
// as mixed), runs it through the dialog host and after OK reads which fields the user changed and their
// values. The dialog refuses a mass or energy outside 0..65,535 before it accepts.

#include "platform/DialogHost.h"

#include <cstdint>
#include <string>

// The brush property bits the dialog edits (bits 20 to 31 are kept as they are).
constexpr int BRUSH_PROPERTY_FLAG_COUNT = 20;
// Checking "Player Clip", "Ladder" or "Bot Clip" also checks these: "See Through", "No Shadows", "Bot See
// Through", "Bullet No Clip", "Corona No Clip" and "Grenade No Clip".
constexpr uint32_t BRUSH_PROPERTY_IMPLIED_BITS = 0x41D80;
// The check box label of each property bit.
extern const char* const brush_property_names[BRUSH_PROPERTY_FLAG_COUNT];
// The choices of "On Death Link Action".
extern const char* const brush_link_action_names[5];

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

    // ----- editing (the window calls these; tests call them as the window would) -------------------------
    enum Field {
        FIELD_NAME,
        FIELD_ENERGY,
        FIELD_MASS,
        FIELD_DEATHPART,
        FIELD_ELASTICITY,
        FIELD_STATIC_FRICTION,
        FIELD_DYNAMIC_FRICTION,
        FIELD_TOUCH_DMG,
        FIELD_COLL_DMG,
        FIELD_ROTATION_FACTOR,
        FIELD_TIME_SCALE,
        FIELD_COUNT
    };
    // Every field shows its value; a field whose brushes differ is read-only; each box takes its state.
    void OnInitDialog();
    // A read-only (differing) field becomes editable when it gets the focus.
    void OnEditSetfocus(Field field) { read_only[field] = false; }
    // The text of a field changed: it is kept and the field counts as changed.
    void OnChangeField(Field field, const std::string& text);
    // A click on the box of property bit `bit` (0..19): cleared becomes set, set or mixed becomes cleared;
    // the bit counts as changed. Setting "Player Clip", "Ladder" or "Bot Clip" also sets the implied boxes.
    void OnCheckClick(int bit);
    // Choosing a link action (0..4).
    void OnSelchangeDeathlinkaction(int action);
    // "...": a particle system file below "Models\Particles" becomes the death particle field.
    void OnDeathpartbrowse();
    // Takes a chosen path as the death particle when it lies below "Models\Particles\"; false otherwise.
    bool TakeDeathParticlePath(const std::string& path);
    // Reads the fields into the values; false (with a message, the dialog stays) when a changed number
    // field holds no number or a whole number outside 0..65,535.
    bool OnOK();

    std::string field_text[FIELD_COUNT];
    bool read_only[FIELD_COUNT] = {};
    unsigned char check_state[BRUSH_PROPERTY_FLAG_COUNT] = {};  // 0 cleared, 1 set, 2 mixed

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

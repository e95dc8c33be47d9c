#pragma once
// Entity: a game object placed in the level (light, actor, trigger, path key, camera, ...) or one of the
// templates such objects are copied from. Its meaning is fixed by its type text and template name; all else
// it carries is an ordered list of typed parameters, a position and a script variable name.
//
// So far only the data model, lifetime, texts, position and parameter list are here (what the movie path
// keys need); the entity record, hiding, orientation and the editor image join this class with the entity
// code. Texts are owned new[] copies; the entity owns the texts its parameters point to.

#include "foundation/SpecialMath.h"
#include "objects/BaseObject.h"
#include "objects/Brush.h"

#include <cstdint>
#include <vector>

enum EntityParameterType : int32_t {
    EPT_BOOL = 0,
    EPT_INT = 1,
    EPT_FLOAT = 2,
    EPT_VECTOR2 = 3,
    EPT_VECTOR3 = 4,
    EPT_COLOR = 5,
    EPT_FILENAME = 6,
    EPT_STRING = 7,
    EPT_CONSTANT = 8,
    EPT_FORCE_DWORD = -1,
};

// One typed parameter. A plain record: the entity that holds it frees its texts.
struct EntityParameter {
    char* name = nullptr;
    int32_t name_checksum = 0;
    EntityParameterType type = EPT_FORCE_DWORD;
    union {  // the value of BOOL, INT, FLOAT, COLOR and the three text types
        uint8_t p_bool;
        int32_t p_int;
        float p_float;
        COLOR p_color;
        char* p_filename;
        char* p_string;
        char* p_constant;
    };
    UVVector p_vector2;
    _D3DVECTOR p_vector3;
    int32_t constant_count = 0;
    char** constant = nullptr;

    EntityParameter() : p_color{0, 0.0f, 0.0f, 0.0f, 0.0f}, p_vector2{0.0f, 0.0f}, p_vector3(0.0f) {}
    // The value text of a FILENAME, STRING or CONSTANT parameter, else null.
    char* Text() const { return IsText() ? p_string : nullptr; }
    bool IsText() const { return type == EPT_FILENAME || type == EPT_STRING || type == EPT_CONSTANT; }
};

class Entity : public BaseObject {
public:
    Entity();
    // A copy without id (not registered); its links and path lists are copied.
    Entity(const Entity& src);
    // Copies the entity's own data (texts, position, parameters, ...), not the id, links, paths, hidden flags,
    // cell or path parent.
    Entity& operator=(const Entity& src);
    ~Entity() override;

    Entity* GetEntity() override { return this; }
    void InitFromCopy(const BaseObject& src) override;
    BaseObject* CreateFromCopy(uint32_t id) override;
    BaseObject* GetCopy() override;

    void Create();
    void Destroy();

    void SetName(const char* text);
    void SetVariableName(const char* text);
    void SetStrType(const char* text);
    const char* GetName() const { return name; }
    const char* GetVariableName() const { return variable_name; }
    const char* GetTypeStr() const { return str_type; }

    // Also tells the controller where the last entity was put (`last_entity_position`).
    void SetPosition(const _D3DVECTOR& new_position);
    const _D3DVECTOR& GetPosition() const { return position; }
    uint32_t GetPathParent() const { return path_parent_id; }
    void SetPathParent(uint32_t id) { path_parent_id = id; }

    int GetParameterCount() const { return parameter_count; }
    // The parameter at i (0 .. count - 1; null outside).
    EntityParameter* GetParameter(int i);
    // The index of the parameter named exactly `text` (case-sensitive), or -1.
    int GetParameterIndex(const char* text) const;
    EntityParameter* GetParameterStr(const char* text);
    // Adds `par`, or replaces the parameter of the same name in place; the entity takes over the texts par
    // points to. `comment` is copied (a null comment keeps a replaced parameter's comment).
    void AddParameter(EntityParameter& par, const char* comment);

    char* name = nullptr;
    char* variable_name = nullptr;
    _D3DVECTOR position = {0.0f, 0.0f, 0.0f};
    char* str_type = nullptr;
    int32_t parameter_count = 0;
    std::vector<EntityParameter> parameter;
    std::vector<char*> parameter_comment;
    uint32_t path_parent_id = 0xFFFFFFFEu;

private:
    void CopyParametersFrom(const Entity& src);
};

// Frees the texts a parameter owns (name, value text, constant texts and their array).
void FreeParameterTexts(EntityParameter& par);

#pragma once
// Entity: a game object placed in the level (light, actor, trigger, path key, camera, ...) or one of the
// templates such objects are copied from. Its meaning is fixed by its type text and template name; all else
// it carries is an ordered list of typed parameters, a position, a script variable name and an editor image.
//
// Texts are owned new[] copies; the entity owns the texts its parameters point to. The editor bitmap is a
// texture handle shared by a template and all its copies: no entity ever releases it.

#include "foundation/Selection.h"
#include "foundation/SpecialMath.h"
#include "objects/BaseObject.h"
#include "objects/Brush.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class Mesh;
class UChunkFile;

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

enum EntityModel : int32_t { EM_BITMAP = 0, EM_BOX = 1, EM_MESH = 2, EM_FORCE_DWORD = -1 };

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
    // Frees the value text of a text parameter (not the name, not the constant list) and nulls it.
    void Clear();
};

class Entity : public BaseObject {
public:
    Entity();
    // A copy without id (not registered); its links and path lists are copied.
    Entity(const Entity& src);
    // Copies the entity's own data (texts, position, editor image, parameters, ...), not the id, links,
    // paths, hidden flags, cell, current time, path parent or brush list.
    Entity& operator=(const Entity& src);
    ~Entity() override;

    Entity* GetEntity() override { return this; }
    void InitFromCopy(const BaseObject& src) override;
    BaseObject* CreateFromCopy(uint32_t id) override;
    BaseObject* GetCopy() override;
    virtual void InitParameterIndices() {}
    virtual void AdvanceTime(uint32_t time_delta) { current_time += time_delta; }

    void Create();
    void Destroy();

    // ----- texts (each setter stores a new copy; null clears) -------------------------------------------
    void SetName(const char* text);
    void SetVariableName(const char* text);
    void SetDirectory(const char* text);
    void SetStrType(const char* text);
    void SetMeshFile(const char* text);
    void SetActorFile(const char* text);
    const char* GetName() const { return name; }
    const char* GetVariableName() const { return variable_name; }
    const char* GetDirectory() const { return directory; }
    const char* GetTypeStr() const { return str_type; }
    const char* GetMeshFile() const { return mesh_file; }
    const char* GetActorFile() const { return actor_file; }

    // ----- position and editor image --------------------------------------------------------------------
    // Also tells the controller where the last entity was put (`last_entity_position`).
    void SetPosition(const _D3DVECTOR& new_position);
    const _D3DVECTOR& GetPosition() const { return position; }
    const _D3DVECTOR& GetOffset() const { return offset; }
    void SetOffset(const _D3DVECTOR& v) { offset = v; }
    EntityModel GetModel() const { return model; }
    void SetModel(EntityModel m) { model = m; }
    const _D3DVECTOR& GetModelSize() const { return model_size; }
    void SetModelSize(const _D3DVECTOR& v) { model_size = v; }
    uint32_t GetColor() const { return color; }
    void SetColor(uint32_t c) { color = c; }
    uint32_t GetBitmap() const { return bitmap; }
    void SetBitmap(uint32_t handle) { bitmap = handle; }
    Mesh* GetMesh() const { return mesh; }
    // Takes over `m` (the old mesh is destroyed).
    void SetMesh(Mesh* m);
    int32_t GetTypeEnum() const { return enum_type; }
    void SetEnumType(int32_t t) { enum_type = t; }
    int32_t GetSortIndex() const { return sort_index; }
    void SetSortIndex(int32_t i) { sort_index = i; }
    int32_t GetCell() const { return cell; }
    void SetCell(int32_t c) { cell = c; }
    bool TraceEntity() const { return trace_entity != 0; }
    void SetTraceEntity(uint8_t flag) { trace_entity = flag; }
    bool IsOneCellOnly() const { return one_cell_only != 0; }
    void SetOneCellOnlyType(uint8_t flag) { one_cell_only = flag; }
    uint32_t GetPathParent() const { return path_parent_id; }
    void SetPathParent(uint32_t id) { path_parent_id = id; }

    // ----- hiding ---------------------------------------------------------------------------------------
    void Hide(uint8_t flag) { is_hidden = flag; }
    void HideByClipBox(uint8_t flag) { is_hidden_by_clipbox = flag; }
    void HideSpecialy(uint8_t flag) { is_hidden_special = flag; }
    // Hidden by the user, specially, or by the clip box while the controller's clip box is active.
    bool IsHidden() const;

    // ----- parameters -----------------------------------------------------------------------------------
    int GetParameterCount() const { return parameter_count; }
    // The parameter at i (0 .. count - 1; null outside).
    EntityParameter* GetParameter(int i);
    // The comment of parameter i, or null (also outside the range).
    const char* GetParameterComment(int i) const;
    // The index of the parameter named exactly `text` (case-sensitive), or -1.
    int GetParameterIndex(const char* text) const;
    EntityParameter* GetParameterStr(const char* text);
    const char* GetParameterCommentStr(const char* text) const;
    // Adds `par`, or replaces the parameter of the same name in place; the entity takes over the texts par
    // points to. `comment` is copied (a null comment keeps a replaced parameter's comment).
    void AddParameter(EntityParameter& par, const char* comment);
    // Removes parameter idx and its comment, closing the gap; an index out of range does nothing.
    void RemoveParameter(int idx);
    // Adds or replaces a CONSTANT parameter `name` with a copy of `value`, no constant list, no comment.
    void AddParameterConstant(const char* name, const char* value);
    // Adds angle (degrees) to the first FLOAT parameter named "orientation" (any case), wrapping once into
    // 0 .. 360; false when there is none.
    bool AddOrientation(int angle);
    // Adds value to the first FLOAT parameter named "range" (any case); false when there is none.
    bool AddRange(int value);

    // ----- the entity record (Entity_Record.cpp) --------------------------------------------------------
    // Writes the record (type, position, variable name, links, parameters, hidden flag) into the open chunk.
    void Save(UChunkFile& chunk) const;
    // Reads the parameter count and every stored parameter, applying them to this entity (a copy of its
    // template). Every array is checked first; a damaged record returns false (logged) and changes nothing.
    bool LoadParameters(UChunkFile& chunk);
    // Reads one stored parameter and applies it; false (nothing changed) for a damaged one.
    bool LoadParameter(UChunkFile& chunk);
    // Frees the value text `parameter` holds, sets its type and reads one value array of that type into it.
    // A type outside 0 .. 8 reads nothing. False when the array is missing, has the wrong length, holds a
    // text without its NUL or over 8,191 characters, or a float that is not finite; the parameter is then
    // unchanged.
    static bool LoadType(int type, EntityParameter& parameter, UChunkFile& chunk);
    // Turns a stored parameter that the template no longer has into its newer form ("attack_type",
    // "initial_orientation"); true when it did. `param`'s texts stay the caller's.
    bool TryConvert(const char* text, EntityParameter* param);
    // Reads the position, variable name, links (by the container's version) and a new parameter list from
    // the record alone (no comments, no constant lists). False (logged, nothing changed) for a damaged one.
    bool Load(UChunkFile& chunk, int version);

    char* name = nullptr;
    char* directory = nullptr;
    char* actor_file = nullptr;
    char* mesh_file = nullptr;
    uint8_t trace_entity = 1;
    uint8_t one_cell_only = 1;
    char* variable_name = nullptr;
    _D3DVECTOR position = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR offset = {0.0f, 0.0f, 0.0f};
    char* str_type = nullptr;
    int32_t enum_type = 0;
    int32_t sort_index = 0;
    uint8_t is_hidden = 0;
    uint8_t is_hidden_by_clipbox = 0;
    uint8_t is_hidden_special = 0;
    EntityModel model = EM_BOX;
    uint32_t color = 0xFFFFFFFFu;
    uint32_t bitmap = 0xFFFFFFFFu;
    Mesh* mesh = nullptr;
    _D3DVECTOR model_size = {32.0f, 32.0f, 32.0f};
    int32_t parameter_count = 0;
    std::vector<EntityParameter> parameter;
    std::vector<char*> parameter_comment;
    int32_t cell = -1;
    uint32_t current_time = 0;
    uint32_t path_parent_id = 0xFFFFFFFEu;
    Selection brush_list;

private:
    void CopyParametersFrom(const Entity& src);
    int FindFloatParameter(const char* text) const;
    // Look-ups by name go through an index (name -> first position), so adding n parameters is linear. It
    // is rebuilt whenever the list no longer matches it (a changed size, a position whose name differs);
    // code that empties the list calls InvalidateParameterIndex.
    void InvalidateParameterIndex() const { indexed_count = SIZE_MAX; }
    void RebuildParameterIndex() const;
    mutable std::unordered_map<std::string, int> parameter_index;
    mutable size_t indexed_count = SIZE_MAX;
};

// Frees the texts a parameter owns (name, value text, constant texts and their array).
void FreeParameterTexts(EntityParameter& par);
// The parameter with new copies of every text it points to.
EntityParameter CopyParameter(const EntityParameter& src);

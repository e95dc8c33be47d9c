/*
 * Manages what an entity owns: its texts, its mesh and its typed parameter list, each held as a
 * private copy. Create sets empty defaults, Destroy frees and nulls, and assignment runs Destroy
 * before it refills the entity through the setters and CopyParametersFrom; the copy constructor
 * goes through the same assignment. Parameters and their comments sit in two parallel vectors that
 * must grow and shrink together with parameter_count. Lookups by name use a lazily rebuilt index,
 * which must be invalidated or extended whenever the list changes.
 */
#include "entities/Entity.h"

#include "entities/Mesh.h"
#include "foundation/CommonUtility.h"
#include "platform/CaseCompare.h"
#include "shell/Interface.h"

#include <cstring>
#include <utility>

namespace {

void Replace(char*& field, const char* text)
{
    char* copy = CopyString(text);  // before the release: text may be the field itself
    delete[] field;
    field = copy;
}

}  // namespace

void EntityParameter::Clear()
{
    // The three text types share one pointer in the union. For other types those bytes are a
    // number or colour, and deleting them as a pointer would corrupt the heap.
    if (IsText()) delete[] p_string, p_string = nullptr;
}

EntityParameter CopyParameter(const EntityParameter& src)
{
    // The plain copy still points at the source's texts; each pointer is replaced below so that
    // the two parameters can be freed independently.
    EntityParameter par = src;
    par.name = CopyString(src.name);
    if (src.IsText()) par.p_string = CopyString(src.p_string);
    par.constant = nullptr;
    if (src.constant != nullptr && src.constant_count > 0) {
        par.constant = new char*[size_t(src.constant_count)];
        for (int k = 0; k < src.constant_count; k++) par.constant[k] = CopyString(src.constant[k]);
    } else {
        // Keeps the count in step with the null list, so a loop over the constants never runs
        // without an array.
        par.constant_count = 0;
    }
    return par;
}

void FreeParameterTexts(EntityParameter& par)
{
    delete[] par.name, par.name = nullptr;
    par.Clear();
    if (par.constant != nullptr) {
        for (int k = 0; k < par.constant_count; k++) delete[] par.constant[k];
        delete[] par.constant;
    }
    par.constant = nullptr, par.constant_count = 0;
}

Entity::Entity()
{
    // variable_name must already be null here, which its member initialiser ensures, because
    // Create releases the old value of that field.
    Create();
}

Entity::Entity(const Entity& src) : BaseObject(src)
{
    // The pointers must be null before the assignment, since it begins by deleting them.
    Create();
    *this = src;
}

Entity& Entity::operator=(const Entity& src)
{
    // Without this test, Destroy would free the very texts that are about to be copied.
    if (this == &src) return *this;
    Destroy();
    SetGroupID(2);
    // Assigned directly and not through SetPosition, so copying an entity does not change the
    // interface's last entity position.
    position = src.position, offset = src.offset;
    enum_type = src.enum_type, sort_index = src.sort_index;
    model = src.model, model_size = src.model_size;
    bitmap = src.bitmap, color = src.color;
    trace_entity = src.trace_entity, one_cell_only = src.one_cell_only;
    // The mesh is duplicated because each entity deletes its own; the bitmap handle above is
    // simply shared.
    mesh = src.mesh != nullptr ? new Mesh(src.mesh) : nullptr;
    SetName(src.name);
    SetStrType(src.str_type);
    SetDirectory(src.directory);
    SetVariableName(src.variable_name);
    SetMeshFile(src.mesh_file);
    SetActorFile(src.actor_file);
    CopyParametersFrom(src);
    return *this;
}

void Entity::CopyParametersFrom(const Entity& src)
{
    parameter_count = src.parameter_count;
    // Drops the pointers without freeing them, so the old texts must have been released before;
    // the assignment does this through Destroy.
    parameter.clear(), parameter_comment.clear();
    InvalidateParameterIndex();
    for (int i = 0; i < src.parameter_count; i++) {
        parameter.push_back(CopyParameter(src.parameter[size_t(i)]));
        parameter_comment.push_back(CopyString(src.parameter_comment[size_t(i)]));
    }
}

Entity::~Entity()
{
    Destroy();
}

void Entity::InitFromCopy(const BaseObject& src)
{
    BaseObject::InitFromCopy(src);
    // A source that is not an entity passes on only its base part.
    if (const Entity* entity = dynamic_cast<const Entity*>(&src)) *this = *entity;
}

BaseObject* Entity::CreateFromCopy(uint32_t id)
{
    Entity* copy = new Entity(*this);
    copy->SetObjectID(id);
    return copy;
}

BaseObject* Entity::GetCopy()
{
    return new Entity(*this);
}

void Entity::Create()
{
    // Nulls the pointers without releasing them, so an entity that already holds data must go
    // through Destroy first.
    name = directory = str_type = actor_file = mesh_file = nullptr;
    mesh = nullptr;
    Replace(variable_name, "none");
    offset = _D3DVECTOR(0.0f);
    parameter_count = 0;
    parameter.clear(), parameter_comment.clear();
    InvalidateParameterIndex();
    sort_index = 0, current_time = 0;
    is_hidden = is_hidden_by_clipbox = is_hidden_special = 0;
    path_parent_id = 0xFFFFFFFEu;
    trace_entity = 1, one_cell_only = 1;
    SetGroupID(2);
    cell = -1;
}

void Entity::Destroy()
{
    // Each pointer is nulled after its release, which makes a second call harmless and lets the
    // setters refill the entity afterwards.
    delete[] name, name = nullptr;
    delete[] variable_name, variable_name = nullptr;
    delete[] directory, directory = nullptr;
    delete[] str_type, str_type = nullptr;
    delete mesh, mesh = nullptr;
    delete[] mesh_file, mesh_file = nullptr;
    delete[] actor_file, actor_file = nullptr;
    for (EntityParameter& par : parameter) FreeParameterTexts(par);
    for (char* comment : parameter_comment) delete[] comment;
    parameter.clear(), parameter_comment.clear();
    parameter_count = 0;
    InvalidateParameterIndex();
}

void Entity::SetName(const char* text)
{
    Replace(name, text);
}
void Entity::SetVariableName(const char* text)
{
    Replace(variable_name, text);
}
void Entity::SetDirectory(const char* text)
{
    Replace(directory, text);
}
void Entity::SetStrType(const char* text)
{
    Replace(str_type, text);
}
void Entity::SetMeshFile(const char* text)
{
    Replace(mesh_file, text);
}
void Entity::SetActorFile(const char* text)
{
    Replace(actor_file, text);
}

void Entity::SetMesh(Mesh* m)
{
    // Setting the mesh already held must do nothing, or the delete below would leave the entity
    // with a dangling pointer.
    if (m == mesh) return;
    delete mesh;
    mesh = m;
}

void Entity::SetPosition(const _D3DVECTOR& new_position)
{
    position = new_position;
    if (theInterface != nullptr) theInterface->last_entity_position = new_position;
}

bool Entity::IsHidden() const
{
    // The clip box flag stays set while clipping is off and hides the entity again once clipping
    // is switched on.
    const bool clip_active = theInterface != nullptr && theInterface->clip_active != 0;
    return is_hidden != 0 || (is_hidden_by_clipbox != 0 && clip_active) || is_hidden_special != 0;
}

EntityParameter* Entity::GetParameter(int i)
{
    return i >= 0 && i < parameter_count ? &parameter[size_t(i)] : nullptr;
}

const char* Entity::GetParameterComment(int i) const
{
    return i >= 0 && i < parameter_count ? parameter_comment[size_t(i)] : nullptr;
}

void Entity::RebuildParameterIndex() const
{
    parameter_index.clear();
    // emplace does not overwrite, so the first of several equal names wins: for "a", "b", "a" the
    // index gives 0 for "a". Unnamed parameters are left out.
    for (int i = 0; i < parameter_count; i++)
        if (parameter[size_t(i)].name != nullptr) parameter_index.emplace(parameter[size_t(i)].name, i);
    indexed_count = size_t(parameter_count);
}

int Entity::GetParameterIndex(const char* text) const
{
    if (text == nullptr) return -1;
    // An invalidated index has the count SIZE_MAX, which matches no list and therefore forces a
    // rebuild here.
    if (indexed_count != size_t(parameter_count) || parameter.size() != size_t(parameter_count))
        RebuildParameterIndex();
    auto found = parameter_index.find(text);
    // Checks a hit against the list itself, because the parameters are publicly accessible and a
    // position can change its name while the count stays the same.
    auto holds = [&](int i) {
        const char* own = i < parameter_count ? parameter[size_t(i)].name : nullptr;
        return own != nullptr && std::strcmp(own, text) == 0;
    };
    if (found != parameter_index.end() && holds(found->second)) return found->second;
    if (found == parameter_index.end()) return -1;
    // The hit was stale, so the index is built anew and asked once more.
    RebuildParameterIndex();
    found = parameter_index.find(text);
    return found != parameter_index.end() ? found->second : -1;
}

EntityParameter* Entity::GetParameterStr(const char* text)
{
    return GetParameter(GetParameterIndex(text));
}

const char* Entity::GetParameterCommentStr(const char* text) const
{
    return GetParameterComment(GetParameterIndex(text));
}

void Entity::AddParameter(EntityParameter& par, const char* comment)
{
    const int i = GetParameterIndex(par.name);
    if (i >= 0) {
        EntityParameter& old = parameter[size_t(i)];
        // When the caller passes the entity's own element, freeing it would destroy the texts that
        // the assignment below keeps.
        if (&old != &par) FreeParameterTexts(old);
        if (comment != nullptr) Replace(parameter_comment[size_t(i)], comment);
        // A plain copy that moves ownership: the caller must not free the texts of par afterwards.
        old = par;
        return;
    }
    parameter.push_back(par);
    parameter_comment.push_back(CopyString(comment));
    parameter_count++;
    // Extends the index only if it was current before the append: with three indexed parameters
    // the fourth is entered at position 3 and the count becomes 4. Otherwise the mismatch makes
    // the next lookup rebuild it.
    if (indexed_count == size_t(parameter_count - 1) && par.name != nullptr) {
        parameter_index.emplace(par.name, parameter_count - 1);
        indexed_count = size_t(parameter_count);
    }
}

void Entity::RemoveParameter(int idx)
{
    if (idx < 0 || idx >= parameter_count) return;
    FreeParameterTexts(parameter[size_t(idx)]);
    delete[] parameter_comment[size_t(idx)];
    parameter.erase(parameter.begin() + idx);
    parameter_comment.erase(parameter_comment.begin() + idx);
    parameter_count--;
    // Every parameter behind the removed one has moved down by one, so the indexed positions no
    // longer hold.
    InvalidateParameterIndex();
}

void Entity::AddParameterConstant(const char* text, const char* value)
{
    EntityParameter par;
    par.name = CopyString(text);
    par.type = EPT_CONSTANT;
    // The parameter takes new copies because AddParameter hands its texts to the entity.
    par.p_constant = CopyString(value);
    AddParameter(par, nullptr);
}

int Entity::FindFloatParameter(const char* text) const
{
    // Scans the list instead of using the index, which is case-sensitive and knows nothing of
    // types.
    for (int i = 0; i < parameter_count; i++) {
        const EntityParameter& par = parameter[size_t(i)];
        if (par.type == EPT_FLOAT && par.name != nullptr && bh::StrICmp(par.name, text) == 0) return i;
    }
    return -1;
}

bool Entity::AddOrientation(int angle)
{
    const int i = FindFloatParameter("orientation");
    if (i < 0) return false;
    float& value = parameter[size_t(i)].p_float;
    value += float(angle);
    // At most one turn is corrected: 350 plus 20 gives 370 and becomes 10, and 10 minus 20 gives
    // -10 and becomes 350. Exactly 360 is kept.
    if (value < 0.0f) value += 360.0f;
    if (value > 360.0f) value -= 360.0f;
    return true;
}

bool Entity::AddRange(int value)
{
    const int i = FindFloatParameter("range");
    if (i < 0) return false;
    // The sum is not limited, so a negative value can take the range below zero.
    parameter[size_t(i)].p_float += float(value);
    return true;
}

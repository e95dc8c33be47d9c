#include "entities/Entity.h"

#include "foundation/CommonUtility.h"
#include "shell/Interface.h"

#include <cstring>

namespace {

void Replace(char*& field, const char* text)
{
    delete[] field;
    field = CopyString(text);
}

// A parameter with new copies of every text it points to.
EntityParameter DeepCopy(const EntityParameter& src)
{
    EntityParameter par = src;
    par.name = CopyString(src.name);
    if (src.IsText()) par.p_string = CopyString(src.p_string);
    par.constant = nullptr;
    if (src.type == EPT_CONSTANT && src.constant != nullptr && src.constant_count > 0) {
        par.constant = new char*[size_t(src.constant_count)];
        for (int k = 0; k < src.constant_count; k++) par.constant[k] = CopyString(src.constant[k]);
    } else {
        par.constant_count = 0;
    }
    return par;
}

}  // namespace

void FreeParameterTexts(EntityParameter& par)
{
    delete[] par.name, par.name = nullptr;
    if (par.IsText()) delete[] par.p_string, par.p_string = nullptr;
    if (par.constant != nullptr) {
        for (int k = 0; k < par.constant_count; k++) delete[] par.constant[k];
        delete[] par.constant;
    }
    par.constant = nullptr, par.constant_count = 0;
}

Entity::Entity()
{
    Create();
}

Entity::Entity(const Entity& src) : BaseObject(src)
{
    Create();
    *this = src;
}

Entity& Entity::operator=(const Entity& src)
{
    if (this == &src) return *this;
    Destroy();
    SetGroupID(2);
    position = src.position;
    SetName(src.name);
    SetStrType(src.str_type);
    SetVariableName(src.variable_name);
    CopyParametersFrom(src);
    return *this;
}

void Entity::CopyParametersFrom(const Entity& src)
{
    parameter_count = src.parameter_count;
    parameter.clear(), parameter_comment.clear();
    for (int i = 0; i < src.parameter_count; i++) {
        parameter.push_back(DeepCopy(src.parameter[size_t(i)]));
        parameter_comment.push_back(CopyString(src.parameter_comment[size_t(i)]));
    }
}

Entity::~Entity()
{
    Destroy();
    delete[] variable_name;
}

void Entity::InitFromCopy(const BaseObject& src)
{
    BaseObject::InitFromCopy(src);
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
    name = nullptr, str_type = nullptr;
    Replace(variable_name, "none");
    parameter_count = 0;
    path_parent_id = 0xFFFFFFFEu;
    SetGroupID(2);
}

void Entity::Destroy()
{
    delete[] name, name = nullptr;
    delete[] variable_name, variable_name = nullptr;
    delete[] str_type, str_type = nullptr;
    for (EntityParameter& par : parameter) FreeParameterTexts(par);
    for (char* comment : parameter_comment) delete[] comment;
    parameter.clear(), parameter_comment.clear();
    parameter_count = 0;
}

void Entity::SetName(const char* text)
{
    Replace(name, text);
}

void Entity::SetVariableName(const char* text)
{
    Replace(variable_name, text);
}

void Entity::SetStrType(const char* text)
{
    Replace(str_type, text);
}

void Entity::SetPosition(const _D3DVECTOR& new_position)
{
    position = new_position;
    if (theInterface != nullptr) theInterface->last_entity_position = new_position;
}

EntityParameter* Entity::GetParameter(int i)
{
    return i >= 0 && i < parameter_count ? &parameter[size_t(i)] : nullptr;
}

int Entity::GetParameterIndex(const char* text) const
{
    if (text == nullptr) return -1;
    for (int i = 0; i < parameter_count; i++) {
        const char* own = parameter[size_t(i)].name;
        if (own != nullptr && std::strcmp(own, text) == 0) return i;
    }
    return -1;
}

EntityParameter* Entity::GetParameterStr(const char* text)
{
    return GetParameter(GetParameterIndex(text));
}

void Entity::AddParameter(EntityParameter& par, const char* comment)
{
    const int i = GetParameterIndex(par.name);
    if (i >= 0) {
        FreeParameterTexts(parameter[size_t(i)]);
        if (comment != nullptr) Replace(parameter_comment[size_t(i)], comment);
        parameter[size_t(i)] = par;
        return;
    }
    parameter.push_back(par);
    parameter_comment.push_back(CopyString(comment));
    parameter_count++;
}

/*
 * Applies edits to the selected entities: one parameter's value, the variable name, or conversion
 * of whole entities to a template. Selection entries are turned into pointers by SelectedEntity,
 * which yields null for a stale index, and the loops skip those. Values pass from one parameter to
 * another through CopyValue, which relies on its callers having compared the types first. Texts
 * are duplicated on the way, so no two entities share a buffer. Only the parameter change can
 * redraw the views and mark the project as changed; the other edits leave that to their caller.
 */
#include "scene/World.h"

#include "entities/Entity.h"
#include "platform/CaseCompare.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"

#include <cstring>

namespace {

// The result comes from new[] and belongs to the receiver; a null text becomes an empty string,
// never null.
char* CopyText(const char* text)
{
    const size_t size = std::strlen(text ? text : "") + 1;
    char* copy = new char[size];
    std::memcpy(copy, text ? text : "", size);
    return copy;
}

// Copies the value of `src` into `dst` of the same type (a text as a new copy).
void CopyValue(EntityParameter& dst, const EntityParameter& src)
{
    switch (src.type) {
        case EPT_BOOL:
            dst.p_bool = src.p_bool;
            break;
        case EPT_INT:
            dst.p_int = src.p_int;
            break;
        case EPT_FLOAT:
            dst.p_float = src.p_float;
            break;
        case EPT_VECTOR2:
            dst.p_vector2 = src.p_vector2;
            break;
        case EPT_VECTOR3:
            dst.p_vector3 = src.p_vector3;
            break;
        case EPT_COLOR:
            dst.p_color = src.p_color;
            break;
        case EPT_FILENAME:
        case EPT_STRING:
        case EPT_CONSTANT:
            // Clearing first means `src` and `dst` must be different parameters, or the text would
            // be gone before it is copied.
            dst.Clear();
            dst.p_string = CopyText(src.p_string);
            break;
        default:
            break;
    }
}

// Ignores case; a null value is in no list.
bool HasConstant(const EntityParameter& p, const char* value)
{
    for (int k = 0; value && k < p.constant_count; k++)
        if (p.constant[k] && bh::StrICmp(p.constant[k], value) == 0) return true;
    return false;
}

// Selected entity k of the scene, or null.
Entity* SelectedEntity(const World& scene, int k)
{
    if (k < 0 || k >= scene.entity_selection.GetItemCount()) return nullptr;
    const int index = scene.entity_selection.GetItem(k);
    return index >= 0 && index < scene.entity_count ? scene.entity[index] : nullptr;
}

}  // namespace

void World::ChangeEntityParameter(EntityParameter* ep, const char* entity_str_type, bool update_views)
{
    // A null parameter or name skips the loop, yet the views are still updated if asked for.
    for (int k = 0; ep && ep->name && k < entity_selection.GetItemCount(); k++) {
        Entity* e = SelectedEntity(*this, k);
        if (e == nullptr) continue;
        if (entity_str_type && (e->GetTypeStr() == nullptr || bh::StrICmp(e->GetTypeStr(), entity_str_type) != 0))
            continue;
        // The parameter is matched by name in each entity, so those without it are passed over.
        // `own == ep` is the edited parameter itself, which has the value already.
        EntityParameter* own = e->GetParameterStr(ep->name);
        // A parameter of another type holds its value in another form: copying would misread it.
        if (own == nullptr || own == ep || own->type != ep->type) continue;
        CopyValue(*own, *ep);
    }
    if (update_views && theInterface) {
        theInterface->RedrawAllViews();
        theInterface->project_file_need_save = 1;
        CBrackenhold2Doc::MarkFileAsDirty(true);
    }
}

void World::ChangeEntityVariableName(const char* name)
{
    for (int k = 0; k < entity_selection.GetItemCount(); k++)
        if (Entity* e = SelectedEntity(*this, k)) e->SetVariableName(name);
}

const char* World::GetEntityVariableName() const
{
    // With several entities selected, the first one's name stands for all; with none the result is
    // null.
    const Entity* e = SelectedEntity(*this, 0);
    return e ? e->GetVariableName() : nullptr;
}

// Turns each selected entity into a copy of `t`, then puts back its position, its variable name
// and the values that still fit. The template itself is skipped if selected.
void World::ConvertSelectedEntities(Entity* t)
{
    if (t == nullptr) return;
    for (int k = 0; k < entity_selection.GetItemCount(); k++) {
        Entity* e = SelectedEntity(*this, k);
        if (e == nullptr || e == t) continue;
        // The assignment below overwrites the entity, so its old values are read from this copy
        // afterwards.
        const Entity kept(*e);
        *e = *t;
        e->position = kept.position;
        e->SetVariableName(kept.GetVariableName());
        for (int i = 0; i < e->GetParameterCount(); i++) {
            EntityParameter* p = e->GetParameter(i);
            // Walking the new parameters means that old ones the template lacks are dropped, and
            // new ones without an old counterpart keep the template's value.
            const EntityParameter* old = const_cast<Entity&>(kept).GetParameterStr(p->name);
            if (old == nullptr || old->type != p->type) continue;
            // A constant is carried over only if the new parameter lists it; otherwise the
            // template's choice stays.
            if (p->type == EPT_CONSTANT && !HasConstant(*p, old->p_constant)) continue;
            CopyValue(*p, *old);
        }
    }
}

// World: entity operations of the controller: look-up by object, the camera's focus on one entity, converting
// scripts of the old syntax, random actor models.
#include "scene/World.h"

#include "entities/ActorDefGroup.h"
#include "entities/Entity.h"
#include "entities/ScriptSyntax.h"
#include "foundation/CommonUtility.h"
#include "platform/CaseCompare.h"
#include "platform/DialogHost.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"

#include <cstdlib>
#include <cstring>

namespace {

// Without an interface nothing happens here, not even the dirty mark, so callers may use it
// unconditionally.
void MarkChanged()
{
    if (!theInterface) return;
    theInterface->RedrawAllViews();
    theInterface->project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
}

// A text parameter's value replaced by the syntax's conversion of it.
void ConvertText(Entity* e, const char* name, const CScriptSyntax* syntax)
{
    // A missing parameter, one that holds no text, a null syntax or a null conversion result each
    // leave the value as it was.
    EntityParameter* p = e->GetParameterStr(name);
    if (p == nullptr || !p->IsText() || syntax == nullptr) return;
    char* converted = syntax->ConvertOldScript(p->p_string ? p->p_string : "");
    if (converted == nullptr) return;
    // Clear comes after the conversion because the conversion still reads the old text.
    p->Clear();
    p->p_string = converted;
}

}  // namespace

// A linear search that compares addresses as BaseObject pointers; an object that is not in the
// entity array, such as a brush, gives null.
Entity* World::GetEntity(BaseObject* object) const
{
    if (object == nullptr) return nullptr;
    for (int i = 0; i < entity_count; i++)
        if (static_cast<BaseObject*>(entity[i]) == object) return entity[i];
    return nullptr;
}

// Writes `position` only when exactly one entity and no brush is selected; on 0 the caller's
// vector is untouched.
unsigned char World::CenterCameraToEntity(_D3DVECTOR& position) const
{
    if (entity_selection.GetItemCount() != 1 || brush_selection.GetItemCount() != 0) return 0;
    position = entity[entity_selection.GetItem(0)]->GetPosition();
    return 1;
}

void World::ConvertOldScripts()
{
    // Without an interface both syntaxes are null, and ConvertText then leaves every parameter
    // alone.
    const CScriptSyntax* commands = theInterface ? theInterface->command_syntax : nullptr;
    const CScriptSyntax* conditions = theInterface ? theInterface->condition_syntax : nullptr;
    for (int i = 0; i < entity_count; i++) {
        ConvertText(entity[i], "script", commands);
        ConvertText(entity[i], "commands", commands);
        ConvertText(entity[i], "conditions", conditions);
    }
    ShowMessageBox(
        "Old scripts have been converted. Please deselect all entities and close Entity console before "
        "you do any further work.",
        "Brackenhold 2000", MB_OK);
}

void World::RandomizeBotModels()
{
    // Testing theInterface in the loop condition lets the body use it unchecked.
    for (int i = 0; i < entity_selection.GetItemCount() && theInterface; i++) {
        Entity* e = entity[entity_selection.GetItem(i)];
        if (e->GetTypeStr() == nullptr || !bh::EqualsIgnoreCase(e->GetTypeStr(), "ACTOR")) continue;
        EntityParameter* cls = e->GetParameterStr("class");
        EntityParameter* model = e->GetParameterStr("model_script");
        if (cls == nullptr || model == nullptr || !cls->IsText() || !model->IsText()) continue;
        ActorDefGroup* group = theInterface->GetActorDefGroup(cls->p_string ? cls->p_string : "", false);
        // The empty list is skipped here, which also keeps the modulo below from dividing by zero.
        if (group == nullptr || group->def_files.GetStringCount() == 0) continue;
        const char* pick = group->def_files.GetString(std::rand() % group->def_files.GetStringCount());
        // The text is copied before Clear, so the old model is given up only once its replacement
        // exists.
        char* copy = CopyString(pick);
        model->Clear();
        model->p_string = copy;
    }
    MarkChanged();
}

/*
 * Selects entities or brushes that meet criteria typed into a modal dialog. The Run functions
 * create the model, show it, and call its OnOK only when the dialog was confirmed, so cancelling
 * leaves the scene alone. Each OnOK walks the scene and drops an object at the first criterion it
 * fails; criteria left empty or unchecked do not restrict anything. The entity side also compares
 * typed text with parameter values and searches script text for object names, using the command
 * syntax to tell which words are object parameters.
 */
#include "windows/DlgSpecialSelection.h"

#include "entities/Entity.h"
#include "entities/ScriptSyntax.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cstring>

namespace {

// The decimal value of a text of digits only; false for any other text or one past 64 bits.
bool DigitsValue(const char* text, unsigned long long& value)
{
    if (!text || !*text) return false;
    value = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        // Tested before the multiplication, so the value cannot wrap around and match a small
        // number by accident.
        if (value > (~0ull - 9) / 10) return false;
        value = value * 10 + unsigned(*p - '0');
    }
    return true;
}

void EnterSelectedState()
{
    if (!theInterface) return;
    theInterface->SetEditorState(ES_SELECTED);
    theInterface->ChangeCursor();
}

void RedrawAll()
{
    if (theInterface) theInterface->RedrawAllViews();
}

}  // namespace

// ----- entities --------------------------------------------------------------------------------------------

bool DlgSpecialEntSelection::ParamValueEquals(const EntityParameter* p, const char* text)
{
    if (!p || !text) return false;
    unsigned long long digits = 0;
    switch (p->type) {
        case EPT_BOOL:
            // Text other than "True" or "False" matches neither state.
            return (bh::StrICmp(text, "True") == 0 && p->p_bool) || (bh::StrICmp(text, "False") == 0 && !p->p_bool);
        case EPT_INT:
            // The sign test comes before the cast, so a negative parameter cannot turn into a huge
            // unsigned value and match.
            return DigitsValue(text, digits) && p->p_int >= 0 && digits == (unsigned long long)p->p_int;
        case EPT_FLOAT:
            // Only whole numbers can match: "2" equals 2.0, while "2.5" is refused by DigitsValue
            // because of the point.
            return DigitsValue(text, digits) && double(digits) == double(p->p_float);
        case EPT_COLOR: {
            // Channels are cut to whole numbers, not rounded: 0.5 gives 127.5 and so 127. Grey at
            // half strength with full alpha matches "127, 127, 127, 255", or the same without
            // spaces.
            const int r = int(p->p_color.r * 255.0f), g = int(p->p_color.g * 255.0f);
            const int b = int(p->p_color.b * 255.0f), a = int(p->p_color.a * 255.0f);
            return bh::StrICmp(text, bh::Format("%d, %d, %d, %d", r, g, b, a).c_str()) == 0 ||
                   bh::StrICmp(text, bh::Format("%d,%d,%d,%d", r, g, b, a).c_str()) == 0;
        }
        case EPT_FILENAME:
        case EPT_STRING:
        case EPT_CONSTANT:
            return p->p_string && bh::StrICmp(text, p->p_string) == 0;
        default:
            return false;
    }
}

// Takes the script line by line: the first token is looked up as a command, then the following
// tokens are paired in order with that command's parameters.
bool DlgSpecialEntSelection::ScriptReferencesValue(const CScriptSyntax* syntax, const char* script, const char* name)
{
    if (!syntax || !script || !name) return false;
    const char* line = script;
    while (*line) {
        size_t length = 0;
        while (line[length] && line[length] != '\r' && line[length] != '\n') length++;
        const std::string text(line, length);
        line += length;
        while (*line == '\r' || *line == '\n') line++;

        std::string token;
        int position = 0;
        // `position` carries the reading place from this call into the parameter loop, so each
        // line needs a fresh one. A line without a token is skipped.
        if (!CScriptSyntax::AddNextToken(text.c_str(), token, position, nullptr)) continue;
        const char* command = token.c_str();
        // A leading exclamation mark is not part of the command name; without this step such a
        // command would not be looked up by its plain name.
        if (*command == '!') command++;
        const int index = *command ? syntax->IndexOf(command) : -1;
        if (index < 0) continue;
        const SScriptTerm* term = syntax->Get(index);
        for (int k = 0; k < term->params.GetCount(); k++) {
            // The token is read before the type is tested, so tokens and parameters stay in step
            // when a parameter of another type is passed over.
            if (!CScriptSyntax::AddNextToken(text.c_str(), token, position, nullptr)) break;
            if (term->params.Get(k)->type != SSPT_OBJECT) continue;
            // A token beginning with a question mark does not count as an object name.
            if (!token.empty() && token[0] != '?' && bh::StrICmp(token.c_str(), name) == 0) return true;
        }
    }
    return false;
}

bool DlgSpecialEntSelection::IsScriptParameterName(const char* name)
{
    if (!name) return false;
    if (bh::StrICmp(name, "commands") == 0 || bh::StrICmp(name, "script") == 0 || bh::StrICmp(name, "dead_script") == 0)
        return true;
    // The case matters here: "OnUse" passes and "Only" does not. For shorter names the comparisons
    // stop at the terminator, so nothing past the end is read.
    return name[0] == 'O' && name[1] == 'n' && name[2] >= 'A' && name[2] <= 'Z';
}

void DlgSpecialEntSelection::OnInitDialog()
{
    if (theInterface) m_syntax = theInterface->GetCommandSyntax();
    m_enttypes.assign(1, ALL_TYPES);
    if (world) {
        for (int i = 0; i < world->GetEntityCount(); i++) {
            const char* type = world->GetEntity(i)->GetTypeStr();
            if (!type) continue;
            std::string upper(type);
            for (char& c : upper) c = bh::AsciiToUpper(c);
            const bool present = std::any_of(m_enttypes.begin(), m_enttypes.end(),
                                             [&](const std::string& t) { return bh::EqualsIgnoreCase(t, upper); });
            if (!present) m_enttypes.push_back(upper);
        }
    }
    // The leading space of ALL_TYPES sorts ahead of letters and digits, which keeps that entry at
    // index 0, where OnOK takes it to mean no type restriction.
    std::stable_sort(m_enttypes.begin(), m_enttypes.end(),
                     [](const std::string& a, const std::string& b) { return bh::StrICmp(a.c_str(), b.c_str()) < 0; });
    type_choice = 0;
}

void DlgSpecialEntSelection::OnOK()
{
    if (!world) return;
    std::string type;
    // Choice 0 or an index outside the list leaves `type` empty, and the loop then accepts
    // entities of any type.
    if (type_choice > 0 && size_t(type_choice) < m_enttypes.size()) type = m_enttypes[type_choice];
    Selection* selection = world->GetEntitySelection();
    selection->ClearList();
    for (int i = 0; i < world->GetEntityCount(); i++) {
        Entity* e = world->GetEntity(i);
        if (!type.empty() && !(e->GetTypeStr() && bh::StrICmp(e->GetTypeStr(), type.c_str()) == 0)) continue;
        if (!m_entname.empty() && !(e->GetVariableName() && bh::StrICmp(e->GetVariableName(), m_entname.c_str()) == 0))
            continue;
        // Name and value must hold for the same parameter. With only a value given, any parameter
        // holding it will do; with only a name, having that parameter is enough.
        if (!m_entparam.empty() || !m_entval.empty()) {
            bool found = false;
            for (int k = 0; k < e->GetParameterCount() && !found; k++) {
                const EntityParameter* p = e->GetParameter(k);
                if (!m_entparam.empty() && !(p->name && bh::StrICmp(p->name, m_entparam.c_str()) == 0)) continue;
                found = m_entval.empty() || ParamValueEquals(p, m_entval.c_str());
            }
            if (!found) continue;
        }
        if (!m_entref.empty()) {
            bool found = false;
            for (int k = 0; k < e->GetParameterCount() && !found; k++) {
                const EntityParameter* p = e->GetParameter(k);
                // The type test also guards the read of `p_string` below, which is used only for
                // string parameters.
                if (p->type != EPT_STRING || !IsScriptParameterName(p->name)) continue;
                found = ScriptReferencesValue(m_syntax, p->p_string, m_entref.c_str());
            }
            if (!found) continue;
        }
        selection->AddItem(i);
    }
    EnterSelectedState();
    RedrawAll();
}

void RunSpecialEntitySelection()
{
    DlgSpecialEntSelection dialog;
    dialog.OnInitDialog();
    if (DoModal(dialog) != IDOK) return;
    dialog.OnOK();
}

// ----- brushes ---------------------------------------------------------------------------------------------

uint32_t DlgSpecialSelection::Mask() const
{
    uint32_t mask = 0;
    for (int b = 0; b < FLAG_COUNT; b++)
        if (flags[b]) mask |= 1u << b;
    return mask;
}

void DlgSpecialSelection::OnOK()
{
    if (!world) return;
    world->ClearSelection();
    const uint32_t mask = Mask();
    bool any = false;
    for (int i = 0; i < world->GetBrushCount(); i++) {
        Brush* b = world->GetBrush(i);
        // One common bit is enough: with mask 9 a brush having only bit 3 passes. A mask of 0
        // means no box is checked and skips the test.
        if (mask && !(b->properties & mask)) continue;
        if (!m_name.empty() && !(b->name && bh::StrICmp(b->name, m_name.c_str()) == 0)) continue;
        if (m_touchdmg && !(b->touch_dmg > 0.0f)) continue;
        if (m_coldmg && !(b->coll_dmg > 0.0f)) continue;
        world->GetBrushSelection()->AddItem(i);
        b->is_selected = 1;
        any = true;
    }
    // Without a match the editor state stays as it was, though the old selection is already
    // cleared.
    if (any) EnterSelectedState();
}

void RunSpecialBrushSelection()
{
    DlgSpecialSelection dialog;
    if (DoModal(dialog) != IDOK) return;
    dialog.OnOK();
    RedrawAll();
}

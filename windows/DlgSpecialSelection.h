#pragma once
// The advanced selection dialogs, modal through the dialog host: entity selection by type, variable name,
// parameter and value and by an object name a script refers to (DlgSpecialEntSelection), brush selection
// by property flags, name and damage (DlgSpecialSelection), and the object id prompt (DlgObjectID). Each
// model holds the fields; RunX runs the dialog and, on OK, selects in the scene.

#include "platform/DialogHost.h"

#include <cstdint>
#include <string>
#include <vector>

class CScriptSyntax;
struct EntityParameter;

class DlgSpecialEntSelection : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 267;
    static constexpr const char* ALL_TYPES = " ---- All types ----";
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgSpecialEntSelection"; }

    // Fills the type list: " ---- All types ----" and the upper-cased type of every entity once, sorted;
    // the first entry chosen. The command syntax comes from the controller.
    void OnInitDialog();
    // Selects every entity for which all given criteria hold (the brush selection stays); editor state 3.
    void OnOK();

    // Whether `text` matches the parameter's value, by its type.
    static bool ParamValueEquals(const EntityParameter* parameter, const char* text);
    // Whether a command of `script` takes `name` (ignoring case) in a parameter of type Object.
    static bool ScriptReferencesValue(const CScriptSyntax* syntax, const char* script, const char* name);
    // Whether a parameter name stands for a script ("commands", "script", "dead_script", "On" + capital).
    static bool IsScriptParameterName(const char* name);

    std::vector<std::string> m_enttypes;
    int type_choice = 0;
    std::string m_entname, m_entparam, m_entval, m_entref;
    const CScriptSyntax* m_syntax = nullptr;
};

class DlgSpecialSelection : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 244;
    static constexpr int FLAG_COUNT = 20;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgSpecialSelection"; }

    // The OR of the bits of the checked flag boxes.
    uint32_t Mask() const;
    // Clears the scene's selection and selects every brush that meets the checks and the name; editor
    // state 3 when one was selected.
    void OnOK();

    bool flags[FLAG_COUNT] = {};  // by property bit
    bool m_touchdmg = false;      // "Has touch dmg."
    bool m_coldmg = false;        // "Has collision dmg."
    std::string m_name;
};

// The main frame's commands.
void RunSpecialEntitySelection();
void RunSpecialBrushSelection();

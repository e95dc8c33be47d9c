#pragma once
// CScriptDialog: the modal script editor, asked through the dialog host. The opener sets the script text and
// the syntax it is checked against, runs it with DoModal and, after IDOK, takes the edited text back. Only the
// state the openers exchange with it is here; the window that shows it belongs to the dialog host.

#include "platform/DialogHost.h"

#include <string>

class CScriptSyntax;

class CScriptDialog : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 220;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "CScriptDialog"; }

    void SetScript(const std::string& text) { m_script = text; }
    const std::string& GetScript() const { return m_script; }
    // Not owned; may be null (every line is then unrecognised).
    void SetScriptSyntax(const CScriptSyntax* syntax) { m_syntax = syntax; }

    std::string m_script;  // the script text, "\r\n" line ends kept
    const CScriptSyntax* m_syntax = nullptr;
};

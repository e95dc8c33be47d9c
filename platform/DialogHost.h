#pragma once
// The dialog host: every message box and modal dialog of the Qt-free code goes through the host installed
// here, so the editor shows them as Qt windows, the batch compile and tests answer without a display, and
// tests script the answers and see what was asked.
//
// Message boxes take a text, a caption and a type made of one button set (MB_OK ... MB_RETRYCANCEL), at
// most one icon (MB_ICONERROR ... MB_ICONINFORMATION) and a default button (MB_DEFBUTTON1..3); they answer
// with the button pressed (IDOK ... IDNO). A modal dialog is a DialogModel: its Qt-free state (filled by
// the caller before, read by the caller after) and the template id that names its window; DoModal answers
// IDOK when the user accepted and the model holds the user's input, anything else (IDCANCEL) when nothing
// is to change.
//
// Without an installed host the HeadlessDialogHost answers: the default button of a message box and
// IDCANCEL for a modal dialog, writing what it was asked to standard error so nothing passes silently.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// Button sets (low 4 bits of the type).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_TYPEMASK = 0xF;
// Icons (bits 4..7).
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_ICONMASK = 0xF0;
// Default button (bits 8..11): the first when none is given.
constexpr uint32_t MB_DEFBUTTON1 = 0x000;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_DEFMASK = 0xF00;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The state of one modal dialog. A subclass holds the dialog's fields under their own names.
class DialogModel {
public:
    virtual ~DialogModel() = default;
    // The dialog resource number that names the window a graphical host shows for this model.
    virtual int GetTemplateID() const = 0;
    // A short name for logs and test records ("BrushPropertiesDlg").
    virtual const char* GetDialogName() const = 0;
};

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Shows a message box and returns the button pressed (one of the set `type` names). Null texts are
    // shown as empty texts.
    virtual int MessageBox(const char* text, const char* caption, uint32_t type) = 0;
    // Runs `dialog` modally and returns IDOK or IDCANCEL (or another ID a dialog's own buttons give).
    virtual int DoModal(DialogModel& dialog) = 0;
};

// The buttons of a message box type in order, and the answer of its default button.
std::vector<int> MessageBoxButtons(uint32_t type);
int DefaultMessageBoxAnswer(uint32_t type);

// The host every call below asks: the installed one, else a process-wide HeadlessDialogHost.
DialogHost& GetDialogHost();
// Installs `host` (not owned; null puts the headless host back) and returns the host installed before
// (null when it was the headless one).
DialogHost* InstallDialogHost(DialogHost* host);

// Shorthands asking GetDialogHost().
int ShowMessageBox(const char* text, const char* caption, uint32_t type);
int DoModal(DialogModel& dialog);

// Answers without a display: the default button and IDCANCEL, each question written to standard error as
// "message box <caption>: <text>" or "dialog <name> cancelled".
class HeadlessDialogHost : public DialogHost {
public:
    int MessageBox(const char* text, const char* caption, uint32_t type) override;
    int DoModal(DialogModel& dialog) override;
};

// Test host: answers from queues and records every question. An empty queue gives the headless answers.
// A dialog answer may fill the model (as the user's typing would) before it is returned.
class ScriptedDialogHost : public DialogHost {
public:
    struct Question {
        bool is_dialog;
        std::string caption;  // message box caption, or the dialog's name
        std::string text;     // message box text; empty for a dialog
        uint32_t type;        // message box type; 0 for a dialog
        int answer;
    };
    struct DialogAnswer {
        int answer;
        std::function<void(DialogModel&)> fill;  // may be empty
    };

    // Installs itself; the destructor puts the previous host back.
    ScriptedDialogHost();
    ~ScriptedDialogHost() override;
    ScriptedDialogHost(const ScriptedDialogHost&) = delete;
    ScriptedDialogHost& operator=(const ScriptedDialogHost&) = delete;

    int MessageBox(const char* text, const char* caption, uint32_t type) override;
    int DoModal(DialogModel& dialog) override;

    void QueueMessageBoxAnswer(int answer) { message_answers.push_back(answer); }
    void QueueDialogAnswer(int answer, std::function<void(DialogModel&)> fill = {})
    {
        dialog_answers.push_back({answer, std::move(fill)});
    }

    std::deque<int> message_answers;
    std::deque<DialogAnswer> dialog_answers;
    std::vector<Question> asked;

private:
    DialogHost* previous = nullptr;
};

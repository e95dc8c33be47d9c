/*
 * Routes each question to the host in installed_host, or to a headless one when that pointer is
 * null. ShowMessageBox and DoModal only forward, so installing a host redirects their callers at
 * once. Both hosts take their fallback message box answer from DefaultMessageBoxAnswer.
 */
#include "platform/DialogHost.h"

#include <cstdio>

namespace {

DialogHost* installed_host = nullptr;

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

}  // namespace

std::vector<int> MessageBoxButtons(uint32_t type)
{
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        // Covers MB_OK and every unlisted value, so the list is never empty and its first button
        // can always be used.
        default:
            return {IDOK};
    }
}

int DefaultMessageBoxAnswer(uint32_t type)
{
    const std::vector<int> buttons = MessageBoxButtons(type);
    // These bits hold a zero-based position: MB_YESNO with MB_DEFBUTTON2 is 0x104, which gives
    // position 1 and so IDNO.
    const size_t position = (type & MB_DEFMASK) >> 8;
    // A default beyond the set's buttons falls back to the first, as the system box does.
    return position < buttons.size() ? buttons[position] : buttons[0];
}

DialogHost& GetDialogHost()
{
    static HeadlessDialogHost headless;
    return installed_host ? *installed_host : headless;
}

DialogHost* InstallDialogHost(DialogHost* host)
{
    DialogHost* before = installed_host;
    installed_host = host;
    return before;
}

int ShowMessageBox(const char* text, const char* caption, uint32_t type)
{
    return GetDialogHost().MessageBox(text, caption, type);
}

int DoModal(DialogModel& dialog)
{
    return GetDialogHost().DoModal(dialog);
}

int HeadlessDialogHost::MessageBox(const char* text, const char* caption, uint32_t type)
{
    std::fprintf(stderr, "message box %s: %s\n", OrEmpty(caption), OrEmpty(text));
    return DefaultMessageBoxAnswer(type);
}

int HeadlessDialogHost::DoModal(DialogModel& dialog)
{
    std::fprintf(stderr, "dialog %s cancelled\n", dialog.GetDialogName());
    return IDCANCEL;
}

ScriptedDialogHost::ScriptedDialogHost()
{
    previous = InstallDialogHost(this);
}

ScriptedDialogHost::~ScriptedDialogHost()
{
    // Puts back the saved pointer whatever is installed now, so nested hosts must be destroyed in
    // reverse order of creation.
    InstallDialogHost(previous);
}

int ScriptedDialogHost::MessageBox(const char* text, const char* caption, uint32_t type)
{
    int answer = DefaultMessageBoxAnswer(type);
    if (!message_answers.empty()) {
        // A queued answer is returned as it is, without a check that the box has such a button.
        answer = message_answers.front();
        message_answers.pop_front();
    }
    asked.push_back({false, OrEmpty(caption), OrEmpty(text), type, answer});
    return answer;
}

int ScriptedDialogHost::DoModal(DialogModel& dialog)
{
    int answer = IDCANCEL;
    if (!dialog_answers.empty()) {
        // The entry leaves the queue before fill runs, so a fill that opens another dialog takes
        // the next answer, not this one again.
        DialogAnswer next = std::move(dialog_answers.front());
        dialog_answers.pop_front();
        if (next.fill) next.fill(dialog);
        answer = next.answer;
    }
    // Recorded after fill, so questions asked from inside fill come earlier in the list.
    asked.push_back({true, dialog.GetDialogName(), "", 0, answer});
    return answer;
}

/*
 * Checks who answers message boxes and dialogs when no user is there. HeadlessDialogHost gives the
 * default button, or cancel for a dialog. ScriptedDialogHost makes itself the current host when
 * constructed, answers from queues, records each question and gives the place back when destroyed.
 * ShowMessageBox and DoModal go through the current host, so the lifetime of the scripted host
 * decides who answers.
 */
#include "platform/DialogHost.h"

#include <gtest/gtest.h>

namespace {

// Smallest model that can be shown; value lets a scripted answer leave a visible trace in the
// dialog.
class NamedDialog : public DialogModel {
public:
    int GetTemplateID() const override { return 219; }
    const char* GetDialogName() const override { return "NamedDialog"; }
    int value = 0;
};

TEST(DialogHostTest, DefaultAnswerIsTheDefaultButtonOfTheSet)
{
    // Icon flags must not affect the answer. The default-button flag picks by position:
    // MB_YESNOCANCEL with MB_DEFBUTTON3 counts Yes, No, Cancel and gives IDCANCEL.
    struct Case {
        uint32_t type;
        int answer;
    };
    // clang-format off
    const Case cases[] = {
        {MB_OK,                                      IDOK},
        {MB_OK | MB_ICONWARNING,                     IDOK},
        {MB_OKCANCEL,                                IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2,                IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION,                 IDYES},
        {MB_YESNO | MB_DEFBUTTON2,                   IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3,             IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2,        IDRETRY},
        {MB_RETRYCANCEL,                             IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3,                   IDYES},   // no third button: the first
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.answer);
        HeadlessDialogHost headless;
        EXPECT_EQ(headless.MessageBox("text", "Caption", c.type), c.answer);
    }
}

TEST(DialogHostTest, HeadlessHostCancelsDialogsAndSurvivesNullTexts)
{
    HeadlessDialogHost headless;
    NamedDialog dialog;
    EXPECT_EQ(headless.DoModal(dialog), IDCANCEL);
    EXPECT_EQ(headless.MessageBox(nullptr, nullptr, MB_OK), IDOK);
}

TEST(DialogHostTest, ScriptedHostAnswersInOrderRecordsAndUninstalls)
{
    {
        ScriptedDialogHost host;
        EXPECT_EQ(&GetDialogHost(), &host);
        host.QueueMessageBoxAnswer(IDNO);
        // The callback acts on the model as a user would before pressing OK. The cast is valid
        // because the only dialog shown here is a NamedDialog.
        host.QueueDialogAnswer(IDOK, [](DialogModel& model) { static_cast<NamedDialog&>(model).value = 7; });
        NamedDialog dialog;
        EXPECT_EQ(ShowMessageBox("Delete?", "Question", MB_YESNO), IDNO);
        // The queued dialog answer is still waiting at this point and must not be used up by a
        // message box.
        EXPECT_EQ(ShowMessageBox("Again?", "Question", MB_YESNO), IDYES);  // queue empty: the default
        EXPECT_EQ(DoModal(dialog), IDOK);
        EXPECT_EQ(dialog.value, 7);
        EXPECT_EQ(DoModal(dialog), IDCANCEL);
        // Questions answered by default are recorded too: two message boxes and two dialogs, in
        // the order asked.
        ASSERT_EQ(host.asked.size(), 4u);
        EXPECT_FALSE(host.asked[0].is_dialog);
        EXPECT_EQ(host.asked[0].caption, "Question");
        EXPECT_EQ(host.asked[0].text, "Delete?");
        EXPECT_EQ(host.asked[0].type, MB_YESNO);
        EXPECT_EQ(host.asked[0].answer, IDNO);
        EXPECT_EQ(host.asked[1].answer, IDYES);
        EXPECT_TRUE(host.asked[2].is_dialog);
        // A dialog has no caption argument, so the record takes the name from GetDialogName.
        EXPECT_EQ(host.asked[2].caption, "NamedDialog");
        EXPECT_EQ(host.asked[3].answer, IDCANCEL);
        {
            // Hosts nest: the inner one takes over, and its destruction brings back the outer one,
            // not the headless host.
            ScriptedDialogHost inner;
            EXPECT_EQ(&GetDialogHost(), &inner);
        }
        EXPECT_EQ(&GetDialogHost(), &host);
    }
    // With no scripted host left, the headless one is in force. The pointer form of dynamic_cast
    // gives null on another type instead of throwing.
    EXPECT_NE(dynamic_cast<HeadlessDialogHost*>(&GetDialogHost()), nullptr);
}

}  // namespace

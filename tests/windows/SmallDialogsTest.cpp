// The small input dialogs: the rotation step stored as typed, the segments count checked and rebuilding
// only when it changed, the summary and rename dialogs' texts.

#include "windows/SmallDialogs.h"

#include "platform/DialogHost.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"

#include <gtest/gtest.h>

namespace {

class SmallDialogsTest : public bh_test::GlobalStateTest {
protected:
    // A reference and not a copy, so each read after a dialog sees what the dialog stored.
    CInterface& c = globals.Controller();
    ScriptedDialogHost host;
};

// The queued function plays the user: it receives the dialog's model, checks the text put there
// beforehand and types a new one before the answer is given. With IDCANCEL the typed "10" is
// dropped and 400 stays.
TEST_F(SmallDialogsTest, TheRotationAngleIsStoredAsTyped)
{
    c.SetRotationAngle(45);
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) {
        auto& d = static_cast<DlgRotAngle&>(m);
        EXPECT_EQ(d.m_rotang, "45");
        d.m_rotang = "400";
    });
    RunRotAngleDialog();
    EXPECT_EQ(c.GetRotationAngle(), 400) << "the spin's range limits only its arrows";
    host.QueueDialogAnswer(IDCANCEL, [](DialogModel& m) { static_cast<DlgRotAngle&>(m).m_rotang = "10"; });
    RunRotAngleDialog();
    EXPECT_EQ(c.GetRotationAngle(), 400);
}

// The rows share one controller and depend on their order. The third row stores 256, and each
// refused row after it must leave that 256 in place.
TEST_F(SmallDialogsTest, SegmentCountsOutsideThreeTo256AreRefused)
{
    struct Case {
        const char* text;
        unsigned long stored;
        bool refused;
    };
    const Case cases[] = {{"12", 12, false},  {"3", 3, false},  {"256", 256, false}, {"2", 256, true},
                          {"257", 256, true}, {"0", 256, true}, {"x", 256, true},    {"", 256, true}};
    for (const Case& k : cases) {
        // Cleared for each row, since the count below covers one run only. A refused count leaves
        // one entry more than an accepted one.
        host.asked.clear();
        host.QueueDialogAnswer(IDOK, [&](DialogModel& m) { static_cast<DlgSegments&>(m).m_segments = k.text; });
        RunSegmentsDialog();
        EXPECT_EQ(c.GetActiveBrushSegments(), k.stored) << k.text;
        EXPECT_EQ(host.asked.size(), k.refused ? 2u : 1u) << k.text;
    }
    // Opened again, the dialog shows the stored count and not the last refused text.
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { EXPECT_EQ(static_cast<DlgSegments&>(m).m_segments, "256"); });
    RunSegmentsDialog();
}

// Numbers outside 1 to 30000 move to the nearer end, so 0 gives 1 and 30001 gives 30000. Text that
// is no number gives 1.
TEST_F(SmallDialogsTest, TheCopyCountIsTheTypedNumberHeldToItsRange)
{
    struct Case {
        const char* text;
        int count;
    };
    for (const Case& k : {Case{"3", 3}, Case{"0", 1}, Case{"30001", 30000}, Case{"abc", 1}}) {
        CCopyDlg d;
        d.m_copy_count = k.text;
        EXPECT_EQ(d.Count(), k.count) << k.text;
    }
}

TEST_F(SmallDialogsTest, SummaryAndRenameCarryTheirTexts)
{
    DlgSummary summary("Brushes: 3\r\nEntities: 2");
    EXPECT_EQ(summary.sum_text, "Brushes: 3\r\nEntities: 2");
    EXPECT_EQ(summary.GetTemplateID(), 260);
    CRenameDlg rename;
    rename.SetName("track 1");
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<CRenameDlg&>(m).m_name = "intro"; });
    EXPECT_EQ(DoModal(rename), IDOK);
    EXPECT_EQ(rename.GetName(), "intro");
}

}  // namespace

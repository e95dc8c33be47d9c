/*
 * Feeds pseudo-random bytes to an edit run that changes the scene step by step, and checks the
 * scene's invariants after each step. The generators have fixed seeds, so a failing step comes
 * back on the next run. The second test also unwinds the undo history, replays it and unwinds it
 * again, comparing a dump with the expected state after both unwindings.
 */
#include "SceneEditRun.h"
#include "SceneTestSetup.h"

#include <random>

namespace {

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    return bytes;
}

TEST_F(SceneTest, ARandomEditingRunKeepsEveryInvariant)
{
    std::mt19937 rng(20261219);
    const std::vector<uint8_t> bytes = RandomBytes(rng, 40000);
    scene_run::Choices choices(bytes.data(), bytes.size());
    scene_run::EditRun run(*scene, controller, false);
    // Ends after 3000 steps or once the 40000 bytes are used up, whichever comes first.
    for (int step = 0; step < 3000 && !choices.Done(); step++) {
        const char* op = run.Step(choices);
        const std::string fault = scene_run::CheckInvariants(*scene);
        ASSERT_EQ(fault, "") << "step " << step << " (" << op << ")";
    }
    EXPECT_GT(scene->GetBrushCount(), 0);
}

TEST_F(SceneTest, UndoingARandomRunBackToItsStartGivesTheStartingScene)
{
    controller.undo_states = 100;
    std::mt19937 rng(7);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(round);
        // Each round starts from what the rounds before left, with empty buffers.
        scene->undo_buffer.Empty();
        // With older entries left in, the undo loop below would run past this round's start into
        // earlier rounds and could not end at the dumped state.
        scene->redo_buffer.Empty();
        const scene_run::Dump start = scene_run::DumpScene(*scene);
        const std::vector<uint8_t> bytes = RandomBytes(rng, 400);
        scene_run::Choices choices(bytes.data(), bytes.size());
        scene_run::EditRun run(*scene, controller, true);
        // At most two actions a step: 50 steps never reach the bound of 101.
        for (int step = 0; step < 50; step++) {
            const char* op = run.Step(choices);
            ASSERT_EQ(scene_run::CheckInvariants(*scene), "") << "step " << step << " (" << op << ")";
        }
        while (scene->Undo()) ASSERT_EQ(scene_run::CheckInvariants(*scene), "");
        EXPECT_EQ(scene_run::CompareDumps(scene_run::DumpScene(*scene), start, 1e-3f), "");
        // And forward again to where the run ended, then back.
        const scene_run::Dump undone = scene_run::DumpScene(*scene);
        while (scene->Redo()) ASSERT_EQ(scene_run::CheckInvariants(*scene), "");
        while (scene->Undo()) {
        }
        EXPECT_EQ(scene_run::CompareDumps(scene_run::DumpScene(*scene), undone, 1e-3f), "");
    }
}

}  // namespace

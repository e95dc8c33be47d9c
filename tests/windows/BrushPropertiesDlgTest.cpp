// The brush properties dialog as a person uses it, through the scripted dialog host and the scene's
// BrushProperties: differing fields read-only until focused, the three-state boxes, the implied bits, only
// touched fields and bits written, refused numbers, and the death particle browser.

#include "windows/BrushPropertiesDlg.h"

#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "platform/FileDialog.h"
#include "scene/World.h"
#include "support/GlobalState.h"
#include "windows/SceneBoxes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using windows_test::AddBox;
using windows_test::SelectBrush;

// Checks how the dialog merges the values of two selected brushes and what it writes back to them.
// Run queues a scripted user on the host and calls the scene's BrushProperties, which opens the
// dialog on the selection; the tests then look at the brushes. Rules of the dialog alone are
// tested on one made directly, without a scene call. These constants are bit numbers in a brush's
// properties and also indices into check_state, so 1u << LADDER is the flag behind the box
// check_state[LADDER].
constexpr int HIDDEN = 5, PLAYER_CLIP = 1, LADDER = 2, BOT_CLIP = 14, DYNAMIC = 0;

class BrushPropertiesDlgTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        a = AddBox(0.0f);
        b = AddBox(32.0f);
        // The energies differ and the masses agree, which gives the tests one field of each kind.
        // The two brushes share no flag either, so both Hidden and Dynamic start as mixed boxes.
        a->energy = 10, b->energy = 20;
        a->mass = 5.0f, b->mass = 5.0f;
        a->properties = BRUSH_PROP_HIDDEN | 0x100000u;  // a bit the dialog does not show
        b->properties = BRUSH_PROP_DYNAMIC;
        SelectBrush(0);
        SelectBrush(1);
    }
    // Runs the scene's dialog; `user` acts on the dialog as the window would, then OK is pressed.
    bool Run(const std::function<void(BrushPropertiesDlg&)>& user)
    {
        bool accepted = false;
        // Queued before BrushProperties is called, because the host runs this function while the
        // dialog is open. The answer is IDOK whatever OnOK returns, so a refusal is visible in the
        // returned value and not in how the dialog closes.
        host.QueueDialogAnswer(IDOK, [&](DialogModel& m) {
            auto& d = static_cast<BrushPropertiesDlg&>(m);
            d.OnInitDialog();
            shown = d;
            user(d);
            accepted = d.OnOK();
        });
        world->BrushProperties();
        return accepted;
    }

    Brush* a = nullptr;
    Brush* b = nullptr;
    BrushPropertiesDlg shown;
    ScriptedDialogHost host;
};

TEST_F(BrushPropertiesDlgTest, ADifferingFieldStartsReadOnlyAndUntouchedKeepsEachValue)
{
    Run([](BrushPropertiesDlg& d) {
        EXPECT_TRUE(d.read_only[BrushPropertiesDlg::FIELD_ENERGY]);
        EXPECT_FALSE(d.read_only[BrushPropertiesDlg::FIELD_MASS]);
        EXPECT_EQ(d.field_text[BrushPropertiesDlg::FIELD_ENERGY], "10") << "the first brush's value";
        EXPECT_EQ(d.field_text[BrushPropertiesDlg::FIELD_MASS], "5");
    });
    // The dialog showed 10 for both brushes and OK was pressed, yet the second keeps its 20: a
    // field that was not touched is not written.
    EXPECT_EQ(a->energy, 10);
    EXPECT_EQ(b->energy, 20);
    EXPECT_EQ(a->properties, BRUSH_PROP_HIDDEN | 0x100000u);
    EXPECT_EQ(b->properties, uint32_t(BRUSH_PROP_DYNAMIC));

    Run([](BrushPropertiesDlg& d) {
        // Focus lifts the read-only state first, as it would for a person, and the change then
        // marks the field to be written to both brushes.
        d.OnEditSetfocus(BrushPropertiesDlg::FIELD_ENERGY);
        EXPECT_FALSE(d.read_only[BrushPropertiesDlg::FIELD_ENERGY]);
        d.OnChangeField(BrushPropertiesDlg::FIELD_ENERGY, "50");
    });
    EXPECT_EQ(a->energy, 50);
    EXPECT_EQ(b->energy, 50);
}

TEST_F(BrushPropertiesDlgTest, AMixedBoxClearsOnTheFirstClickAndSetsOnTheSecond)
{
    Run([](BrushPropertiesDlg& d) {
        // State 2 means that some of the selected brushes have the flag and others do not; 0 is
        // clear and 1 is set.
        EXPECT_EQ(d.check_state[HIDDEN], 2);
        EXPECT_EQ(d.check_state[DYNAMIC], 2);
        d.OnCheckClick(HIDDEN);
        EXPECT_EQ(d.check_state[HIDDEN], 0);
    });
    // Hidden is bit 5, so the first brush goes from 0x100020 to 0x100000.
    EXPECT_EQ(a->properties, 0x100000u) << "Hidden cleared in all; the untouched bits stay";
    EXPECT_EQ(b->properties, uint32_t(BRUSH_PROP_DYNAMIC)) << "the mixed Dynamic box untouched";

    // The first run cleared Hidden in both brushes; setting it in one again makes the box mixed
    // for the second run.
    a->properties |= BRUSH_PROP_HIDDEN;
    Run([](BrushPropertiesDlg& d) {
        // The four clicks lead from 2 to 0, 1, 0 and 1, without coming back to the mixed state.
        d.OnCheckClick(HIDDEN);
        d.OnCheckClick(HIDDEN);
        EXPECT_EQ(d.check_state[HIDDEN], 1);
        d.OnCheckClick(HIDDEN);
        d.OnCheckClick(HIDDEN);
        EXPECT_EQ(d.check_state[HIDDEN], 1) << "after the first click only set and cleared";
    });
    EXPECT_EQ(a->properties, BRUSH_PROP_HIDDEN | 0x100000u);
    EXPECT_EQ(b->properties, BRUSH_PROP_DYNAMIC | BRUSH_PROP_HIDDEN);
}

TEST_F(BrushPropertiesDlgTest, CheckingAClipOrLadderBoxChecksTheSixImpliedBoxes)
{
    for (int bit : {PLAYER_CLIP, LADDER, BOT_CLIP}) {
        // A new dialog for each bit, with no brush values loaded, so that all its boxes start
        // clear and the implied ones are set by this click alone.
        BrushPropertiesDlg d;
        d.OnInitDialog();
        d.OnCheckClick(bit);
        // The implied bits must be marked as changed too, or they would show as checked but not be
        // written to the brushes.
        EXPECT_EQ(d.props_changed, (1u << bit) | BRUSH_PROPERTY_IMPLIED_BITS) << bit;
        for (int k = 0; k < BRUSH_PROPERTY_FLAG_COUNT; k++) {
            const bool on = k == bit || (BRUSH_PROPERTY_IMPLIED_BITS >> k) & 1;
            EXPECT_EQ(d.check_state[k], on ? 1 : 0) << bit << " " << brush_property_names[k];
        }
        d.OnCheckClick(bit);  // clearing changes nothing else
        // Box 7 is one of the six implied ones. It stays checked although the box that set it is
        // clear again.
        EXPECT_EQ(d.check_state[7], 1);
    }
    EXPECT_EQ(BRUSH_PROPERTY_IMPLIED_BITS,
              uint32_t(BRUSH_PROP_SEE_THROUGH | BRUSH_PROP_NO_SHADOWS | BRUSH_PROP_BOT_SEE_THROUGH |
                       BRUSH_PROP_BULLET_NO_CLIP | BRUSH_PROP_CORONA_NO_CLIP | BRUSH_PROP_GRENADE_NO_CLIP));

    // Neither brush is a ladder, so the box starts clear and one click sets it.
    Run([](BrushPropertiesDlg& d) { d.OnCheckClick(LADDER); });
    for (Brush* x : {a, b}) {
        EXPECT_EQ(x->properties & (BRUSH_PROP_LADDER | BRUSH_PROPERTY_IMPLIED_BITS),
                  BRUSH_PROP_LADDER | BRUSH_PROPERTY_IMPLIED_BITS);
        // Becoming a ladder also gives a brush this fixed colour.
        EXPECT_EQ(x->color_vector.r, 0.5f);
        EXPECT_EQ(x->color_vector.g, 0.25f);
        EXPECT_EQ(x->color_vector.b, 0.0f);
    }
    // The click marked just the ladder and implied bits, so Hidden still differs between the
    // brushes.
    EXPECT_EQ(a->properties & BRUSH_PROP_HIDDEN, uint32_t(BRUSH_PROP_HIDDEN));
    EXPECT_EQ(b->properties & BRUSH_PROP_HIDDEN, 0u);
}

TEST_F(BrushPropertiesDlgTest, WholeNumbersOutsideTheirRangeAreRefusedAndFractionsCut)
{
    struct Case {
        const char* text;
        bool taken;
        float mass;
    };
    // Both ends of the range are accepted, and a fraction is cut rather than rounded: 2.9 gives 2.
    // The refused texts expect 5, the mass set before each case.
    const Case cases[] = {{"2.9", true, 2.0f},    {"65535", true, 65535.0f}, {"0", true, 0.0f},
                          {"70000", false, 5.0f}, {"-1", false, 5.0f},       {"heavy", false, 5.0f}};
    for (const Case& k : cases) {
        a->mass = b->mass = 5.0f;
        host.asked.clear();
        EXPECT_EQ(Run([&](BrushPropertiesDlg& d) { d.OnChangeField(BrushPropertiesDlg::FIELD_MASS, k.text); }), k.taken)
            << k.text;
        if (!k.taken) {
            // The message box is raised inside OnOK while the dialog is still open, so it comes
            // first and the dialog's own entry follows.
            ASSERT_EQ(host.asked.size(), 2u) << k.text;
            EXPECT_FALSE(host.asked[0].is_dialog);
            EXPECT_EQ(host.asked[0].text, "Please enter an integer between 0 and 65535.");
            continue;  // this host closed the dialog anyway: the test only checks the refusal
        }
        EXPECT_EQ(a->mass, k.mass) << k.text;
        EXPECT_EQ(b->mass, k.mass) << k.text;
    }
    BrushPropertiesDlg d;
    d.OnInitDialog();
    // Elasticity is a field with fractions: 0.75 is kept whole, unlike a mass. The same dialog
    // accepts it after the refusal, so a refused OK leaves the dialog usable.
    d.OnChangeField(BrushPropertiesDlg::FIELD_ELASTICITY, "springy");
    EXPECT_FALSE(d.OnOK());
    d.OnChangeField(BrushPropertiesDlg::FIELD_ELASTICITY, "0.75");
    EXPECT_TRUE(d.OnOK());
    EXPECT_EQ(d.brush_elasticity, 0.75f);
}

TEST_F(BrushPropertiesDlgTest, TheDeathParticleMustLieBelowTheParticlesFolder)
{
    struct Case {
        const char* path;
        bool taken;
        const char* field;
    };
    // The folder is found whatever its case, with either kind of slash and behind a longer path,
    // and the field gets what follows it. "ParticlesX" begins with the same letters but is another
    // folder, so it is refused.
    const Case cases[] = {{"Models\\Particles\\fire\\big.psf", true, "fire\\big.psf"},
                          {"models\\PARTICLES\\smoke.psf", true, "smoke.psf"},
                          {"/home/me/game/Models/Particles/dust.psf", true, "dust.psf"},
                          {"Textures\\fire.psf", false, "old"},
                          {"Models\\ParticlesX\\a.psf", false, "old"}};
    for (const Case& k : cases) {
        BrushPropertiesDlg d;
        // Set before OnInitDialog, which fills the edit field from it; a refused file must leave
        // this text standing.
        d.SetDeathParticle("old", 1);
        d.OnInitDialog();
        // Made anew for each case, so an answer that was not used up cannot serve the next one.
        ScriptedDialogHost files;
        files.QueueDialogAnswer(IDOK, [&](DialogModel& m) {
            auto& f = static_cast<FileDialogModel&>(m);
            EXPECT_EQ(f.filter, "Particle system (*.psf)|*.psf||");
            EXPECT_EQ(f.default_extension, ".psf");
            EXPECT_EQ(f.initial_folder, "Models\\Particles");
            EXPECT_TRUE(f.is_open);
            f.path = k.path;
        });
        d.OnDeathpartbrowse();
        EXPECT_EQ(d.field_text[BrushPropertiesDlg::FIELD_DEATHPART], k.field) << k.path;
        // A refused path must not mark the particle as changed either.
        EXPECT_EQ(d.death_part_changed, k.taken ? 1 : 0) << k.path;
    }
}

TEST_F(BrushPropertiesDlgTest, OkGivesEveryBoxNotClearedAndTheLinkAction)
{
    Run([](BrushPropertiesDlg& d) {
        d.OnSelchangeDeathlinkaction(3);
        d.OnChangeField(BrushPropertiesDlg::FIELD_NAME, "crate");
        // Called here because OnOK is what gathers the boxes into brush_properties. Run calls it
        // once more afterwards, so a repeated call has to succeed as well.
        EXPECT_TRUE(d.OnOK());
        // The mask keeps the low 20 bits, leaving out bit 20, which the first brush carries and
        // the dialog does not show.
        EXPECT_EQ(d.brush_properties & 0xFFFFF, uint32_t(BRUSH_PROP_HIDDEN | BRUSH_PROP_DYNAMIC))
            << "mixed boxes give their bits";
    });
    EXPECT_EQ(a->link_action, 3);
    EXPECT_EQ(b->link_action, 3);
    EXPECT_STREQ(a->GetName(), "crate");
    EXPECT_STREQ(b->GetName(), "crate");
    // The gathered bits include Dynamic, which this brush lacks. It does not get it, since the
    // scene writes just the bits marked as changed.
    EXPECT_EQ(a->properties, BRUSH_PROP_HIDDEN | 0x100000u) << "no box touched, no bit changed";
}

}  // namespace

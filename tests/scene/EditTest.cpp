/*
 * Checks scene edits on selected brushes and entities: shear, flip, rotation, the properties
 * dialog, collapse and curve detail. Most tests build a small scene, select items by index, set
 * the controller state the edit reads, such as the pivot or a held key, and then call the
 * operation. Results are compared with values from a separate formula or worked out by hand. Some
 * case tables rebuild the scene for each row, while the orientation table lets each row start from
 * the result of the one before.
 */
#include "SceneTestSetup.h"

#include "foundation/CommonUtility.h"
#include "platform/KeyState.h"
#include "windows/BrushPropertiesDlg.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace {

using ::testing::ElementsAre;

// Joins the vertices surface by surface, so index k names the same vertex before and after an edit
// that keeps the surface order. The comparisons below depend on that.
std::vector<_D3DVECTOR> FlatVertices(const Brush& b)
{
    std::vector<_D3DVECTOR> all;
    for (const auto& s : b.surface_vertices) all.insert(all.end(), s.begin(), s.end());
    return all;
}

void ExpectNear(const _D3DVECTOR& got, const _D3DVECTOR& want, float tolerance = 1e-3f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(SceneTest, ShearMovesTheDraggedEdgeAndKeepsTheOppositeOne)
{
    // A 40 x 20 (x by y) box; in the front view point 0 drags the top edge by d along x: x += d / H * y
    // from the bottom edge, which stays.
    struct Case {
        int view, point;
        // row is the axis whose coordinate sets the amount of the shift, column the axis that is
        // shifted. With s = 5 / 20 and anchor 0, a vertex at y = 20 moves by 5 in x and one at y =
        // 0 stays. With s = -5 / 20 and anchor 20 it is the other way round: y = 0 moves by 5 and
        // y = 20 stays.
        int row, column;  // x[column] += s * (x[row] - anchor)
        float s, anchor;
    };
    const float W = 40, H = 20, D = 10, d = 5;
    // clang-format off
    const Case cases[] = {
        {1, 0, 1, 0,  d / H, 0},    // top edge along x, bottom fixed
        {1, 1, 0, 1,  d / W, 0},    // right edge along y, left fixed
        {1, 2, 1, 0, -d / H, 20},   // bottom edge along x, top fixed
        {1, 3, 0, 1, -d / W, 40},   // left edge along y, right fixed
        {0, 0, 2, 0,  d / D, 0},    // top view: far edge (max z) along x, near one fixed
        {2, 0, 1, 2,  d / H, 0},    // left view: top edge along z, bottom fixed
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " point " << c.point);
        // Emptying the scene first makes the new brush number 0, which Select relies on.
        scene->ClearSelection();
        while (scene->GetBrushCount() > 0) scene->DeleteBrush(0);
        Brush* b = AddBrush({0, 0, 0}, {W, H, D});
        Select({0});
        const std::vector<_D3DVECTOR> before = FlatVertices(*b);
        _D3DVECTOR old_box[8], new_box[8];
        // Both boxes start equal, so they differ in nothing but the shear applied to the corners.
        scene->ComputeSelectionBox(old_box);
        for (int k = 0; k < 8; k++) new_box[k] = old_box[k];
        // Drag the named edge: its corners move by d along the column axis, the anchored edge stays.
        for (int k = 0; k < 8; k++) new_box[k][c.column] += c.s * (old_box[k][c.row] - c.anchor);
        scene->ShearBrush(new_box, old_box, c.view, c.point);
        const std::vector<_D3DVECTOR> after = FlatVertices(*b);
        ASSERT_EQ(after.size(), before.size());
        for (size_t k = 0; k < before.size(); k++) {
            _D3DVECTOR want = before[k];
            want[c.column] += c.s * (before[k][c.row] - c.anchor);
            ExpectNear(after[k], want);
        }
    }
}

// With equal y in every vertex, a shear factor divided by the height would be a division by zero.
// The other calls pass a view outside 0 to 2 or a point outside 0 to 3, which have no axis or edge
// to work on.
TEST_F(SceneTest, ShearOfAFlatSelectionAndFlipsWithoutAnAxisChangeNothing)
{
    Brush* flat = AddBrush({0, 0, 0}, {40, 0, 20}, BRUSH_RECTANGLE, VIEW_TOP);
    Select({0});
    const std::vector<_D3DVECTOR> before = FlatVertices(*flat);
    _D3DVECTOR old_box[8], new_box[8];
    scene->ComputeSelectionBox(old_box);
    for (int k = 0; k < 8; k++) new_box[k] = old_box[k] + _D3DVECTOR(k < 4 ? 5.0f : 0.0f, 0, 0);
    scene->ShearBrush(new_box, old_box, 1, 0);  // front view: no height to shear against
    for (int view : {3, 7, -1}) {
        scene->FlipHorizontally(view);
        scene->FlipVertically(view);
    }
    scene->ShearBrush(new_box, old_box, 3, 0);
    scene->ShearBrush(new_box, old_box, 1, 4);
    const std::vector<_D3DVECTOR> after = FlatVertices(*flat);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); k++) {
        EXPECT_TRUE(std::isfinite(after[k].x));
        // Compared exactly, without a tolerance, because these calls must leave the vertices
        // untouched and not merely close.
        EXPECT_EQ(after[k], before[k]);
    }
}

TEST_F(SceneTest, FlipsMirrorAboutThePivot)
{
    struct Case {
        bool horizontal;
        int view;
        // Index of the one coordinate that is mirrored; the other two must come out unchanged.
        int axis;
    };
    // clang-format off
    const Case cases[] = {
        {true, 0, 0}, {true, 1, 0}, {true, 2, 2},
        {false, 0, 2}, {false, 1, 1}, {false, 2, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << " view " << c.view);
        scene->ClearSelection();
        while (scene->GetBrushCount() > 0) scene->DeleteBrush(0);
        while (scene->GetEntityCount() > 0) scene->DeleteEntity(0);
        Brush* b = AddBrush({10, 20, 30}, {20, 40, 70});
        Entity* e = AddEntity({1, 2, 3});
        Select({0}, {0});
        // The three components differ, so mirroring about the wrong one shows up in the result.
        controller.selection_pivot = {5, 6, 7};
        const std::vector<_D3DVECTOR> before = FlatVertices(*b);
        c.horizontal ? scene->FlipHorizontally(c.view) : scene->FlipVertically(c.view);
        const std::vector<_D3DVECTOR> after = FlatVertices(*b);
        for (size_t k = 0; k < before.size(); k++) {
            _D3DVECTOR want = before[k];
            // A mirrored point lies as far beyond the pivot as it was before it: with the pivot at
            // x = 5, the brush's x = 20 becomes -10 and the entity's x = 1 becomes 9.
            want[c.axis] = 2 * controller.selection_pivot[c.axis] - want[c.axis];
            ExpectNear(after[k], want);
        }
        _D3DVECTOR want = {1, 2, 3};
        want[c.axis] = 2 * controller.selection_pivot[c.axis] - want[c.axis];
        ExpectNear(e->GetPosition(), want);
    }
}

TEST_F(SceneTest, RotationTurnsEntitiesAboutThePivotLikeGlm)
{
    // The rotation axis for each view, in view order: y for the top view, minus z for the front
    // view and x for the left view.
    const glm::vec3 axes[3] = {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}};
    for (uint32_t view = 0; view < 3; view++) {
        SCOPED_TRACE(view);
        while (scene->GetEntityCount() > 0) scene->DeleteEntity(0);
        AddEntity({30, -20, 10});
        AddEntity({-5, 7, 11});
        Select({}, {0, 1});
        // A pivot away from the origin makes the result wrong if either translation around the
        // rotation is left out.
        controller.selection_pivot = {3, 4, 5};
        const float angle = 0.7f;
        scene->RotateBrush(angle, view);
        // Row vectors times the Direct3D rotation turn the opposite way of glm's column-vector rotation.
        const glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(3, 4, 5)) *
                            glm::rotate(glm::mat4(1), -angle, axes[view]) *
                            glm::translate(glm::mat4(1), -glm::vec3(3, 4, 5));
        const glm::vec4 want0 = m * glm::vec4(30, -20, 10, 1);
        const glm::vec4 want1 = m * glm::vec4(-5, 7, 11, 1);
        ExpectNear(scene->GetEntity(0)->GetPosition(), {want0.x, want0.y, want0.z});
        ExpectNear(scene->GetEntity(1)->GetPosition(), {want1.x, want1.y, want1.z});
    }
}

TEST_F(SceneTest, TurningOneEntityTurnsItsOrientationByRoundedDegrees)
{
    // Both entities sit on the pivot used below, so the turns concern their parameters and not
    // their positions.
    Entity* light = AddEntity({0, 0, 0});
    EntityParameter orientation;
    orientation.name = CopyString("orientation");
    orientation.type = EPT_FLOAT;
    orientation.p_float = 10.0f;
    light->AddParameter(orientation, nullptr);
    Entity* lamp = AddEntity({0, 0, 0});
    EntityParameter range;
    range.name = CopyString("range");
    range.type = EPT_FLOAT;
    range.p_float = 100.0f;
    lamp->AddParameter(range, nullptr);
    controller.selection_pivot = {0, 0, 0};
    struct Case {
        int entity;
        float degrees;
        // Expected value after this row, counted on from the row before for the same entity.
        // Entity 0 goes 10 + 1 = 11, then -1.6 rounds to -2 and gives 9, then 9 + 45 = 54. Entity
        // 1 goes 100 + 32 = 132 and back to 100: the sign of the angle picks the direction and its
        // size does not matter.
        float want;
    };
    // clang-format off
    const Case cases[] = {
        {0,  0.99f, 11.0f},   // truncation made this 0
        {0, -1.6f,   9.0f},
        {0, 45.0f,  54.0f},
        {1,  0.5f,  132.0f},  // no orientation: the range grows by 32
        {1, -3.0f,  100.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Select({}, {c.entity});
        scene->RotateBrush(c.degrees * 3.1415927f / 180.0f, VIEW_TOP);
        EXPECT_FLOAT_EQ(scene->GetEntity(c.entity)->GetParameter(0)->p_float, c.want);
    }

    // An entity with both: without shift the orientation turns, with a shift key held the range; with shift
    // an entity without a range still turns its orientation.
    Entity* spot = AddEntity({0, 0, 0});
    // The order of the names fixes the parameter indices read below: 0 is the orientation, 1 the
    // range.
    for (const char* name : {"orientation", "range"}) {
        EntityParameter p;
        p.name = CopyString(name);
        p.type = EPT_FLOAT;
        p.p_float = name[0] == 'o' ? 10.0f : 100.0f;
        spot->AddParameter(p, nullptr);
    }
    Select({}, {2});
    scene->RotateBrush(5.0f * 3.1415927f / 180.0f, VIEW_TOP);
    EXPECT_FLOAT_EQ(spot->GetParameter(0)->p_float, 15.0f);
    EXPECT_FLOAT_EQ(spot->GetParameter(1)->p_float, 100.0f);
    bh::SetKeyDown(VK_SHIFT, true);
    scene->RotateBrush(5.0f * 3.1415927f / 180.0f, VIEW_TOP);
    EXPECT_FLOAT_EQ(spot->GetParameter(0)->p_float, 15.0f);
    EXPECT_FLOAT_EQ(spot->GetParameter(1)->p_float, 132.0f);
    // Entity 0 has an orientation and no range, so even with shift held it goes from 54 to 49.
    Select({}, {0});
    scene->RotateBrush(-5.0f * 3.1415927f / 180.0f, VIEW_TOP);
    // Released before the last check so that the held key cannot affect later tests.
    bh::ReleaseAllKeys();
    EXPECT_FLOAT_EQ(scene->GetEntity(0)->GetParameter(0)->p_float, 49.0f);
}

TEST_F(SceneTest, BrushPropertiesShowMixedValuesAndApplyOnlyChangedFields)
{
    Brush* a = AddBox(0);
    Brush* b = AddBox(32);
    a->SetName("door");
    b->SetName("Gate");
    a->properties = BRUSH_PROP_LADDER | BRUSH_PROP_DYNAMIC;
    b->properties = BRUSH_PROP_DYNAMIC;
    a->mass = 12.7f;
    b->mass = 12.7f;
    Select({0, 1});
    BrushPropertiesDlg shown;
    // The callback runs on the dialog's model while BrushProperties is being handled. It copies
    // the model before editing it, so shown keeps the values the scene filled in and not the
    // answers given here.
    dialogs.QueueDialogAnswer(IDOK, [&shown](DialogModel& model) {
        auto& dlg = static_cast<BrushPropertiesDlg&>(model);
        shown = dlg;
        dlg.mass_changed = 1;
        dlg.brush_mass = 70000.0f;  // the dialog refuses this; the scene holds it anyway
        dlg.energy_changed = 1;
        dlg.brush_energy = 70000;
        // props_changed is a mask of the bits to write and brush_properties holds their new
        // values. Bits outside the mask stay as each brush had them, which is why the mixed ladder
        // bit survives.
        dlg.props_changed = BRUSH_PROP_PLAYER_CLIP;
        dlg.brush_properties = BRUSH_PROP_PLAYER_CLIP;
    });
    scene->BrushProperties();
    // With differing names the dialog still shows the first brush's, marked as not equal. As the
    // name is not marked changed, each brush keeps its own.
    EXPECT_EQ(shown.name_equal, 0);
    EXPECT_EQ(shown.brush_name, "door");
    EXPECT_EQ(shown.mass_equal, 1);
    // The dialog gets whole numbers: 12.7 is cut to 12, not rounded to 13.
    EXPECT_EQ(shown.brush_mass, 12.0f);
    // Each entry is 1 when both brushes have the property, 0 when neither has it and 2 when they
    // differ.
    EXPECT_EQ(shown.property_bits[0], 1);  // dynamic on both
    EXPECT_EQ(shown.property_bits[2], 2);  // ladder mixed
    EXPECT_EQ(shown.property_bits[1], 0);
    EXPECT_STREQ(a->GetName(), "door");
    EXPECT_STREQ(b->GetName(), "Gate");
    // 70000 is limited to 65535, the largest unsigned 16-bit value, for mass and energy alike.
    EXPECT_EQ(a->mass, 65535.0f);
    EXPECT_EQ(b->energy, 65535);
    EXPECT_EQ(a->properties, BRUSH_PROP_LADDER | BRUSH_PROP_DYNAMIC | BRUSH_PROP_PLAYER_CLIP);
    EXPECT_EQ(b->properties, BRUSH_PROP_DYNAMIC | BRUSH_PROP_PLAYER_CLIP);
    // Ladder is tested after clip: a brush with both shows the ladder colour.
    EXPECT_EQ(a->color_vector.r, 0.5f);
    EXPECT_EQ(b->color_vector.b, 1.0f);
    EXPECT_EQ(controller.project_file_need_save, 1);

    // Cleared so that the check after the cancelled dialog can tell whether the flag was set
    // again.
    controller.project_file_need_save = 0;
    scene->BrushProperties();  // cancelled: nothing changes
    EXPECT_EQ(a->mass, 65535.0f);
    EXPECT_EQ(controller.project_file_need_save, 0);
    EXPECT_TRUE(dialogs.asked.back().is_dialog);
}

TEST_F(SceneTest, CollapseMergesTexturedSurfacesEvenWithASurfaceSelected)
{
    Brush* box = AddBox(0);
    // The material index marks all six surfaces of this box as textured, and these six are what
    // the merged brush ends up with.
    for (TEX_INFO& t : box->surface_texture) t.index = 1;
    AddBrush({100, 0, 0}, {116, 16, 16}, BRUSH_PORTAL);
    Brush* plain = AddBox(200);  // no material: contributes nothing
    (void)plain;
    Select({0, 1, 2});
    scene->selected_surface_brush = 0;
    box->selected_surface = 1;
    scene->Collapse();
    ASSERT_EQ(scene->GetBrushCount(), 1);
    Brush* merged = scene->GetBrush(0);
    EXPECT_EQ(merged->surface_count, 6);
    EXPECT_EQ(merged->type, BRUSH_BOX);
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(0));
    EXPECT_TRUE(merged->is_selected);
    EXPECT_EQ(scene->selected_surface_brush, -1);
    // Corner 7 is the minimum and corner 1 the maximum. The box spans only the textured brush; the
    // ones at x = 100 and x = 200 were removed without stretching it.
    EXPECT_EQ(merged->bbox[7], _D3DVECTOR(0, 0, 0));
    EXPECT_EQ(merged->bbox[1], _D3DVECTOR(16, 16, 16));

    // Nothing textured: nothing happens.
    AddBox(300);
    // The merged brush is number 0, so the new untextured box is number 1.
    Select({1});
    scene->Collapse();
    EXPECT_EQ(scene->GetBrushCount(), 2);
}

TEST_F(SceneTest, CurveDetailStopsAtItsLimits)
{
    // Argument 1 lowers the number and 0 raises it, within 0 to 3. The last call, from 3 to 2,
    // shows that a value at its limit can still move back.
    scene->curve_detail = 0;
    scene->ChangeCurveDetail(1);
    EXPECT_EQ(scene->GetCurveDetail(), 0);
    scene->curve_detail = 3;
    scene->ChangeCurveDetail(0);
    EXPECT_EQ(scene->GetCurveDetail(), 3);
    scene->ChangeCurveDetail(1);
    EXPECT_EQ(scene->GetCurveDetail(), 2);
}

}  // namespace

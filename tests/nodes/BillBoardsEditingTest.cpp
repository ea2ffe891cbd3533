// Editing a cloud of billboards without the GUI: adding one ahead of the
// eye in the node's turned frame, stepping and wrapping the selection,
// deleting, giving the selected one's size and power to all, picking the
// nearest under the pointer, and the manipulator moving either the
// selected billboard or the node; and the emitters' manipulator.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Manipulator.h"
#include "engine/MathHelpers.h"
#include "fixtures/SceneNodeFixture.h"
#include "nodes/particles/TNode_ParticaleBoxEmmiter.h"
#include "nodes/sky/TNode_BillBoards.h"

namespace {
class BillBoardsEditing : public SceneNodeTest {
protected:
    TNode_BillBoards* bb = nullptr;
    Manipulator man;
    void SetUp() override {
        SceneNodeTest::SetUp();
        bb = Add<TNode_BillBoards>("BillBoards", "Stars");
        bb->SetManipulator(&man);
    }
    void ExpectNear(const Vec3& a, const Vec3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-4);
        EXPECT_NEAR(a.y, b.y, 1e-4);
        EXPECT_NEAR(a.z, b.z, 1e-4);
    }
};
}  // namespace

TEST_F(BillBoardsEditing, AddedSevenUnitsAheadInTheNodesTurnedFrame) {
    bb->SetPosition(1, 2, 3);
    bb->Rotate(0, 90, 0);
    // Yaw 90, pitch 0: ahead is +z.
    ASSERT_EQ(bb->AddBillboardAhead({1, 2, 0}, 90, 0), 0);
    const TNode_BillBoards::Billboard& b = bb->billboards[0];
    ExpectNear(bb->WorldPosition(b), {1, 2, 7});
    EXPECT_EQ(b.size, 1.0f);
    EXPECT_EQ(b.power, 1.0f);
    EXPECT_EQ(bb->selectedBillboard, 0);
    // The manipulator follows the new billboard, unturned.
    ExpectNear(man.position, {1, 2, 7});
    EXPECT_EQ(man.orientation.m[0][2], 0.0f);
    // Looking down 90 degrees from the origin: straight below.
    bb->AddBillboardAhead({1, 2, 3}, 0, -90);
    ExpectNear(bb->WorldPosition(bb->billboards[1]), {1, -5, 3});
}

TEST_F(BillBoardsEditing, PreviousAndNextWrapAndDeleteClearsTheSelection) {
    bb->SelectNext();
    EXPECT_EQ(bb->selectedBillboard, -1) << "an empty list has nothing to select";
    for (int i = 0; i < 3; ++i) bb->AddBillboardAhead({float(i), 0, 0}, 0, 0);
    struct Step {
        int from;
        bool next;
        int to;
    } steps[] = {{-1, true, 0}, {-1, false, 2}, {2, true, 0}, {0, false, 2}, {1, true, 2}, {1, false, 0}};
    for (const Step& s : steps) {
        bb->selectedBillboard = s.from;
        s.next ? bb->SelectNext() : bb->SelectPrevious();
        EXPECT_EQ(bb->selectedBillboard, s.to) << s.from << (s.next ? " next" : " previous");
    }
    bb->selectedBillboard = 1;
    EXPECT_TRUE(bb->DeleteSelected());
    ASSERT_EQ(bb->billboards.size(), 2u);
    EXPECT_NEAR(bb->billboards[1].x, 9.0f, 1e-4) << "the later one moved up";
    EXPECT_EQ(bb->selectedBillboard, -1);
    EXPECT_FALSE(bb->DeleteSelected());
    EXPECT_EQ(bb->billboards.size(), 2u);
}

TEST_F(BillBoardsEditing, ApplyGivesTheSelectedSizeAndPowerToAllAndNothingWithoutASelection) {
    for (int i = 0; i < 3; ++i) bb->AddBillboardAhead({0, float(i), 0}, 0, 0);
    bb->billboards[1].size = 4, bb->billboards[1].power = 0.25f;
    bb->selectedBillboard = -1;
    EXPECT_FALSE(bb->ApplySelectedToOthers());
    EXPECT_EQ(bb->billboards[0].size, 1.0f);
    bb->selectedBillboard = 1;
    EXPECT_TRUE(bb->ApplySelectedToOthers());
    for (const auto& b : bb->billboards) {
        EXPECT_EQ(b.size, 4.0f);
        EXPECT_EQ(b.power, 0.25f);
    }
}

TEST_F(BillBoardsEditing, PickingTakesTheNearestUnderThePointerAndNothingBehindTheEye) {
    // The eye at the origin looking along +x, as the editor's camera does.
    const Matrix view = MatrixLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const Matrix proj = MatrixPerspectiveFovLH(0.7f, 4.0f / 3, 0.05f, 300);
    const Matrix vp = view * proj;
    bb->billboards = {{20, 0, 0, 1, 1}, {10, 0, 0, 1, 1}, {-10, 0, 0, 1, 1}, {10, 0, 3, 1, 1}};
    EXPECT_EQ(bb->PickBillboard(vp, 0.5f, 0.5f), 1) << "the nearer of the two in the middle";
    EXPECT_EQ(bb->PickBillboard(vp, 0.95f, 0.05f), -1);
    // +z lies to the left of a camera looking along +x.
    const Vec4 c = Vec4Transform({10, 0, 3, 1}, vp);
    EXPECT_EQ(bb->PickBillboard(vp, (c.x / c.w + 1) / 2, 0.5f), 3);
    bb->billboards.resize(1);
    bb->billboards[0] = {-10, 0, 0, 1, 1};
    EXPECT_EQ(bb->PickBillboard(vp, 0.5f, 0.5f), -1) << "behind the eye";
}

TEST_F(BillBoardsEditing, TheManipulatorMovesTheSelectedBillboardOrElseTheNode) {
    bb->SetPosition(5, 0, 0);
    bb->Rotate(0, 90, 0);
    bb->AddBillboardAhead({0, 0, 0}, 0, 0);  // world (7, 0, 0)
    man.position = {7, 1, 2};
    bb->ApplyManipulator();
    ExpectNear(bb->WorldPosition(bb->billboards[0]), {7, 1, 2});
    ExpectNear(bb->position, {5, 0, 0});
    bb->selectedBillboard = -1;
    bb->SyncManipulator();
    ExpectNear(man.position, {5, 0, 0});
    EXPECT_TRUE(man.visible);
    man.position = {6, 0, 0};
    bb->ApplyManipulator();
    ExpectNear(bb->position, {6, 0, 0});
    // The billboard moves with its node.
    ExpectNear(bb->WorldPosition(bb->billboards[0]), {8, 1, 2});
    // A node a modifier drives does not move; its billboards still do.
    bb->movable = false;
    man.position = {0, 0, 0};
    bb->ApplyManipulator();
    ExpectNear(bb->position, {6, 0, 0});
    bb->SyncManipulator();
    EXPECT_FALSE(man.visible);
    bb->selectedBillboard = 0;
    bb->SyncManipulator();
    EXPECT_TRUE(man.visible);
}

TEST_F(BillBoardsEditing, ABoxEmitterTakesPositionTurnAndBoxSizeFromTheManipulator) {
    auto* e = Add<TNode_ParticaleBoxEmmiter>("ParticaleBoxEmmiter", "Mist");
    Manipulator m;
    e->SetManipulator(&m);
    m.position = {1, 2, 3};
    m.orientation = MatrixRotationY(0.5f);
    m.scale = {2, 3, 4};
    e->ApplyManipulator();
    ExpectNear(e->position, {1, 2, 3});
    ExpectNear(e->scale, {2, 3, 4});
    EXPECT_NEAR(e->rotation.m[0][2], m.orientation.m[0][2], 1e-6);
    EXPECT_EQ(e->dirty, 2);
    Manipulator back;
    e->SetManipulator(&back);
    e->SyncManipulator();
    ExpectNear(back.position, {1, 2, 3});
    ExpectNear(back.scale, {2, 3, 4});
    // The cone spans the latitudes from straight down: 180 - max to 180 - min.
    e->sim.spawn.SpawnMinConus = 10, e->sim.spawn.SpawnMaxConus = 60;
    const TParticleEmitter::Cone cone = e->ConeShape();
    EXPECT_EQ(cone.fromLatitude, 120.0f);
    EXPECT_EQ(cone.toLatitude, 170.0f);
    EXPECT_NEAR(cone.transform.m[1][1], TParticleEmitter::kConeRadius, 1e-5);
}

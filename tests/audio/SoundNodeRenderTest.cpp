/*
 * Draws sound nodes on an 800 by 600 hidden window and judges the result by reading pixels back.
 * The fixture sets up the device for each test in a temporary working folder; the tests then
 * create nodes, draw them and count or probe colours. The device, the scene flag and the mesh
 * cache are globals, so TearDown puts them back. The view fixes the scale used in the checks: 300
 * pixels of half height, divided by tan(22.5 degrees) and by 100 units, is about 7.24 pixels a
 * unit at the origin.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/TNode_Sound.h"
#include "common/TestUtil.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/TMeshManager.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/BuiltinTypes.h"
#include "platform/MessageBox.h"
#include "platform/PlatformWindow.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// g_Device on a hidden window, looking at the origin from 100 units away.
class SoundNodeRender : public ::testing::Test {
protected:
    // Members are built in this order, so dir exists before cwd moves into it; relative paths such
    // as Data/Editor/Meshes then land in the temporary folder.
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<PlatformWindow> window;
    MessageBoxHandler previousBox;

    void SetUp() override {
        RegisterBuiltinTypes();
        previousBox = SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});  // no icon mesh here
        PinSoftwareGlDriver();
        window = PlatformWindow::Create("Velmor", 0, 0, 800, 600, PlatformWindow::kCaption, nullptr);
        ASSERT_TRUE(window);
        ASSERT_EQ(g_Device.CreateDirect3D(), D3D_OK);
        g_Device.LoadVideoSettings();
        g_Device.Windowed = 1;
        ASSERT_EQ(g_Device.CreateDevice(window.get()), 0);
        g_Device.SetView(MatrixLookAtLH({0, 0, -100}, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(3.14159265f / 4, 800.0f / 600.0f, 1.0f, 1000.0f));
    }
    void TearDown() override {
        g_Scene.showAllIcons = false;
        g_Meshes.Clear();  // the icon written here belongs to this test's folder
        g_Device.SetView(Matrix());
        // The device was created on this window, so it is released before the window is destroyed.
        g_Device.Release();
        window.reset();
        SetMessageBoxHandler(previousBox);
    }
    // Pixels of the frame that are mostly green, and mostly yellow.
    void Count(int& green, int& yellow) {
        std::vector<uint32_t> px;
        uint32_t w, h;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        green = yellow = 0;
        for (uint32_t c : px) {
            int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            // Colours are 0xAARRGGBB. The low blue limit keeps white out: 0xFFFFFF00 counts as
            // yellow, 0xFF00FF00 as green and 0xFFFFFFFF as neither.
            if (g > 150 && b < 80) (r > 150 ? yellow : green) += 1;
        }
    }
    // A white unit cube as the editor's speaker icon.
    void WriteSpeakerIcon() {
        TMeshData mesh;
        TMeshObject o;
        for (int i = 0; i < 8; ++i) {
            TSourceVertex v;
            // Bits 0, 1 and 2 of i give x, y and z, so i = 5 is the corner (1, 0, 1).
            v.position = {i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f, i & 4 ? 1.0f : 0.0f};
            v.normals = {{0, 1, 0}};
            o.sourceVertices.push_back(v);
        }
        TFaceGroup g;
        // Two triangles for each face index the eight corners. A corner has just one normal, so
        // all 36 normal indices are 0.
        g.positionIndices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                             2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        g.triangleCount = 12;
        g.normalIndices.assign(g.positionIndices.size(), 0);
        o.groups.push_back(g);
        mesh.objects.push_back(o);
        std::filesystem::create_directories("Data/Editor/Meshes");
        const std::vector<uint8_t> bytes = WriteEmd(mesh);
        WriteWholeFile("Data/Editor/Meshes/speaker.EMD", std::string(bytes.begin(), bytes.end()));
    }
    void Draw(TNode* node) {
        g_Device.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        node->Render();
    }
};
}  // namespace

TEST_F(SoundNodeRender, SelectedSoundShowsItsTwoRanges) {
    TNode* node = CreateNode("Sound");
    auto* s = static_cast<TNode_Sound*>(node);
    s->distance = 30;
    s->distToFall = 10;
    int green = 0, yellow = 0;

    Draw(node);  // neither selected nor icons shown: nothing
    Count(green, yellow);
    EXPECT_EQ(green + yellow, 0);

    g_Scene.showAllIcons = true;  // icons only: no ranges
    Draw(node);
    Count(green, yellow);
    EXPECT_EQ(green + yellow, 0);

    node->SetSelected(true);
    Draw(node);
    Count(green, yellow);
    EXPECT_GT(green, 100);
    EXPECT_GT(yellow, 3 * green / 2);  // the outer circles are three times as long

    // The fall-off circle sits inside the distance circle.
    std::vector<uint32_t> px;
    uint32_t w, h;
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    auto isGreen = [&](uint32_t x, uint32_t y) {
        uint32_t c = px[size_t(y) * w + x];
        return ((c >> 8) & 0xFF) > 150 && ((c >> 16) & 0xFF) < 150;
    };
    int innerGreen = 0, outerGreen = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            if (!isGreen(x, y)) continue;
            // At about 7.24 pixels a unit, radius 10 reaches 72 pixels from the centre and radius
            // 30 reaches 217, so a limit of 150 lies between the two circles.
            bool nearCentre = std::abs(int(x) - 400) < 150 && std::abs(int(y) - 300) < 150;
            (nearCentre ? innerGreen : outerGreen)++;
        }
    EXPECT_GT(innerGreen, 0);
    EXPECT_EQ(outerGreen, 0);
    DestroyNode(node);
}

TEST_F(SoundNodeRender, EverySoundShowsTheSharedSpeakerIconAtItself) {
    // The icon has to be on disk before the nodes are created, because creating a Sound node asks
    // the mesh cache for it.
    WriteSpeakerIcon();
    // Without culling, the cube's faces are drawn whichever way their triangles wind.
    g_Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    TNode* left = CreateNode("Sound");
    TNode* right = CreateNode("Sound");
    left->position = {-20, 0, 0};
    right->position = {20, 0, 0};
    // Each icon at its own node: 20 units at 100 away is 145 pixels off the centre.
    auto whiteAt = [&](int x, int y) {
        std::vector<uint32_t> px;
        uint32_t w, h;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        // The mask drops alpha, so only the colour has to be pure white.
        return (px[size_t(y) * w + size_t(x)] & 0xFFFFFF) == 0xFFFFFF;
    };
    g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    left->Update(0);
    right->Update(0);
    left->Render();  // icons hidden
    EXPECT_FALSE(whiteAt(400 - 145, 300));
    g_Scene.showAllIcons = true;
    left->Render();
    right->Render();
    EXPECT_TRUE(whiteAt(400 - 145, 300));
    EXPECT_TRUE(whiteAt(400 + 145, 300));
    // An icon drawn at the origin instead of at its node would show up here.
    EXPECT_FALSE(whiteAt(400, 300));
    DestroyNode(left);
    DestroyNode(right);
}

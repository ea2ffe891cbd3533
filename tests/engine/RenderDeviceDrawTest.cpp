/*
 * Drives a real render device on a window and checks back buffer sizes, the safe-mode fallback,
 * gamma, recovery from device loss, occlusion queries and debug shapes. SetUp makes the Direct3D
 * object, and a test changes settings before Start or CreateDevice, because they take effect when
 * the device is created. After Release, CreateDirect3D must run again before another CreateDevice.
 * Results are read from two places: the render target in back-buffer pixels, and the kept
 * presented image in window pixels. TearDown fails a test that raised GL errors on the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/TLogFile.h"
#include "common/TestUtil.h"
#include "engine/render/TRenderDevice.h"
#include "platform/GfxGL.h"
#include "platform/PlatformWindow.h"

namespace {
// Takes the green byte alone, which stands for the brightness only when the three channels are
// equal: 0xFF373737 gives 55.
int Grey(uint32_t c) { return int((c >> 8) & 0xFF); }

// A fresh device object on a hidden window, windowed 800 x 600.
class LiveDevice : public ::testing::Test {
protected:
    // cwd is initialised from dir, so dir has to be declared before it.
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<PlatformWindow> window;
    TRenderDevice dev;
    // The error counter is not reset between tests, so each one compares with the value it started
    // from.
    int errorsBefore = 0;

    void SetUp() override {
        PinSoftwareGlDriver();
        window = PlatformWindow::Create("Velmor", 0, 0, 800, 600, PlatformWindow::kCaption, nullptr);
        ASSERT_TRUE(window);
        ASSERT_EQ(dev.CreateDirect3D(), D3D_OK);
        dev.LoadVideoSettings();
        // Set after the settings are loaded, so that a loaded value cannot turn the test to full
        // screen.
        dev.Windowed = 1;
        errorsBefore = GfxGlErrorCount();
    }
    // Errors are compared before the device is released, and the device goes before the window it
    // was created on.
    void TearDown() override {
        EXPECT_EQ(GfxGlErrorCount(), errorsBefore);
        dev.Release();
        window.reset();
    }
    // Copies the whole render target on each call and indexes it by row. x and y are back-buffer
    // pixels and must lie inside it, as there is no range check.
    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> px;
        uint32_t w, h;
        dev.GetDevice()->ReadRenderTarget(px, w, h);
        return px[size_t(y) * w + size_t(x)];
    }
    // Turns off lighting and the depth test so that lines keep their given colour and are not
    // hidden. Settings such as Windowed or Brightness must be made before this call.
    void Start() {
        ASSERT_EQ(dev.CreateDevice(window.get()), 0);
        dev.SetRenderState(D3DRS_LIGHTING, 0);
        dev.SetRenderState(D3DRS_ZENABLE, 0);
    }
};
}  // namespace

TEST_F(LiveDevice, WindowedDeviceTakesTheClientSize) {
    Start();
    EXPECT_EQ(dev.GetBackBufferWidth(), 800u);
    EXPECT_EQ(dev.GetBackBufferHeight(), 600u);
    EXPECT_EQ(dev.GetPresentParams().AutoDepthStencilFormat, D3DFMT_D24S8);
    GfxViewport vp = dev.GetViewport();
    EXPECT_EQ(vp.Width, 800u);
    EXPECT_TRUE(dev.SupportsVertexShader(2, 0));
    EXPECT_TRUE(dev.SupportsPixelShader(2, 0));
    EXPECT_FALSE(dev.SupportsPixelShader(4, 0));
    EXPECT_GE(dev.GetMaxTextureWidth(), 1024u);
    // DXT5 is expected to be offered exactly when the platform does not have to decode the blocks
    // in software.
    EXPECT_EQ(dev.CheckTextureFormat(D3DFMT_X8R8G8B8, D3DFMT_DXT5), !dev.GetD3D()->BlocksDecodedInSoftware());
    EXPECT_TRUE(dev.CheckTextureFormat(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8));
}

// A render scale draws into a smaller back buffer; the present step fills
// the window with it all the same.
TEST_F(LiveDevice, RenderScaleShrinksTheBackBufferNotThePicture) {
    // The scale has a floor of 0.25: 0.1 would give 80 x 60 but yields 200 x 150, the same as
    // 0.25. At 0.7 the size is 560 x 420.
    const struct {
        float scale;
        uint32_t width, height;
    } cases[] = {{1.0f, 800, 600}, {0.5f, 400, 300}, {0.25f, 200, 150}, {0.1f, 200, 150}, {0.7f, 560, 420}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        dev.BackBufferScale = c.scale;
        ASSERT_EQ(dev.CreateDevice(window.get()), 0);
        EXPECT_EQ(dev.GetBackBufferWidth(), c.width);
        EXPECT_EQ(dev.GetBackBufferHeight(), c.height);
        GfxDevice* gfx = dev.GetDevice();
        // Must be on before Present, or there is no kept image to look at.
        gfx->KeepPresentedImage(true);
        // Left half red, right half blue, in back-buffer pixels.
        dev.Clear(D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        // Clear fills only the viewport, so after the full blue clear this one turns just the left
        // half red.
        dev.SetViewport(0, 0, c.width / 2, c.height);
        dev.Clear(D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        dev.Present();
        uint32_t w = 0, h = 0;
        gfx->PresentedSize(w, h);
        ASSERT_EQ(w, 800u);
        ASSERT_EQ(h, 600u);
        const std::vector<uint32_t>& shown = gfx->PresentedImage();
        // Indices are row * 800 + column in window pixels. Columns 390 and 410 lie 10 to either
        // side of the middle, enough to stay clear of the edge even at scale 0.25, where one
        // back-buffer pixel covers four window pixels. Rows 10 and 590 show that the picture
        // reaches the top and bottom.
        EXPECT_EQ(shown[300 * 800 + 100], 0xFFFF0000u);
        EXPECT_EQ(shown[300 * 800 + 700], 0xFF0000FFu);
        EXPECT_EQ(shown[10 * 800 + 390], 0xFFFF0000u);
        EXPECT_EQ(shown[590 * 800 + 410], 0xFF0000FFu);
        // The scale is applied at creation, so each round starts from a new Direct3D object. The
        // last round leaves one behind for TearDown to release.
        dev.Release();
        ASSERT_EQ(dev.CreateDirect3D(), D3D_OK);
        dev.Windowed = 1;
    }
}

TEST_F(LiveDevice, FullScreenUsesTheSettings) {
    dev.Windowed = 0;
    // The third argument is the colour depth: 16 bits selects the R5G6B5 back buffer checked
    // below.
    dev.SetVideoMode(640, 480, 16, 0);
    Start();
    EXPECT_EQ(dev.GetBackBufferWidth(), 640u);
    EXPECT_EQ(dev.GetPresentParams().BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_FALSE(dev.GetPresentParams().Windowed);
}

TEST_F(LiveDevice, FailedCreationFallsBackToSafeMode) {
    g_Log.OpenLog(dir.File("Log.txt").c_str());
    // Only the first attempt fails, so CreateDevice still returns 0, as Start requires, but with
    // the safe mode of 640 x 480 in 16 bits and a 16-bit depth buffer.
    dev.GetD3D()->FailNextDeviceCreations(1);
    Start();
    EXPECT_EQ(dev.GetBackBufferWidth(), 640u);
    EXPECT_EQ(dev.GetBackBufferHeight(), 480u);
    EXPECT_EQ(dev.GetPresentParams().BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(dev.GetPresentParams().AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(dev.Width, 800);  // the settings stay as they were
    dev.Release();
    ASSERT_EQ(dev.CreateDirect3D(), D3D_OK);
    // Now the normal and the safe-mode attempts both fail: the result is 2 and no device exists,
    // so TearDown's Release has to cope with that.
    dev.GetD3D()->FailNextDeviceCreations(2);
    EXPECT_EQ(dev.CreateDevice(window.get()), 2);
    EXPECT_EQ(dev.GetDevice(), nullptr);
    // The log is closed before it is read back, so that everything written is in the file.
    g_Log.CloseLog();
    std::string log = ReadWholeFile(dir.File("Log.txt"));
    // The hex escape ends before "r", which is not a hex digit. This text belongs to the first
    // creation, where safe mode worked; the next one belongs to the creation that failed twice.
    EXPECT_NE(log.find("Cant create HAL D3D_Device, try use safe mode.\n\xD1reate D3D complete"), std::string::npos);
    EXPECT_NE(log.find("Cant create HAL D3D_Device, try use safe mode.\nCant create any HAL D3D_Device!\n"),
              std::string::npos);
}

TEST_F(LiveDevice, BrightnessReachesThePresentedImage) {
    dev.Brightness = 0;
    Start();
    GfxGammaRamp ramp;
    dev.GetDevice()->GetGammaRamp(ramp);
    // At brightness 0 entry i of the ramp is 56 * i, so entry 255 is 14280. White then shows as
    // 14280 >> 8 = 55 in the presented image.
    EXPECT_EQ(ramp.red[255], 14280);
    EXPECT_EQ(ramp.blue[128], 56 * 128);
    dev.GetDevice()->KeepPresentedImage(true);
    dev.Clear(D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    ASSERT_EQ(dev.Present(), D3D_OK);
    EXPECT_TRUE(dev.IsPresentPending());
    EXPECT_EQ(Grey(dev.GetDevice()->PresentedImage()[0]), 55);
    dev.Brightness = 200;
    dev.ApplyBrightness();
    // Nothing is drawn in between: the pending present shows the same white frame again, now
    // through the brighter ramp, and clears the pending flag.
    dev.PresentIfPending();
    EXPECT_FALSE(dev.IsPresentPending());
    EXPECT_EQ(Grey(dev.GetDevice()->PresentedImage()[0]), 255);  // 65355 >> 8
    dev.Release();  // leaves the identity ramp behind
}

TEST_F(LiveDevice, LossResetAndQueries) {
    Start();
    int q = dev.CreateOcclusionQuery();
    EXPECT_EQ(q, 0);
    dev.BeginQuery(-1);  // ignored
    EXPECT_EQ(dev.GetQueryResult(-1), 0u);
    dev.GetDevice()->SimulateDeviceLoss();
    // The simulated loss moves on by being asked: the first answer is lost, the next says that a
    // reset is possible.
    EXPECT_EQ(dev.TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev.TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Set while the device is lost, so the value must be remembered by the wrapper and applied
    // again by ResetDevice.
    dev.SetView(MatrixTranslation(0, 0, 3));
    ASSERT_EQ(dev.ResetDevice(window.get()), 0);
    // Queries do not come back with the reset itself; this call fills the old positions again, so
    // q stays a valid index.
    dev.RecreateQueries();
    EXPECT_EQ(dev.TestCooperativeLevel(), D3D_OK);
    Matrix v;
    dev.GetDevice()->GetTransform(D3DTS_VIEW, &v);
    EXPECT_EQ(v.m[3][2], 3.0f);  // the kept matrices are in force again
    // The query at the same position counts a screen line's pixels.
    dev.SetRenderState(D3DRS_LIGHTING, 0);
    // A Direct3D reset returns render states to their defaults, so the states from Start are set
    // again before drawing.
    dev.SetRenderState(D3DRS_ZENABLE, 0);
    dev.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev.BeginQuery(q);
    // Coordinates are fractions of the screen: from x = 0 to 0.5 * 800 = 400 at y = 0.5 * 600 =
    // 300. That makes about 400 pixels, with a tolerance of 2 for how the line's ends are
    // rasterised.
    dev.DrawScreenLine(0.0f, 0.5f, 0.5f, 0.5f, 0xFFFF0000);
    dev.EndQuery(q);
    EXPECT_NEAR(double(dev.GetQueryResult(q)), 400.0, 2.0);
    // The line lies on the boundary between two pixel rows; either may take it.
    EXPECT_EQ(((Pixel(100, 300) | Pixel(100, 299)) >> 16) & 0xFF, 0xFFu);
    EXPECT_EQ(Pixel(600, 300) & 0xFFFFFF, 0u);
}

TEST_F(LiveDevice, AQueryResultIsTakenOnlyWhenReadyAndTheWaitingReadStillCounts) {
    Start();
    const int q = dev.CreateOcclusionQuery(), spare = dev.CreateOcclusionQuery();
    // 77 is an arbitrary marker: it must survive each refused read, which proves that the output
    // is written only on success.
    uint32_t count = 77;
    // Unknown and never-issued positions have nothing to read.
    for (int index : {-1, 99, spare}) EXPECT_FALSE(dev.TryGetQueryResult(index, &count)) << index;
    EXPECT_EQ(count, 77u);
    dev.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev.BeginQuery(q);
    dev.DrawScreenLine(0.0f, 0.5f, 0.5f, 0.5f, 0xFFFF0000);
    dev.EndQuery(q);
    // Not ready: the answer says so and leaves the count alone.
    dev.GetDevice()->SimulatePendingQueries(true);
    EXPECT_FALSE(dev.TryGetQueryResult(q, &count));
    EXPECT_EQ(count, 77u);
    // The waiting read must give the real count even while the polling read reports that the
    // result is not ready.
    EXPECT_NEAR(double(dev.GetQueryResult(q)), 400.0, 2.0);
    dev.GetDevice()->SimulatePendingQueries(false);
    ASSERT_TRUE(dev.TryGetQueryResult(q, &count));
    EXPECT_NEAR(double(count), 400.0, 2.0);
}

TEST_F(LiveDevice, QueryPositionsAreHandedOutAgainAndADeviceWithoutQueriesGivesNone) {
    Start();
    const int a = dev.CreateOcclusionQuery(), b = dev.CreateOcclusionQuery();
    EXPECT_EQ(b, a + 1);
    dev.ReleaseOcclusionQuery(a);
    dev.ReleaseOcclusionQuery(-1);  // ignored
    EXPECT_EQ(dev.GetQueryResult(a), 0u);
    // The freed position is filled before a new one is added, so the answer is a and not b + 1.
    EXPECT_EQ(dev.CreateOcclusionQuery(), a);
    // A reset brings back only the queries still held.
    dev.ReleaseOcclusionQuery(b);
    ASSERT_EQ(dev.ResetDevice(window.get()), 0);
    dev.RecreateQueries();
    // b was empty during the reset and must have stayed so, which makes it the first free
    // position.
    EXPECT_EQ(dev.CreateOcclusionQuery(), b);
    dev.SetRenderState(D3DRS_LIGHTING, 0);
    dev.SetRenderState(D3DRS_ZENABLE, 0);
    dev.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev.BeginQuery(a);
    dev.DrawScreenLine(0.0f, 0.5f, 0.5f, 0.5f, 0xFFFF0000);
    dev.EndQuery(a);
    EXPECT_NEAR(double(dev.GetQueryResult(a)), 400.0, 2.0);

    dev.GetDevice()->SimulateNoOcclusionQueries(true);
    // A refused creation must not use up a position: once queries are available again, the next
    // index is b + 1 with no gap.
    EXPECT_EQ(dev.CreateOcclusionQuery(), -1);
    dev.GetDevice()->SimulateNoOcclusionQueries(false);
    EXPECT_EQ(dev.CreateOcclusionQuery(), b + 1);
}

TEST_F(LiveDevice, DebugSphereAndCircle) {
    Start();
    // From 5 units away with a 45 degree view, the unit sphere covers a radius of about 148 pixels
    // around (400, 300). The corner pixel (20, 20) is therefore background.
    dev.SetView(MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    dev.SetProjection(MatrixPerspectiveFovLH(3.14159265f / 4, 800.0f / 600.0f, 0.1f, 100.0f));
    dev.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev.DrawSphere(0, 0, 0, 1.0f, 0xFFFF0000);
    uint32_t centre = Pixel(400, 300);
    EXPECT_GT((centre >> 16) & 0xFF, 40u);  // red-tinted grey
    EXPECT_EQ(centre & 0xFF, 0u);
    EXPECT_EQ(Pixel(20, 20) & 0xFFFFFF, 0u);
    // The lower half only: latitudes 0..90 from the south pole.
    dev.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev.DrawSphereZone(0, 0, 0, 0.0f, 90.0f, Matrix(), 0xFF00FF00);
    // Rows 340 and 260 lie 40 pixels below and above the centre, both well inside the full
    // sphere's outline, so only the missing upper half can leave the second one black.
    EXPECT_GT((Pixel(400, 340) >> 8) & 0xFF, 20u);
    EXPECT_EQ(Pixel(400, 260) & 0xFFFFFF, 0u);
    // A circle facing the camera (perpendicular to Z) of radius 1: its ring
    // passes r * 0.7 * sqrt(2) ~ 0.99 from the centre.
    dev.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev.DrawCircle(0, 0, 0, 1.0f, 2, 0xFFFF0000, 0xFF0000FF, false);
    EXPECT_EQ(Pixel(400, 300) & 0xFFFFFF, 0u);
    int blue = 0;
    // The ring crosses this row near x = 543, as 0.99 / 5 * 724 is about 143 pixels from the
    // centre. The scan takes the whole right half and asks for one blue pixel, since the line may
    // be that thin.
    for (int x = 400; x < 800; ++x) blue += (Pixel(x, 300) & 0xFF) > 100;
    EXPECT_GE(blue, 1);
    // The debug drawing leaves these states behind, so code that draws afterwards must set its own
    // depth function and blending.
    EXPECT_EQ(dev.GetRenderState(D3DRS_ZFUNC), uint32_t(D3DCMP_LESSEQUAL));
    EXPECT_EQ(dev.GetRenderState(D3DRS_DESTBLEND), uint32_t(D3DBLEND_ONE));
}

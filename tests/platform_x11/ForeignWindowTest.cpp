// Rendering into a window made by someone else, handed over by its X id, as
// XScreenSaver hands its window to a saver. Runs under a virtual X server.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/TestUtil.h"
#include "platform/GfxSystem.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformWindow.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

TEST(ForeignWindow, DeviceRendersIntoAWindowGivenById) {
    PinSoftwareGlDriver();
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto system = GfxSystem::Create();
    ASSERT_TRUE(system);
    // The "other program's" window.
    auto owner = PlatformWindow::Create("host", 0, 0, 96, 64, PlatformWindow::kCaption | PlatformWindow::kVisible,
                                        nullptr);
    ASSERT_TRUE(owner);
    uint64_t id = owner->NativeId();
    ASSERT_NE(id, 0u);
    auto foreign = PlatformWindow::CreateFromForeign(id, nullptr);
    ASSERT_TRUE(foreign);
    EXPECT_TRUE(foreign->IsForeign());
    int w = 0, h = 0;
    foreign->GetClientSize(w, h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    GfxPresentParams pp;  // sizes from the window
    std::unique_ptr<GfxDevice> dev;
    ASSERT_EQ(system->CreateDevice(0, foreign.get(), 0, pp, &dev), D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, 96u);
    dev->KeepPresentedImage(true);
    dev->Clear(D3DCLEAR_TARGET, 0xFF20C040, 1.0f, 0);
    ASSERT_EQ(dev->Present(), D3D_OK);
    uint32_t pw, ph;
    dev->PresentedSize(pw, ph);
    ASSERT_EQ(pw, 96u);
    uint32_t c = dev->PresentedImage()[size_t(ph / 2) * pw + pw / 2];
    EXPECT_EQ(c & 0xFFFFFF, 0x20C040u);
    dev.reset();
    foreign.reset();  // leaves the window itself alone
    EXPECT_FALSE(owner->IsDestroyed());
}

namespace {
// The window of another program, made on a connection of its own, with a
// child covering it as toolkit windows have; gone with the object.
struct OtherProgramsWindow {
    Display* x = XOpenDisplay(nullptr);
    Window window = 0, inner = 0;
    OtherProgramsWindow(unsigned width, unsigned height) {
        if (!x) return;
        window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, width, height, 0, 0, 0);
        inner = XCreateSimpleWindow(x, window, 0, 0, width, height, 0, 0, 0xFF00FF);
        XMapWindow(x, inner);
        XMapWindow(x, window);
        XSync(x, False);
    }
    ~OtherProgramsWindow() {
        if (!x) return;
        XDestroyWindow(x, window);
        XCloseDisplay(x);
    }
    unsigned long PixelAt(int px, int py) const {
        XImage* image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        unsigned long v = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return v;
    }
};
}  // namespace

// What we draw shows over the children the owner keeps in its window, and
// follows the window's size when the owner changes it.
TEST(ForeignWindow, DrawsAboveTheOwnersChildrenAndFollowsItsSize) {
    PinSoftwareGlDriver();
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto system = GfxSystem::Create();
    ASSERT_TRUE(system);
    OtherProgramsWindow other(120, 80);
    ASSERT_NE(other.x, nullptr);
    EXPECT_EQ(other.PixelAt(60, 40), 0xFF00FFu);
    auto foreign = PlatformWindow::CreateFromForeign(other.window, nullptr);
    ASSERT_TRUE(foreign);
    GfxPresentParams pp;
    std::unique_ptr<GfxDevice> dev;
    ASSERT_EQ(system->CreateDevice(0, foreign.get(), 0, pp, &dev), D3D_OK);
    dev->Clear(D3DCLEAR_TARGET, 0xFF20C040, 1.0f, 0);
    ASSERT_EQ(dev->Present(), D3D_OK);
    XSync(other.x, False);
    EXPECT_EQ(other.PixelAt(60, 40), 0x20C040u);
    EXPECT_EQ(other.PixelAt(118, 78), 0x20C040u);

    XResizeWindow(other.x, other.window, 200, 150);
    XSync(other.x, False);
    EXPECT_TRUE(foreign->FitToParent());
    EXPECT_FALSE(foreign->FitToParent());  // already fitted
    int w = 0, h = 0;
    foreign->GetClientSize(w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    dev->Clear(D3DCLEAR_TARGET, 0xFF4080C0, 1.0f, 0);
    ASSERT_EQ(dev->Present(), D3D_OK);
    XSync(other.x, False);
    EXPECT_EQ(other.PixelAt(190, 140), 0x4080C0u);
    dev.reset();
    foreign.reset();
    XSync(other.x, False);
    EXPECT_EQ(other.PixelAt(60, 40), 0xFF00FFu);  // the owner's window as it was
}

// Rendering into a window made by someone else, handed over by its X id, as
// XScreenSaver hands its window to a saver. Runs under a virtual X server.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/TestUtil.h"
#include "platform/GfxSystem.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformWindow.h"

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

// A captured frame is what the screen shows: the colours the scene left in
// the frame, opaque, whatever alpha translucent passes wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/TFrameCapture.h"
#include "log/TLogFile.h"
#include "common/PixelCheck.h"
#include "common/TestUtil.h"
#include "engine/render/TRenderDevice.h"
#include "fixtures/TestDevice.h"
#include "platform/ImageCodec.h"

TEST(FrameCapture, FramesAreOpaqueWithTheSceneColours) {
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<PlatformWindow> window;
    ASSERT_NO_FATAL_FAILURE(CreateTestDevice(64, 48, dir.File("Log.txt"), window));
    TFrameCapture capture;
    std::string why;
    ASSERT_TRUE(capture.Open(dir.File("film"), why)) << why;
    // Alpha a fog pass would leave: a quarter.
    g_Device.Clear(D3DCLEAR_TARGET, 0x40C08020, 1.0f, 0);
    std::string failed;
    ASSERT_TRUE(capture.WriteFrame(failed)) << failed;
    g_Device.Release();
    window.reset();
    g_Log.CloseLog();

    const std::string png = ReadWholeFile(dir.File("film/frame00000.png"));
    TImageData image;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), image));
    ASSERT_GE(image.info.width, 64u);  // the back buffer's size
    uint32_t p = 0;
    std::memcpy(&p, image.surfaces[0][0].data() + (20 * image.info.width + 30) * 4, 4);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_COLOUR_NEAR(p, 0xC0, 0x80, 0x20, 2);
}

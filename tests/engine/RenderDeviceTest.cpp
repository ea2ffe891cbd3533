/*
 * Checks the device's mode list, its video.ini handling, the brightness ramp and the matrix
 * getters without real display hardware. Each adapter is a made-up description handed over with
 * SetAdapterListForTest, and CreateDirect3D then turns it into the list of usable modes, so the
 * two calls come in that order. The settings tests share one fixture whose device keeps its state
 * between loads, which lets a later load show what was kept from an earlier one. The ramp and
 * matrix tests need no adapter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/TLogFile.h"
#include "common/TestUtil.h"
#include "engine/render/TRenderDevice.h"
#include "platform/GfxGL.h"
#include "platform/MessageBox.h"
#include "platform/PlatformWindow.h"

namespace {
// Each size goes in as 32-bit first and 16-bit second, at two refresh rates. Two sizes therefore
// give eight raw entries, and a result with 16-bit first shows that the device sorted them.
TAdapterDesc Adapter(std::vector<std::pair<int, int>> sizes, bool with16 = true) {
    TAdapterDesc d;
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        if (f == D3DFMT_R5G6B5 && !with16) continue;
        for (auto [w, h] : sizes) {
            d.modes.push_back({uint32_t(w), uint32_t(h), 60, f});
            d.modes.push_back({uint32_t(w), uint32_t(h), 75, f});  // refresh rates do not count
        }
    }
    d.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    d.caps.VertexShaderVersion = 0x300;
    d.caps.DevCaps = D3DDEVCAPS_TLVERTEXSYSTEMMEMORY;
    d.caps.MaxVertexBlendMatrices = 4;
    return d;
}

// Turns adapter 0's list into text such as 1280x960x16, so that a single comparison covers the
// count, the order and the contents.
std::vector<std::string> ModeList(const TRenderDevice& dev) {
    std::vector<std::string> out;
    const TAdapterInfo& a = dev.GetAdapter(0);
    for (int i = 0; i < a.modeCount; ++i)
        out.push_back(std::to_string(a.modes[i].width) + "x" + std::to_string(a.modes[i].height) + "x" +
                      std::to_string(a.modes[i].Bits()));
    return out;
}

// A device object with the usual 4:3 list, working in a scratch folder.
class VideoSettings : public ::testing::Test {
protected:
    // Member order matters: cwd is built from dir's path, and since members are destroyed in
    // reverse, cwd goes before the folder it points to.
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    TRenderDevice dev;
    // A fatal failure here makes googletest skip the test body, so no settings test runs on a
    // device without modes.
    void SetUp() override {
        dev.SetAdapterListForTest({Adapter({{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}})});
        ASSERT_EQ(dev.CreateDirect3D(), D3D_OK);
    }
    // The file lands in the scratch folder through cwd. The device is not reset between calls, so
    // a second Load starts from what the first one left.
    void Load(const std::string& text) {
        WriteWholeFile("video.ini", text);
        dev.LoadVideoSettings();
    }
};
}  // namespace

TEST(RenderDeviceModes, FilteredSortedAndSixteenBitFirst) {
    TRenderDevice dev;
    dev.SetAdapterListForTest({Adapter({{1280, 1024}, {1280, 960}})});
    ASSERT_EQ(dev.CreateDirect3D(), D3D_OK);
    // At equal width the height decides, so 960 precedes 1024 although it was given second, and
    // within one size 16-bit comes first. Eight raw entries shrink to four because refresh rates
    // are merged.
    EXPECT_EQ(ModeList(dev), (std::vector<std::string>{"1280x960x16", "1280x960x32", "1280x1024x16", "1280x1024x32"}));
    // Not 4:3 (and not 1280 x 1024), or below 640 x 480: left out.
    TRenderDevice other;
    other.SetAdapterListForTest({Adapter({{1280, 720}, {600, 450}, {1920, 1080}, {800, 600}, {640, 480}}, false)});
    ASSERT_EQ(other.CreateDirect3D(), D3D_OK);
    // 600 x 450 is a true 4:3 shape, so only the minimum size removes it. 640 x 480 was given last
    // and still comes first.
    EXPECT_EQ(ModeList(other), (std::vector<std::string>{"640x480x32", "800x600x32"}));
    // Starting settings: full screen, the first mode, neutral brightness, D32.
    EXPECT_EQ(other.Windowed, 0);
    EXPECT_EQ(other.Width, 640);
    // The first mode is 32-bit here only because this adapter was described without 16-bit modes.
    EXPECT_EQ(other.BitCount, 32);
    EXPECT_EQ(other.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(other.Brightness, 100);
    EXPECT_EQ(other.DepthFormat, D3DFMT_D32);
}

// One size is too small and the other has the wrong shape, so the list ends up empty. A second
// device with a usable size then writes the success lines to the same log.
TEST(RenderDeviceModes, AdapterWithoutUsableModesFailsWithMessages) {
    TempDir dir;
    TLogFile& log = g_Log;
    log.OpenLog(dir.File("Log.txt").c_str());
    std::vector<std::string> boxes;
    // The handler captures boxes by reference, so it may stay installed only while this test runs;
    // the previous one is kept to be put back.
    auto previous = SetMessageBoxHandler([&](const char* text, const char* caption, MessageBoxIcon icon) {
        boxes.push_back(std::string(caption) + "|" + text);
        EXPECT_EQ(icon, MB_ICON_ERROR);
    });
    TRenderDevice dev;
    dev.SetAdapterListForTest({Adapter({{320, 240}, {1280, 720}})});
    EXPECT_NE(dev.CreateDirect3D(), D3D_OK);
    EXPECT_EQ(dev.GetD3D(), nullptr);
    TRenderDevice good;
    good.SetAdapterListForTest({Adapter({{800, 600}})});
    EXPECT_EQ(good.CreateDirect3D(), D3D_OK);
    // Restored before the ASSERT below, which could leave the test early with the handler still
    // pointing at a dead vector.
    SetMessageBoxHandler(previous);
    log.CloseLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error!|Could not find any compatible Direct3D\ndevices.");
    // The comparison is byte for byte: the first letter of the create line is the single byte D1.
    // The escape ends there because the following r is not a hexadecimal digit.
    EXPECT_EQ(ReadWholeFile(dir.File("Log.txt")),
              "Log started\n\n\xD1reate D3D complete\nCant Enumerate Device List\n"
              "Could not find any compatible Direct3D\ndevices.\n"
              "\xD1reate D3D complete\nEnumerate Device List complete\nLog finished\n");
}

TEST_F(VideoSettings, NextAndPreviousModeWrap) {
    // List: 640x480 16/32, 800x600 16/32, 1024x768 16/32, 1280x1024 16/32.
    TVideoMode last{1280, 1024, D3DFMT_X8R8G8B8};
    TVideoMode first = dev.NextVideoMode(last);
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.Bits(), 16);
    EXPECT_EQ(dev.PrevVideoMode(first).width, 1280);
    EXPECT_EQ(dev.PrevVideoMode(first).Bits(), 32);
    // Depth counts as part of the mode: the step after 640x480x16 is the same size at 32 bits, not
    // the next size.
    TVideoMode m = dev.NextVideoMode({640, 480, D3DFMT_R5G6B5});
    EXPECT_EQ(m.width, 640);
    EXPECT_EQ(m.Bits(), 32);
    TVideoMode unknown{1000, 700, D3DFMT_X8R8G8B8};
    // From a mode that is not in the list, the next one is the first entry and the previous one is
    // the last.
    EXPECT_EQ(dev.NextVideoMode(unknown).width, 640);
    EXPECT_EQ(dev.PrevVideoMode(unknown).width, 1280);
}

TEST_F(VideoSettings, SetVideoModeTakesOnlyListedParts) {
    dev.SetVideoMode(1024, 768, 16, 4);  // multisample 4 is not supported here
    EXPECT_EQ(dev.Width, 1024);
    EXPECT_EQ(dev.BitCount, 16);
    EXPECT_EQ(dev.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(dev.MultiSampleType, 0);
    dev.SetVideoMode(1000, 700, 32, 1);  // unlisted size, invalid type
    EXPECT_EQ(dev.Width, 1024);
    EXPECT_EQ(dev.Height, 768);
    // 1024 x 768 at 32 bits is a listed mode, yet the depth stays 16. Size and depth are accepted
    // or refused together, while the multisample type above was refused alone.
    EXPECT_EQ(dev.BitCount, 16);
}

TEST_F(VideoSettings, FileRoundTripAndMissingFile) {
    dev.LoadVideoSettings();  // no file: reset to 800 x 600 x 32, full screen, and written
    EXPECT_EQ(dev.Width, 800);
    EXPECT_EQ(dev.Height, 600);
    EXPECT_EQ(dev.Windowed, 0);
    // FullScreen is the inverse of Windowed. The key is spelt Heigth in the file, and loading and
    // saving both depend on that spelling.
    EXPECT_EQ(ReadWholeFile("video.ini"),
              "FullScreen=1\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\n"
              "MultiSampleType=0\nBrightness=100\n");
    Load("FullScreen=0\nWidth=1024\nHeigth=768\nBitCount=16\nZBuffer_Depth=16\nMultiSampleType=0\nBrightness=150\n");
    EXPECT_EQ(dev.Windowed, 1);
    EXPECT_EQ(dev.Width, 1024);
    EXPECT_EQ(dev.BitCount, 16);
    EXPECT_EQ(dev.DepthFormat, D3DFMT_D16);
    EXPECT_EQ(dev.Brightness, 150);
    // Nothing changed since the load, so saving must give back exactly the text that was read.
    dev.SaveVideoSettings();
    EXPECT_EQ(ReadWholeFile("video.ini"),
              "FullScreen=0\nWidth=1024\nHeigth=768\nBitCount=16\nZBuffer_Depth=16\n"
              "MultiSampleType=0\nBrightness=150\n");
}

TEST_F(VideoSettings, UnlistedSwappedAndShiftedLines) {
    Load("FullScreen=0\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\nBrightness=100\n");
    ASSERT_EQ(dev.Width, 800);
    // A mode the adapter does not list keeps the previous one.
    Load("FullScreen=0\nWidth=1000\nHeigth=700\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\nBrightness=100\n");
    EXPECT_EQ(dev.Width, 800);
    EXPECT_EQ(dev.Height, 600);
    // Width and Heigth swapped: neither line matches its place.
    Load("FullScreen=0\nHeigth=768\nWidth=1024\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\nBrightness=100\n");
    EXPECT_EQ(dev.Width, 800);
    EXPECT_EQ(dev.Height, 600);
    // The swap costs only the size: the FullScreen line is in its own first place and still
    // counts.
    EXPECT_EQ(dev.Windowed, 1);
    // A leading empty line: full screen, and every later line is out of place.
    Load("\nFullScreen=0\nWidth=1024\nHeigth=768\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\n");
    EXPECT_EQ(dev.Windowed, 0);
    EXPECT_EQ(dev.Width, 800);
    // Other FullScreen values leave the choice.
    Load("FullScreen=0\n");
    // The load just before set windowed, after the empty-line case had left full screen, so the 1
    // below was kept from FullScreen=0.
    Load("FullScreen=7\n");
    EXPECT_EQ(dev.Windowed, 1);
}

TEST_F(VideoSettings, HostileFileNeverOverruns) {
    std::string longLine(5000, 'W');
    // After the overlong first line come a number too large for an int, a negative one, an empty
    // one and unlisted choices.
    Load(longLine + "\nWidth=99999999999999999999\nHeigth=-5\nBitCount=\nZBuffer_Depth=7\nMultiSampleType=99\n"
                    "Brightness=2147483647\n");
    EXPECT_EQ(dev.Width, 640);  // nothing listed was named
    EXPECT_EQ(dev.MultiSampleType, 0);
    // Binary junk and a truncated file.
    Load(std::string("\0\xff\x01=", 4) + "FullScr");
    EXPECT_EQ(dev.Windowed, 0);
    // The results are not compared; the ramp only has to be computed for every index at both
    // extremes of brightness.
    for (int b : {-2147483647, 2147483647}) {
        dev.Brightness = b;
        for (int i = 0; i < 256; ++i) (void)TRenderDevice::BrightnessRampEntry(b, i);
    }
}

// At 100 the step per index is 256. The darker values fit a step that drops by 2 per unit, so 0
// gives 56 and 255 * 56 = 14280. The brighter ones fit a drop of 1.5 per unit below a fixed top of
// 65355: 150 gives 181 and 200 gives 106, hence 65355 - 255 * 106 = 38325 at index 0.
TEST(RenderDeviceBrightness, RampValues) {
    for (int i = 0; i < 256; ++i) EXPECT_EQ(TRenderDevice::BrightnessRampEntry(100, i), i * 256);
    EXPECT_EQ(TRenderDevice::BrightnessRampEntry(0, 255), 14280);
    EXPECT_EQ(TRenderDevice::BrightnessRampEntry(0, 0), 0);
    EXPECT_EQ(TRenderDevice::BrightnessRampEntry(200, 0), 38325);
    EXPECT_EQ(TRenderDevice::BrightnessRampEntry(200, 255), 65355);
    EXPECT_EQ(TRenderDevice::BrightnessRampEntry(150, 0), 65355 - 255 * 181);
}

TEST(RenderDeviceMatrices, ProductAndInverseView) {
    TRenderDevice dev;
    dev.SetWorld(MatrixTranslation(1, 2, 3));
    dev.SetView(MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    dev.SetProjection(MatrixPerspectiveFovLH(1.0f, 1.0f, 0.1f, 100.0f));
    // Row-vector order: world is applied first and projection last, so swapping the factors would
    // give another matrix.
    Matrix expected = MatrixTranslation(1, 2, 3) * dev.GetView() * dev.GetProjection();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(dev.GetWorldViewProj().m[r][c], expected.m[r][c], 1e-5f);
    // The last row of the inverse view holds the camera position, whose z was set to -5.
    EXPECT_NEAR(dev.GetInvView().m[3][2], -5.0f, 1e-5f);  // the eye
}

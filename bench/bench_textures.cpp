// Texture load throughput: a 512 x 512 picture loaded from the disk through
// the texture cache, decoded, given its mip chain, compressed where the
// cache compresses (JPG and PNG become DXT blocks; DDS keeps its own
// blocks) and uploaded. Reported as MB/s of decoded pixels (4 bytes a pixel
// of level 0).
#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/TRenderDevice.h"
#include "engine/render/TTextureManager.h"
#include "platform/ImageCodec.h"
#include "platform/PlatformWindow.h"

namespace {
constexpr int kSide = 512;
std::filesystem::path g_folder;

// The encoders hand over their output in pieces through this callback, so each call appends; ctx
// is the byte vector passed along with it.
void Collect(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A picture with some structure, so the encoders have work to do.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
            // The byte casts wrap, so x = 300 gives 44 and both ramps repeat at 256. Blue takes
            // the product's higher bits, which bends it into curved bands.
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t((x * y) >> 7);
            p[3] = 255;
        }
    return rgba;
}

// Encodes one picture three ways, so the three timings differ by file format and not by content.
void WriteFiles() {
    const std::vector<uint8_t> rgba = Picture();
    std::vector<uint8_t> png, jpg;
    stbi_write_png_to_func(Collect, &png, kSide, kSide, 4, rgba.data(), kSide * 4);
    stbi_write_jpg_to_func(Collect, &jpg, kSide, kSide, 4, rgba.data(), 90);
    TImageData img;
    img.info.width = img.info.height = kSide;
    img.info.format = ImageFormat::A8R8G8B8;
    img.surfaces = {{rgba}};
    // The smaller levels are made while the pixels are still plain; compression to blocks comes
    // after, and the encoded DDS then carries the finished chain.
    GenerateMipChain(img);
    ConvertImageFormat(img, ImageFormat::DXT1);
    const std::vector<uint8_t> dds = EncodeDDS(img);
    for (auto& [name, bytes] : {std::pair{"pic.png", png}, std::pair{"pic.jpg", jpg}, std::pair{"pic.dds", dds}}) {
        std::ofstream out(g_folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

void LoadFile(benchmark::State& state, const char* name) {
    TTextureManager textures;
    textures.Init(D3DFMT_X8R8G8B8, nullptr);
    // A path's string ends without a separator here, so the slash is added for joining with the
    // file name.
    const std::string folder = g_folder.string() + "/";
    for (auto _ : state) {
        TTextureRef ref = textures.Load(name, folder.c_str(), false);
        if (!textures.IsLoaded(ref.index)) {
            state.SkipWithError("texture did not load");
            // SkipWithError does not leave the loop by itself; the break is needed.
            break;
        }
        // Released within each round; a texture still held could let the next Load answer from the
        // cache instead of the disk.
        textures.Release(ref);
    }
    // Each round counts 512 * 512 * 4 = 1,048,576 bytes whatever the file's size on disk, so the
    // three rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_LoadJpg(benchmark::State& s) { LoadFile(s, "pic.jpg"); }
void BM_LoadPng(benchmark::State& s) { LoadFile(s, "pic.png"); }
void BM_LoadDds(benchmark::State& s) { LoadFile(s, "pic.dds"); }
BENCHMARK(BM_LoadJpg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDds)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a driver already chosen in the environment. It has to be set
    // before the window is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The process id keeps runs at the same time out of each other's folder.
    g_folder = std::filesystem::temp_directory_path() / ("velmor_bench_textures_" + std::to_string(getpid()));
    std::filesystem::create_directories(g_folder);
    WriteFiles();
    auto window = PlatformWindow::Create("bench", 0, 0, 64, 64, PlatformWindow::kCaption, nullptr);
    if (!window || g_Device.CreateDirect3D() != D3D_OK) return 1;
    g_Device.Windowed = 1;
    if (g_Device.CreateDevice(window.get()) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The device goes first, while the window it was created on still exists; the window is
    // destroyed when main returns.
    g_Device.Release();
    std::filesystem::remove_all(g_folder);
    return 0;
}

#include "app/TFrameCapture.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/render/TRenderDevice.h"
#include "platform/ImageCodec.h"

bool TFrameCapture::Open(const std::string& path, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec)) {
        why = "cannot create the capture folder " + path + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    // Kept absolute: the run may change its working folder afterwards.
    folder = std::filesystem::absolute(path, ec).string();
    if (ec) folder = path;
    frames = 0;
    return true;
}

bool TFrameCapture::WriteFrame(std::string& failedPath) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame%05d.png", frames++);
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    GfxDevice* device = g_Device.GetDevice();
    const bool read = device && device->ReadRenderTarget(argb, w, h);
    // The frame's alpha is what translucent passes left in it (fog, flares);
    // the screen ignores it, so the film must too or viewers show it as holes.
    for (uint32_t& p : argb) p |= 0xFF000000u;
    if (!read || !WritePngFile(folder + name, argb, w, h)) {
        failedPath = folder + name;
        return false;
    }
    return true;
}

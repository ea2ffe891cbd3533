// The texture cache (g_Textures): image files loaded once and handed out as
// small handles, render targets, cube maps and depth surfaces made on
// request, animated texture lists (.ifl), binding to the texture stages and
// the render-target stack. Entries are only appended, so an index stays
// valid for the run; a released entry stays in the list and a later load
// with reuse fills it again.
// Images are decoded by the platform codec and uploaded through the gfx
// device; files come from the disk (through the path resolver) or, packed,
// from the media archive.
// Depends on the render device (g_Device), the image codec, the model file
// access (reading and extracting files) and the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GfxDepthSurface.h"
#include "platform/GfxTypes.h"

class GfxTexture;
class PlatformWindow;

constexpr int kTextureNameLength = 128;

// A texture handle, passed by value. A fresh handle is "none" with index -1.
struct TTextureRef {
    char name[kTextureNameLength] = "none";
    char folder[kTextureNameLength] = "";
    int index = -1;
};

enum TTextureKind {
    TK_Texture = 0,
    TK_CubeMap = 1,
    TK_Volume = 2,
    TK_RenderTarget = 3,
    TK_DepthSurface = 5,
    TK_Animated = 6,
    TK_RenderTargetCube = 7,
};

// What GetSurface answers: a colour surface, or the depth surface of kind 5.
struct TTextureSurface {
    bool valid = false;
    GfxSurface colour;
    GfxDepthSurface* depth = nullptr;
};

class TTextureManager {
public:
    static constexpr int kStages = 8;
    static constexpr int kTargetStackLevels = 5;
    static constexpr uint32_t kLoadRetrySide = 256;    // second try of a file that did not load
    static constexpr uint32_t kCreateRetrySide = 128;  // second try of a Create that failed

    TTextureManager();
    ~TTextureManager();
    TTextureManager(const TTextureManager&) = delete;
    TTextureManager& operator=(const TTextureManager&) = delete;

    // After the device exists: the size limit, the fallback and compressed formats.
    void Init(D3DFORMAT adapterFormat, PlatformWindow* window);

    TTextureRef Load(const char* name, const char* folder, bool reuse);
    // data stays the caller's.
    TTextureRef LoadFromMemory(const void* data, size_t size, const char* name, const char* folder, bool reuse);
    TTextureRef Create(uint32_t width, uint32_t height, TTextureKind kind, D3DFORMAT format, bool reuse);

    // Stages 0-7; an unknown, unloaded or -1 handle unbinds the stage.
    GfxResult Bind(uint32_t stage, const TTextureRef& ref);
    // Advances every animated list by the seconds.
    void Update(float seconds);

    void Release(const TTextureRef& ref);
    void ReleaseAll();
    void OnLostDevice();
    void OnResetDevice();

    TTextureSurface GetSurface(const TTextureRef& ref, uint32_t levelOrFace);
    // Kinds 0 and 3 only; null otherwise. The pointer is valid until UnlockRect.
    // The lock discards: the caller writes the whole level, nothing is read back.
    void* LockRect(const TTextureRef& ref, uint32_t level, int* pitch);
    // Only the rectangle (left, top inclusive; right, bottom exclusive), the
    // pointer at its first pixel: the caller writes all of it, UnlockRect
    // sends just it and the rest of the level keeps what it holds.
    void* LockRect(const TTextureRef& ref, uint32_t level, int* pitch, const GfxRect& rect);
    void UnlockRect(const TTextureRef& ref, uint32_t level);
    // Writes the entry as a DDS file; false (logged) when it cannot.
    bool Save(const TTextureRef& ref, const char* path);

    void SetRenderTarget(const TTextureRef& colour, uint32_t levelOrFace, const TTextureRef& depth);
    // Saves the current colour and depth targets; a push past the stack's
    // levels is refused and logged.
    void PushRenderTarget();
    // Restores the last pushed pair; nothing on an empty stack.
    void PopRenderTarget();
    int TargetStackDepth() const { return stackTop + 1; }

    // What the cache holds (for tests and tools).
    int Count() const { return int(entries.size()); }
    bool IsLoaded(int index) const;
    // The file an entry was asked for: name and folder as the caller gave
    // them; both empty for render targets and other made entries.
    const char* NameOf(int index) const;
    const char* FolderOf(int index) const;
    TTextureKind KindOf(int index) const;
    // The entry's own object (an animated list has none); owned by the cache.
    GfxTexture* Texture(int index) const;
    GfxDepthSurface* DepthSurface(int index) const;
    float AnimationTime(int index) const;
    uint32_t WidthOf(int index) const;
    uint32_t HeightOf(int index) const;
    // True when every pixel of the entry's image is fully opaque (a format
    // without alpha, or alpha 255 throughout; an animated list when all its
    // frames are): drawing it blended looks the same as drawing it plain.
    bool IsOpaque(int index) const;

    D3DFORMAT CompressedFormat() const { return compressedFormat; }
    bool CompressionAvailable() const { return compressionAvailable; }
    D3DFORMAT FallbackFormat() const { return fallbackFormat; }
    uint32_t MaxTextureWidth() const { return maxTextureWidth; }
    // Lowers the size limit the device reported (tests use it to reach the retry).
    void SetMaxTextureWidth(uint32_t width) { maxTextureWidth = width; }

    bool compressionEnabled = true;
    bool IsPacked = false;

private:
    struct Frame {
        float duration = 0;
        TTextureRef ref;
    };
    struct Entry {
        std::unique_ptr<GfxTexture> texture;
        std::unique_ptr<GfxDepthSurface> depth;
        char name[kTextureNameLength] = "";
        char folder[kTextureNameLength] = "";
        bool loaded = false, fromData = false, created = false;
        bool opaque = false;  // loaded from an image with no pixel below full alpha
        float time = 0;
        std::vector<Frame> frames;
        uint32_t width = 0, height = 0;
        TTextureKind kind = TK_Texture;
        D3DFORMAT format = D3DFMT_UNKNOWN;
    };
    struct TargetPair {
        GfxSurface colour;
        GfxDepthSurface* depth = nullptr;
    };

    int Find(const char* name, const char* folder) const;
    int Append(const char* name, const char* folder);
    D3DFORMAT FormatFor(const char* name) const;
    void LoadImageInto(int index, const uint8_t* data, size_t size, D3DFORMAT format);
    GfxResult CreateFromImage(Entry& e, const uint8_t* data, size_t size, D3DFORMAT format, uint32_t side);
    void LoadList(int index, const uint8_t* text, size_t size, bool fromDisk);
    GfxResult CreateObject(Entry& e);
    void ReleaseObject(Entry& e);
    GfxTexture* Resolve(int index) const;
    bool Valid(const TTextureRef& ref) const { return ref.index >= 0 && ref.index < int(entries.size()); }

    std::vector<Entry> entries;
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
    D3DFORMAT compressedFormat = D3DFMT_UNKNOWN;
    bool compressionAvailable = false;
    D3DFORMAT fallbackFormat = D3DFMT_R5G6B5;
    uint32_t maxTextureWidth = 0;
    PlatformWindow* window = nullptr;
    TargetPair stack[kTargetStackLevels];
    int stackTop = -1;
};

extern TTextureManager g_Textures;

/*
 * Keeps every texture of the engine in one growing list of entries and hands out refs that name an
 * entry by its index. Entries come from image files or memory, from IFL lists that play other
 * entries as frames, or from Create, which makes empty textures, render targets and depth
 * surfaces. Releasing drops an entry's device object but leaves the entry in place, so indexes
 * stay valid and a later load or device reset can fill it again. Init has to run first, since the
 * size limit and the fallback and compressed formats used by loading come from it. Update moves
 * list time forward, and Bind picks the frame for that time.
 */
#include "engine/render/TTextureManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "log/TLogFile.h"
#include "engine/render/IflList.h"
#include "engine/files/ModelFileAccess.h"
#include "engine/render/TRenderDevice.h"
#include "platform/GfxTexture.h"
#include "platform/ImageCodec.h"
#include "platform/PathResolver.h"
#include "platform/TextUtil.h"

TTextureManager g_Textures;

namespace {
// Formats without alpha, or A8R8G8B8 with alpha 255 in every pixel of
// every surface. Anything else (DXT1's punch-through included) may show
// blending.
bool ImageIsOpaque(const TImageData& image) {
    // The 32-bit cases read byte 3 of each four-byte pixel, which is where both layouts keep
    // alpha. One pixel with alpha 254 on any face or mip level is enough to make the image not
    // opaque.
    switch (image.info.format) {
        case ImageFormat::R8G8B8:
        case ImageFormat::X8R8G8B8:
        case ImageFormat::X8B8G8R8:
        case ImageFormat::R5G6B5:
        case ImageFormat::X1R5G5B5:
        case ImageFormat::L8:
            return true;
        case ImageFormat::A8R8G8B8:
        case ImageFormat::A8B8G8R8:
            for (const auto& face : image.surfaces)
                for (const auto& level : face)
                    for (size_t i = 3; i < level.size(); i += 4)
                        if (level[i] != 255) return false;
            return true;
        default:
            return false;
    }
}

// Null, empty and "none" all mean that no texture is wanted, so loading returns a blank ref
// without logging. The comparison is case-sensitive: "None" is treated as a file name.
bool IsNone(const char* name) { return !name || !*name || std::strcmp(name, "none") == 0; }

// Tests the last three letters and does not ask for a dot. Setting bit 0x20 lowers ASCII capitals,
// so "fire.IFL" matches as "fire.ifl" does. The length check keeps n - 3 from wrapping on short
// names.
bool IsListName(const char* name) {
    const size_t n = std::strlen(name);
    return n >= 3 && (name[n - 3] | 0x20) == 'i' && (name[n - 2] | 0x20) == 'f' && (name[n - 1] | 0x20) == 'l';
}

void LogFailure(GfxResult r, const char* name) {
    if (r == D3DERR_OUTOFVIDEOMEMORY)
        g_Log.WriteLine("Not enought video memory to load %s", name);
    else
        g_Log.WriteLine("Texture %s not loaded", name);
}

GfxDevice* Device() { return g_Device.GetDevice(); }
}  // namespace

TTextureManager::TTextureManager() = default;
TTextureManager::~TTextureManager() = default;

// Needs a working g_Device, because the size limit and format support are asked from it. The
// results are kept as they are until the next Init.
void TTextureManager::Init(D3DFORMAT adapter, PlatformWindow* w) {
    adapterFormat = adapter;
    window = w;
    maxTextureWidth = g_Device.GetMaxTextureWidth();
    fallbackFormat = g_Device.CheckTextureFormat(adapter, D3DFMT_A1R5G5B5) ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5;
    compressionAvailable = false;
    compressedFormat = D3DFMT_UNKNOWN;
    // The first supported format in this order wins. A device offering only DXT1 and DXT5 gets
    // DXT5, because it is tried before DXT1.
    for (D3DFORMAT f : {D3DFMT_DXT4, D3DFMT_DXT5, D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3}) {
        if (g_Device.CheckTextureFormat(adapter, f)) {
            compressedFormat = f;
            compressionAvailable = true;
            break;
        }
    }
}

// Linear search in which both name and folder must match exactly, including case. With duplicates,
// the earliest entry is returned.
int TTextureManager::Find(const char* name, const char* folder) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::strcmp(entries[i].name, name) == 0 && std::strcmp(entries[i].folder, folder) == 0) return int(i);
    return -1;
}

// Adding an entry may move the whole vector, so any Entry reference or pointer taken before this
// call is invalid afterwards. Callers hold on to the index instead.
int TTextureManager::Append(const char* name, const char* folder) {
    entries.emplace_back();
    CopyText(entries.back().name, name);
    CopyText(entries.back().folder, folder);
    return int(entries.size() - 1);
}

// Names ending in 'a' or 's' (.tga, .dds) keep the file's own format.
D3DFORMAT TTextureManager::FormatFor(const char* name) const {
    const size_t n = std::strlen(name);
    // An empty name counts as ending in 'a' and so keeps the file's format. "wall.TGA" gives 'a'
    // and keeps it too, while "wall.jpg" gives 'g' and is converted to compressedFormat if
    // compression is available and enabled.
    const char last = n ? char(name[n - 1] | 0x20) : 'a';
    if (compressionAvailable && compressionEnabled && last != 'a' && last != 's') return compressedFormat;
    return D3DFMT_UNKNOWN;
}

// With reuse, a loaded entry of the same name and folder is returned at once, and an unloaded one
// is filled again under its old index, which brings earlier refs back to life. Without reuse a new
// entry is added even if the name is already listed.
TTextureRef TTextureManager::Load(const char* name, const char* folder, bool reuse) {
    if (IsNone(name)) return TTextureRef();
    TTextureRef ref;
    CopyText(ref.name, name);
    CopyText(ref.folder, folder);
    const int match = reuse ? Find(ref.name, ref.folder) : -1;
    if (match >= 0 && entries[match].loaded) {
        ref.index = match;
        return ref;
    }
    // Folder and name are joined as they stand, so the folder must bring its own trailing
    // separator.
    const std::string path = std::string(ref.folder) + ref.name;
    // Packed files go through LoadFromMemory, which adds the entry and keeps the image's own
    // format. A file that cannot be extracted adds no entry, whereas on the disk path below a
    // failed read still leaves an unloaded entry behind the returned index.
    if (IsPacked) {
        std::vector<uint8_t> bytes;
        if (!ExtractModelFile(path.c_str(), bytes)) {
            LogFailure(E_FAIL, ref.name);
            return ref;
        }
        return LoadFromMemory(bytes.data(), bytes.size(), ref.name, ref.folder, reuse);
    }
    ref.index = match >= 0 ? match : Append(ref.name, ref.folder);
    std::vector<uint8_t> bytes;
    const bool read = ReadModelFile(path.c_str(), bytes);
    if (IsListName(ref.name)) {
        if (!read) {
            entries[ref.index].loaded = false;
            LogFailure(E_FAIL, ref.name);
        } else {
            LoadList(ref.index, bytes.data(), bytes.size(), true);
        }
        return ref;
    }
    if (!read) {
        entries[ref.index].loaded = false;
        LogFailure(E_FAIL, ref.name);
        return ref;
    }
    LoadImageInto(ref.index, bytes.data(), bytes.size(), FormatFor(ref.name));
    return ref;
}

// Same reuse rules as Load, with the bytes supplied by the caller. Null data is passed on as size
// 0, so an image fails to load and is logged, yet the ref still names an entry.
TTextureRef TTextureManager::LoadFromMemory(const void* data, size_t size, const char* name, const char* folder,
                                            bool reuse) {
    if (IsNone(name)) return TTextureRef();
    TTextureRef ref;
    CopyText(ref.name, name);
    CopyText(ref.folder, folder);
    const int match = reuse ? Find(ref.name, ref.folder) : -1;
    if (match >= 0 && entries[match].loaded) {
        ref.index = match;
        return ref;
    }
    ref.index = match >= 0 ? match : Append(ref.name, ref.folder);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (IsListName(ref.name))
        LoadList(ref.index, bytes, data ? size : 0, false);
    else
        LoadImageInto(ref.index, bytes, data ? size : 0, D3DFMT_UNKNOWN);
    return ref;
}

// Tries the image as it is in the wanted format, then once more as a small square in the fallback
// format. The second attempt is what rescues images above the size limit. The reference to the
// entry stays good because nothing called from here adds entries.
void TTextureManager::LoadImageInto(int index, const uint8_t* data, size_t size, D3DFORMAT format) {
    Entry& e = entries[index];
    ReleaseObject(e);
    e.kind = TK_Texture;
    e.fromData = true;
    GfxResult r = CreateFromImage(e, data, size, format, 0);
    if (GfxFailed(r)) r = CreateFromImage(e, data, size, fallbackFormat, std::min(maxTextureWidth, kLoadRetrySide));
    e.loaded = !GfxFailed(r);
    if (!e.loaded) LogFailure(r, e.name);
}

// One attempt: decode, bring to the format (and, with side, to side x side),
// upload every level and face.
GfxResult TTextureManager::CreateFromImage(Entry& e, const uint8_t* data, size_t size, D3DFORMAT format,
                                           uint32_t side) {
    GfxDevice* dev = Device();
    TImageData image;
    if (!dev || !data || !DecodeImage(data, size, image)) return E_FAIL;
    TImageInfo& info = image.info;
    // Has to come before any conversion: once the image is in a DXT format, ImageIsOpaque can no
    // longer tell and answers false.
    e.opaque = ImageIsOpaque(image);
    if (side) {
        // A volume cannot be brought to a flat square, so the retry gives up on it. For the rest,
        // only the top level of each face is kept, and the mip chain is built again from the
        // resized picture below.
        if (side == 0 || info.kind == TImageKind::Volume) return E_FAIL;
        for (auto& face : image.surfaces) face.resize(1);
        info.mipLevels = 1;
        if (!ConvertImageFormat(image, D3DFMT_A8R8G8B8) || !ResizeImage(image, side, side)) return E_FAIL;
    } else if (info.width > maxTextureWidth || info.height > maxTextureWidth) {
        // Failing here is what sends LoadImageInto to its reduced second attempt. The one limit,
        // maxTextureWidth, applies to height as well.
        return D3DERR_INVALIDCALL;
    }
    // Runs before the conversion below because the chain is built from 32-bit pixels. Images that
    // bring several levels of their own keep them.
    if (info.mipLevels == 1 && info.kind != TImageKind::Volume &&
        (info.format == D3DFMT_A8R8G8B8 || info.format == D3DFMT_X8R8G8B8))
        GenerateMipChain(image);
    if (format != D3DFMT_UNKNOWN && !ConvertImageFormat(image, format)) return E_FAIL;
    // Read after the conversion, so the texture is created in the format the pixels now have.
    const D3DFORMAT f = D3DFORMAT(info.format);
    std::unique_ptr<GfxTexture> t;
    if (info.kind == TImageKind::Cube)
        t = dev->CreateCubeTexture(info.width, info.mipLevels, 0, f);
    else if (info.kind == TImageKind::Volume)
        t = dev->CreateVolumeTexture(info.width, info.height, info.depth, info.mipLevels, f);
    else
        t = dev->CreateTexture(info.width, info.height, info.mipLevels, 0, f);
    if (!t) return D3DERR_OUTOFVIDEOMEMORY;
    for (uint32_t face = 0; face < image.surfaces.size(); ++face)
        for (uint32_t level = 0; level < image.surfaces[face].size() && level < t->Levels(); ++level) {
            const std::vector<uint8_t>& s = image.surfaces[face][level];
            if (!t->Upload(level, face, s.data(), s.size())) return E_FAIL;
        }
    // The entry takes the texture only once every upload has succeeded. On an earlier return the
    // half-filled texture is destroyed with t and the entry stays empty.
    e.texture = std::move(t);
    return D3D_OK;
}

// Turns a list text into frames, each a duration and a ref to an ordinary entry. Frames are loaded
// with reuse, so lists naming the same image share one entry, and releasing a list leaves its
// frames' entries alone.
void TTextureManager::LoadList(int index, const uint8_t* text, size_t size, bool fromDisk) {
    ReleaseObject(entries[index]);
    const std::vector<TIflRecord> records = ParseIflList(reinterpret_cast<const char*>(text), size);
    // A copy is needed because Load below can move the entries while their folder text is still in
    // use.
    char folder[kTextureNameLength];
    CopyText(folder, entries[index].folder);
    std::vector<Frame> frames;
    for (const TIflRecord& r : records) {
        // A list inside a list could name itself: refused.
        if (IsListName(r.name)) {
            g_Log.WriteLine("Texture %s not loaded", r.name);
            continue;
        }
        Frame f;
        f.duration = r.duration;
        f.ref = Load(r.name, folder, true);  // may grow the list: no references held across it
        // A frame whose image failed is kept with its duration. The timing of the list is
        // unchanged, and nothing is bound while that frame's turn lasts.
        frames.push_back(f);
    }
    Entry& e = entries[index];
    e.frames = std::move(frames);
    e.kind = TK_Animated;
    e.time = 0;
    e.fromData = true;
    // A list read from disk counts as loaded even with no frames, so loading it again with reuse
    // does not read the file again. It then resolves to no texture.
    e.loaded = !e.frames.empty() || fromDisk;
}

// Makes an unnamed entry without image data. If the requested size fails, one more try is made
// with a square of at most kCreateRetrySide, and the entry records that size. Callers that depend
// on dimensions should read them back with WidthOf and HeightOf.
TTextureRef TTextureManager::Create(uint32_t width, uint32_t height, TTextureKind kind, D3DFORMAT format, bool reuse) {
    TTextureRef ref;
    ref.name[0] = '\0';
    if (reuse) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            if (!e.created || !e.loaded || e.kind != kind) continue;
            // A depth surface may be larger than asked: a request for 512 x 512 can be served by
            // one of 1024 x 1024. Other kinds must match exactly.
            const bool fits = kind == TK_DepthSurface ? e.width >= width && e.height >= height
                                                      : e.width == width && e.height == height;
            if (fits) {
                ref.index = int(i);
                return ref;
            }
        }
    }
    ref.index = Append("", "");
    Entry& e = entries[ref.index];
    e.created = true;
    e.width = width;
    e.height = height;
    e.kind = kind;
    e.format = format;
    GfxResult r = CreateObject(e);
    if (GfxFailed(r)) {
        e.width = e.height = std::min(maxTextureWidth, kCreateRetrySide);
        r = CreateObject(e);
    }
    e.loaded = !GfxFailed(r);
    if (!e.loaded) LogFailure(r, e.name);
    return ref;
}

// Builds the device object from the size, kind and format stored in the entry, which lets
// OnResetDevice call it again with no other input. Objects have a single level, and cubes take
// their side from the width alone. Depth surfaces skip the format check because their format is
// fixed below.
GfxResult TTextureManager::CreateObject(Entry& e) {
    GfxDevice* dev = Device();
    if (!dev || e.width == 0 || e.height == 0 || e.width > maxTextureWidth || e.height > maxTextureWidth)
        return D3DERR_INVALIDCALL;
    if (e.kind != TK_DepthSurface && GfxFormatRowBytes(e.format, 1) == 0) return D3DERR_INVALIDCALL;
    switch (e.kind) {
        case TK_Texture:
        case TK_RenderTarget:
            e.texture = dev->CreateTexture(e.width, e.height, 1,
                                           e.kind == TK_RenderTarget ? uint32_t(D3DUSAGE_RENDERTARGET) : uint32_t(D3DUSAGE_DYNAMIC),
                                           e.format);
            break;
        case TK_CubeMap:
        case TK_RenderTargetCube:
            e.texture = dev->CreateCubeTexture(e.width, 1, e.kind == TK_RenderTargetCube ? uint32_t(D3DUSAGE_RENDERTARGET) : 0u,
                                               e.format);
            break;
        case TK_DepthSurface:
            // Depth surfaces are always 16-bit, whatever was asked.
            e.depth = dev->CreateDepthStencilSurface(e.width, e.height, D3DFMT_D16);
            return e.depth ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
        default:
            return D3DERR_INVALIDCALL;
    }
    return e.texture ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

// Drops the entry's objects, first taking them out of the device's hands.
void TTextureManager::ReleaseObject(Entry& e) {
    GfxDevice* dev = Device();
    if (dev && e.texture) {
        for (uint32_t s = 0; s < kStages; ++s)
            if (dev->GetTexture(s) == e.texture.get()) dev->SetTexture(s, nullptr);
        if (dev->GetRenderTarget().texture == e.texture.get()) dev->SetRenderTarget(0, GfxSurface());
    }
    if (dev && e.depth && dev->GetDepthStencilSurface() == e.depth.get())
        dev->SetDepthStencilSurface(dev->AutoDepthStencil());
    // Saved targets that name the object would outlive it.
    for (int i = 0; i <= stackTop; ++i) {
        if (e.texture && stack[i].colour.texture == e.texture.get()) stack[i].colour = GfxSurface();
        if (e.depth && stack[i].depth == e.depth.get()) stack[i].depth = dev ? dev->AutoDepthStencil() : nullptr;
    }
    e.texture.reset();
    e.depth.reset();
    e.loaded = false;
}

// Gives the texture to show for an index, or null if there is none. For a list, durations are
// added up until the sum passes the current time: with frames of 0.1, 0.2 and 0.3 and a time of
// 0.25, the sums 0.1 and 0.3 select the second frame.
GfxTexture* TTextureManager::Resolve(int index) const {
    if (index < 0 || index >= int(entries.size()) || !entries[index].loaded) return nullptr;
    const Entry& e = entries[index];
    if (e.kind != TK_Animated) return e.texture.get();
    if (e.frames.empty()) return nullptr;
    float sum = 0;
    for (const Frame& f : e.frames) {
        sum += f.duration;
        if (sum > e.time) return f.ref.index >= 0 && f.ref.index < int(entries.size()) &&
                                        entries[f.ref.index].loaded && entries[f.ref.index].kind != TK_Animated
                                    ? entries[f.ref.index].texture.get()
                                    : nullptr;
    }
    // Reached when the time equals the full length, or when all durations are zero; the last frame
    // is shown then.
    const int last = e.frames.back().ref.index;
    return last >= 0 && last < int(entries.size()) && entries[last].loaded && entries[last].kind != TK_Animated
               ? entries[last].texture.get()
               : nullptr;
}

// An entry that is missing, unloaded or without a frame binds null, which clears the stage instead
// of leaving the previous texture on it.
GfxResult TTextureManager::Bind(uint32_t stage, const TTextureRef& ref) {
    GfxDevice* dev = Device();
    if (!dev || stage >= kStages) return D3DERR_INVALIDCALL;
    return dev->SetTexture(stage, Resolve(ref.index));
}

// The only place where list time advances, so call it once per rendered frame; any number of binds
// in between show the same picture.
void TTextureManager::Update(float seconds) {
    for (Entry& e : entries) {
        if (e.kind != TK_Animated) continue;
        float total = 0;
        for (const Frame& f : e.frames) total += f.duration;
        e.time += seconds;
        if (total != 0 && e.time > total) {
            // The same as taking the total off while the time exceeds it.
            e.time = std::fmod(e.time, total);
            // Repeated subtraction stops at the total, not at zero. With a total of 2, a time of
            // 2.5 becomes 0.5, but 4 becomes 2 and still shows the last frame.
            if (e.time == 0) e.time = total;
        }
    }
}

void TTextureManager::Release(const TTextureRef& ref) {
    if (Valid(ref)) ReleaseObject(entries[ref.index]);
}

void TTextureManager::ReleaseAll() {
    for (Entry& e : entries) ReleaseObject(e);
}

// Drops render targets, depth surfaces and textures made by Create. Textures loaded from images
// are left as they are.
void TTextureManager::OnLostDevice() {
    for (Entry& e : entries) {
        const bool deviceBound = (e.created && e.kind == TK_Texture) || e.kind == TK_RenderTarget ||
                                 e.kind == TK_DepthSurface || e.kind == TK_RenderTargetCube;
        if (deviceBound) ReleaseObject(e);
    }
}

// Makes the objects anew from the stored description, under the same indexes, so refs held by
// callers work again. Their former contents are not brought back and must be drawn or written
// again.
void TTextureManager::OnResetDevice() {
    for (Entry& e : entries) {
        const bool deviceBound = (e.created && e.kind == TK_Texture) || e.kind == TK_RenderTarget ||
                                 e.kind == TK_DepthSurface || e.kind == TK_RenderTargetCube;
        if (!deviceBound || !e.created) continue;
        const GfxResult r = CreateObject(e);
        e.loaded = !GfxFailed(r);
        if (!e.loaded) LogFailure(r, e.name);
    }
}

// The number is a face for cubes, where level 0 is used, a mip level for flat textures, and is
// ignored for depth surfaces. A result with valid unset means there is nothing to render to.
TTextureSurface TTextureManager::GetSurface(const TTextureRef& ref, uint32_t levelOrFace) {
    TTextureSurface s;
    if (!Valid(ref) || !entries[ref.index].loaded) return s;
    const Entry& e = entries[ref.index];
    if (e.kind == TK_DepthSurface) {
        s.depth = e.depth.get();
        s.valid = s.depth != nullptr;
        return s;
    }
    GfxTexture* t = e.texture.get();
    if (!t || t->Type() == GfxTextureType::Volume) return s;
    if (t->Type() == GfxTextureType::Cube) {
        if (levelOrFace >= 6) return s;
        s.colour = GfxSurface{t, 0, levelOrFace};
    } else {
        if (levelOrFace >= t->Levels()) return s;
        s.colour = GfxSurface{t, levelOrFace, 0};
    }
    s.valid = true;
    return s;
}

void* TTextureManager::LockRect(const TTextureRef& ref, uint32_t level, int* pitch) {
    if (!Valid(ref)) return nullptr;
    Entry& e = entries[ref.index];
    // The type is checked as well as the kind because cube and volume images loaded from files
    // also carry TK_Texture. A lock that succeeds must be ended with UnlockRect on the same level.
    if (!e.loaded || !e.texture || (e.kind != TK_Texture && e.kind != TK_RenderTarget) ||
        e.texture->Type() != GfxTextureType::Texture2D)
        return nullptr;
    GfxLockedRect rect;
    if (e.texture->LockRect(level, &rect, 0, nullptr, D3DLOCK_DISCARD) != D3D_OK) return nullptr;
    e.opaque = false;  // whatever is written may have alpha
    if (pitch) *pitch = rect.Pitch;
    return rect.pBits;
}

void* TTextureManager::LockRect(const TTextureRef& ref, uint32_t level, int* pitch, const GfxRect& r) {
    if (!Valid(ref)) return nullptr;
    Entry& e = entries[ref.index];
    if (!e.loaded || !e.texture || (e.kind != TK_Texture && e.kind != TK_RenderTarget) ||
        e.texture->Type() != GfxTextureType::Texture2D)
        return nullptr;
    GfxLockedRect rect;
    if (e.texture->LockRect(level, &rect, 0, &r, D3DLOCK_DISCARD) != D3D_OK) return nullptr;
    if (pitch) *pitch = rect.Pitch;
    return rect.pBits;
}

void TTextureManager::UnlockRect(const TTextureRef& ref, uint32_t level) {
    if (!Valid(ref)) return;
    Entry& e = entries[ref.index];
    if (e.texture && (e.kind == TK_Texture || e.kind == TK_RenderTarget)) e.texture->UnlockRect(level);
}

// Reads every level of every face back from the device and writes them as DDS. A list has no
// texture of its own and is refused like a depth surface.
bool TTextureManager::Save(const TTextureRef& ref, const char* path) {
    if (!Valid(ref) || !path) return false;
    const Entry& e = entries[ref.index];
    const GfxTexture* t = e.loaded ? e.texture.get() : nullptr;
    if (!t) {
        // Depth surfaces hold nothing that a DDS file could carry back.
        g_Log.WriteLine("Texture %s not saved to %s", e.name, path);
        return false;
    }
    TImageData image;
    TImageInfo& info = image.info;
    info.width = t->Width();
    info.height = t->Height();
    info.depth = t->Depth();
    info.mipLevels = t->Levels();
    info.format = t->Format();
    info.kind = t->Type() == GfxTextureType::Cube     ? TImageKind::Cube
                : t->Type() == GfxTextureType::Volume ? TImageKind::Volume
                                                      : TImageKind::Texture;
    const uint32_t faces = info.kind == TImageKind::Cube ? 6 : 1;
    image.surfaces.resize(faces);
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t level = 0; level < info.mipLevels; ++level) {
            image.surfaces[f].emplace_back();
            if (!t->Read(level, f, image.surfaces[f].back())) return false;
        }
    const std::vector<uint8_t> bytes = EncodeDDS(image);
    FILE* file = std::fopen(ResolvePath(path).c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered data may reach the disk only on closing, so a full disk can show up here after
    // fwrite reported success.
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) g_Log.WriteLine("Texture %s not saved to %s", e.name, path);
    return ok;
}

void TTextureManager::SetRenderTarget(const TTextureRef& colour, uint32_t levelOrFace, const TTextureRef& depth) {
    GfxDevice* dev = Device();
    const TTextureSurface c = GetSurface(colour, levelOrFace);
    // A depth surface passed as the colour target is valid but has no colour texture, hence the
    // second test. On refusal both current targets stay as they were.
    if (!dev || !c.valid || !c.colour.texture) return;
    dev->SetRenderTarget(0, c.colour);
    dev->SetDepthStencilSurface(GetSurface(depth, 0).depth);
}

// Saves the current targets without changing them; the caller sets new ones afterwards and calls
// PopRenderTarget to return. stackTop is the index of the newest pair, -1 when the stack is empty.
void TTextureManager::PushRenderTarget() {
    GfxDevice* dev = Device();
    if (!dev) return;
    if (stackTop + 1 >= kTargetStackLevels) {
        g_Log.WriteLine("Render target stack full: push refused");
        return;
    }
    ++stackTop;
    stack[stackTop].colour = dev->GetRenderTarget();
    stack[stackTop].depth = dev->GetDepthStencilSurface();
}

void TTextureManager::PopRenderTarget() {
    GfxDevice* dev = Device();
    if (!dev || stackTop < 0) return;
    // Copied out first because the slot is cleared before the device is set, so the stack keeps no
    // pointers to targets it no longer saves.
    const TargetPair pair = stack[stackTop];
    stack[stackTop] = TargetPair();
    --stackTop;
    dev->SetRenderTarget(0, pair.colour);
    dev->SetDepthStencilSurface(pair.depth);
}

bool TTextureManager::IsLoaded(int i) const { return i >= 0 && i < Count() && entries[i].loaded; }

// True only if nothing drawn with this entry can show blending. A list qualifies when it has
// frames and every one of them is loaded, is not itself a list and is opaque, since any of them
// may be on screen.
bool TTextureManager::IsOpaque(int i) const {
    if (!IsLoaded(i)) return false;
    const Entry& e = entries[i];
    if (e.kind != TK_Animated) return e.opaque;
    for (const Frame& f : e.frames)
        if (f.ref.index == i || !IsLoaded(f.ref.index) || entries[f.ref.index].kind == TK_Animated ||
            !entries[f.ref.index].opaque)
            return false;
    return !e.frames.empty();
}
// These lookups accept any index and answer out-of-range ones with a neutral value. The text
// returned for a valid index lives inside the entry, so it must not be kept across a load or
// Create that may move the list.
const char* TTextureManager::NameOf(int i) const { return i >= 0 && i < Count() ? entries[i].name : ""; }
const char* TTextureManager::FolderOf(int i) const { return i >= 0 && i < Count() ? entries[i].folder : ""; }
TTextureKind TTextureManager::KindOf(int i) const { return i >= 0 && i < Count() ? entries[i].kind : TK_Texture; }
// Gives the entry's own texture, which is null for a list; the current frame is chosen by Resolve.
GfxTexture* TTextureManager::Texture(int i) const { return i >= 0 && i < Count() ? entries[i].texture.get() : nullptr; }
GfxDepthSurface* TTextureManager::DepthSurface(int i) const {
    return i >= 0 && i < Count() ? entries[i].depth.get() : nullptr;
}
float TTextureManager::AnimationTime(int i) const { return i >= 0 && i < Count() ? entries[i].time : 0; }
// The size recorded by Create, which is the reduced square if its first attempt failed.
uint32_t TTextureManager::WidthOf(int i) const { return i >= 0 && i < Count() ? entries[i].width : 0; }
uint32_t TTextureManager::HeightOf(int i) const { return i >= 0 && i < Count() ? entries[i].height : 0; }

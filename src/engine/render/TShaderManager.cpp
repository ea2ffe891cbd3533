/*
 * Loads shader programs and effects from a folder or an archive, finds them by name and binds them
 * on g_Device. Loading fills separate lists of vertex programs, pixel programs and effects; a find
 * returns a TShaderRef holding an index into one list, which the setters and binders turn back
 * into an object. An effect is drawn as BeginTechnique, then BeginPass and EndPass per pass, then
 * EndTechnique, which puts back the render states and programs it replaced. One technique is open
 * at a time. A generation counter makes parameter handles stale when the effect list changes.
 */
#include "engine/render/TShaderManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <strings.h>

#include "log/TLogFile.h"
#include "engine/files/DataPaths.h"
#include "engine/files/ModelFileAccess.h"
#include "engine/render/TEffect.h"
#include "engine/archive/TMediaArchive.h"
#include "engine/render/TRenderDevice.h"
#include "platform/GfxShader.h"
#include "platform/PathResolver.h"
#include "platform/TextUtil.h"

TShaderManager g_Shaders;

namespace {
enum class FileKind { None, Vertex, Pixel, Effect };

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The length test comes first, so the pointer cannot land before the start of a short name.
    return s.size() >= n && EqualsNoCase(s.c_str() + s.size() - n, suffix);
}

// Disk files: every extension without regard to case.
FileKind KindOfFile(const std::string& name) {
    if (EndsWithNoCase(name, ".vsh")) return FileKind::Vertex;
    if (EndsWithNoCase(name, ".psh")) return FileKind::Pixel;
    if (EndsWithNoCase(name, ".fx")) return FileKind::Effect;
    return FileKind::None;
}

// Archive entries: "vsh" and "psh" in any case, "fx" in lower case only.
FileKind KindOfArchiveName(const std::string& name) {
    if (EndsWithNoCase(name, "vsh")) return FileKind::Vertex;
    if (EndsWithNoCase(name, "psh")) return FileKind::Pixel;
    // "glow.FX" is therefore an effect on disk but is skipped in an archive.
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "fx") == 0) return FileKind::Effect;
    return FileKind::None;
}

// Entry names are name + extension; compared in place, as effects are looked
// up by name every frame and a joined copy would cost an allocation each.
int FindEntry(const auto& list, const char* name, const char* extension) {
    if (!name) return -1;
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < list.size(); ++i) {
        // For "blur", the entry "blur2.fx" matches four characters but leaves "2.fx", which is not
        // ".fx", so it is passed over. The first match wins when a name was loaded twice.
        const char* entry = list[i].name;
        // A shorter entry differs from name at its end, so entry + length stays inside it.
        if (strncasecmp(entry, name, length) == 0 && EqualsNoCase(entry + length, extension)) return int(i);
    }
    return -1;
}

TShaderRef MakeRef(const char* name, int index) {
    TShaderRef ref;
    CopyText(ref.name, name);
    ref.index = index;
    return ref;
}

// Null covers both a bad index, such as the -1 of a failed find, and an entry whose program did
// not compile.
GfxShader* At(const auto& list, int index) {
    return index >= 0 && index < int(list.size()) ? list[index].shader.get() : nullptr;
}
}  // namespace

TShaderManager::TShaderManager() = default;
TShaderManager::~TShaderManager() = default;

void TShaderManager::Fail(const char* name, const std::string& message) {
    g_Log.WriteLine("Cannot compile %s", name);
    if (!message.empty()) g_Log.WriteLine("%s", message.c_str());
    failures.push_back({name, message});
}

// The entry is kept even when compiling fails, so its text is there for OnResetDevice to try
// again. With no device, a readable program also gets an entry without a shader and is recorded as
// a failure with an empty message.
void TShaderManager::AddShader(bool vertex, const char* name, const char* folder, const std::string& source,
                               bool readable) {
    files.push_back(std::string(folder) + name);
    std::vector<ShaderEntry>& list = vertex ? vertexShaders : pixelShaders;
    ShaderEntry e;
    CopyText(e.name, name);
    CopyText(e.folder, folder);
    e.source = source;
    GfxDevice* dev = g_Device.GetDevice();
    std::string errors = readable ? "" : "file could not be read";
    if (readable && dev)
        e.shader = vertex ? dev->CreateVertexShader(source, &errors) : dev->CreatePixelShader(source, &errors);
    if (!e.shader) Fail(e.name, errors);
    list.push_back(std::move(e));
}

// Unlike a program, an effect that fails is dropped: it stays in files and failures but takes no
// index, so a later find returns -1.
void TShaderManager::AddEffect(const char* name, const char* folder, const std::string& source, bool readable) {
    files.push_back(std::string(folder) + name);
    EffectEntry e;
    CopyText(e.name, name);
    CopyText(e.folder, folder);
    e.effect = std::make_unique<TEffect>();
    // Preset because an unreadable file short-circuits the test below and never reaches Create.
    std::string errors = "file could not be read";
    if (!readable || !e.effect->Create(source.data(), source.size(), &errors)) {
        Fail(e.name, errors);
        return;
    }
    effects.push_back(std::move(e));
    // Handles from FindParameter made before this point stop working, so look them up once loading
    // is done.
    ++generation;
}

// Returns how many files failed in this call alone: with 2 failures before and 5 after, the result
// is 3.
int TShaderManager::LoadFolder(const char* folder) {
    const size_t failedBefore = failures.size();
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, and the result is 0.
    for (const auto& item : std::filesystem::directory_iterator(ResolvePath(folder), ec))
        if (item.is_regular_file(ec) && KindOfFile(item.path().filename().string()) != FileKind::None)
            names.push_back(item.path().filename().string());
    // Directory order is unspecified; sorting gives the entries the same indices on every run over
    // the same files.
    std::sort(names.begin(), names.end());
    const std::string entryFolder = std::string(folder) + "\\";
    // One pass per kind, so files and failures are ordered by kind first and by name within it.
    for (FileKind kind : {FileKind::Vertex, FileKind::Pixel, FileKind::Effect})
        for (const std::string& name : names) {
            if (KindOfFile(name) != kind) continue;
            std::vector<uint8_t> bytes;
            const bool readable = ReadModelFile((entryFolder + name).c_str(), bytes);
            const std::string source(bytes.begin(), bytes.end());
            if (kind == FileKind::Effect)
                AddEffect(name.c_str(), entryFolder.c_str(), source, readable);
            else
                AddShader(kind == FileKind::Vertex, name.c_str(), entryFolder.c_str(), source, readable);
        }
    return int(failures.size() - failedBefore);
}

// Unpacked runs read the folder, packed runs the archive, whose entries keep the order of its
// list. Neither path clears what was loaded before: after a second load without Clear, finds still
// return the first entry of a name.
void TShaderManager::LoadAll(PlatformWindow*) {
    if (!IsPacked) {
        LoadFolder(kFolder);
        return;
    }
    const TMediaArchive& archive = OwnMediaArchive();
    TArchiveEntry* list = nullptr;
    ListArchive(archive, &list);
    const size_t prefix = std::strlen(kArchiveFolder);
    for (TArchiveEntry* a = list; a; a = a->next) {
        // The prefix is compared with regard to case, and an entry that is nothing but the folder
        // prefix is skipped too.
        if (!a->name || std::strlen(a->name) <= prefix || std::strncmp(a->name, kArchiveFolder, prefix) != 0)
            continue;
        const FileKind kind = KindOfArchiveName(a->name);
        if (kind == FileKind::None) continue;
        char name[kShaderEntryNameLength], folder[kShaderEntryNameLength];
        FileNamePart(a->name, name);
        FolderPart(a->name, folder);
        // Starts null because it is freed below whether or not extraction succeeds, and free
        // accepts null. The text is copied into source before that.
        uint8_t* data = nullptr;
        size_t size = 0;
        const bool readable = ExtractArchiveFile(&data, &size, a->name, archive, "");
        const std::string source = readable ? std::string(reinterpret_cast<char*>(data), size) : std::string();
        std::free(data);
        if (kind == FileKind::Effect)
            AddEffect(name, folder, source, readable);
        else
            AddShader(kind == FileKind::Vertex, name, folder, source, readable);
    }
    FreeArchiveList(list);
}

// A reference holds an index, not a pointer, so it outlives the recompiling in OnResetDevice. It
// carries no generation, so after Clear it must be looked up again.
TShaderRef TShaderManager::FindVertexShader(const char* name) const {
    return MakeRef(name, FindEntry(vertexShaders, name, ".vsh"));
}
TShaderRef TShaderManager::FindPixelShader(const char* name) const {
    return MakeRef(name, FindEntry(pixelShaders, name, ".psh"));
}
TShaderRef TShaderManager::FindEffect(const char* name) const { return MakeRef(name, FindEntry(effects, name, ".fx")); }

GfxShader* TShaderManager::VertexShader(int index) const { return At(vertexShaders, index); }
GfxShader* TShaderManager::PixelShader(int index) const { return At(pixelShaders, index); }
TEffect* TShaderManager::Effect(int index) const {
    return index >= 0 && index < int(effects.size()) ? effects[index].effect.get() : nullptr;
}
TEffect* TShaderManager::EffectOf(const TShaderRef& ref) const { return Effect(ref.index); }

// A null reference, or one without a compiled program, binds null for that stage. The indices are
// recorded even when there is no device.
void TShaderManager::SetShaders(const TShaderRef* vertex, const TShaderRef* pixel) {
    GfxDevice* dev = g_Device.GetDevice();
    currentVertex = vertex ? vertex->index : -1;
    currentPixel = pixel ? pixel->index : -1;
    if (!dev) return;
    dev->SetVertexShader(VertexShader(currentVertex));
    dev->SetPixelShader(PixelShader(currentPixel));
}

// The setters from here on quietly do nothing when the reference leads to no object. Program
// values go to the shader object itself, and OnResetDevice replaces that object without copying
// values across, so set them again after a reset.
void TShaderManager::SetVSFloat(const TShaderRef& ref, const char* name, float value) {
    if (GfxShader* s = VertexShader(ref.index)) s->SetFloat(name, value);
}
void TShaderManager::SetVSVector(const TShaderRef& ref, const char* name, const Vec4& value) {
    if (GfxShader* s = VertexShader(ref.index)) s->SetVector(name, value);
}
void TShaderManager::SetVSMatrix(const TShaderRef& ref, const char* name, const Matrix& value) {
    if (GfxShader* s = VertexShader(ref.index)) s->SetMatrix(name, value);
}
void TShaderManager::SetPSFloatArray(const TShaderRef& ref, const char* name, const float* values, uint32_t count) {
    if (GfxShader* s = PixelShader(ref.index)) s->SetFloatArray(name, values, count);
}
void TShaderManager::SetPSVector(const TShaderRef& ref, const char* name, const Vec4& value) {
    if (GfxShader* s = PixelShader(ref.index)) s->SetVector(name, value);
}

void TShaderManager::SetFloat(const TShaderRef& ref, const char* name, float value) {
    if (TEffect* e = EffectOf(ref)) e->SetFloat(name, value);
}
void TShaderManager::SetFloatArray(const TShaderRef& ref, const char* name, const float* values, uint32_t count) {
    if (TEffect* e = EffectOf(ref)) e->SetFloatArray(name, values, count);
}
void TShaderManager::SetVectorArray(const TShaderRef& ref, const char* name, const Vec4* values, uint32_t count) {
    if (TEffect* e = EffectOf(ref)) e->SetVectorArray(name, values, count);
}
void TShaderManager::SetMatrix(const TShaderRef& ref, const char* name, const Matrix& value) {
    if (TEffect* e = EffectOf(ref)) e->SetMatrix(name, value);
}
void TShaderManager::SetMatrixArray(const TShaderRef& ref, const char* name, const Matrix* values, uint32_t count) {
    if (TEffect* e = EffectOf(ref)) e->SetMatrixArray(name, values, count);
}
// Nothing to flush: the manager queues no values, as each setter hands its value straight to the
// effect.
void TShaderManager::CommitChanges(const TShaderRef&) {}

bool TShaderManager::HasTechnique(const TShaderRef& ref, const char* technique) {
    TEffect* e = EffectOf(ref);
    return e && e->FindTechnique(technique) >= 0;
}

// The handle saves the search by name on later sets. It is stamped with the current generation, so
// adding an effect or calling Clear makes it stale.
TShaderParam TShaderManager::FindParameter(const TShaderRef& ref, const char* name) {
    TShaderParam p;
    if (TEffect* e = EffectOf(ref)) {
        p.effect = ref.index;
        p.index = e->FindParameter(name);
        p.generation = generation;
    }
    return p;
}

void TShaderManager::SetFloatArray(const TShaderParam& p, const float* values, uint32_t count) {
    // A stale handle is ignored, since its index could by now belong to a different effect.
    if (p.generation != generation) return;
    if (TEffect* e = Effect(p.effect)) e->SetParameter(p.index, values, count);
}
void TShaderManager::SetMatrix(const TShaderParam& p, const Matrix& value) { SetFloatArray(p, &value.m[0][0], 16); }
// Passes the matrices as one run of floats, 16 each, so 3 matrices become 48 values. This relies
// on Matrix holding nothing but its 16 elements.
void TShaderManager::SetMatrixArray(const TShaderParam& p, const Matrix* values, uint32_t count) {
    if (values) SetFloatArray(p, &values->m[0][0], count * 16);
}

void TShaderManager::BeginTechnique(const TShaderRef& ref, const char* technique) {
    TEffect* e = EffectOf(ref);
    GfxDevice* dev = g_Device.GetDevice();
    if (!e || !dev) return;
    // There is one set of saved states and programs, so an open technique must be ended before it
    // is reused. Doing it first also means the programs saved below are those from outside either
    // technique.
    if (currentEffect >= 0) EndTechnique(MakeRef("", currentEffect));
    currentEffect = ref.index;
    currentTechnique = e->FindTechnique(technique);
    passCount = e->PassCount(currentTechnique);
    nextPass = 0;
    saved.clear();
    savedVertex = dev->GetVertexShader();
    savedPixel = dev->GetPixelShader();
}

// Sets a state, keeping its first value for EndTechnique.
void TShaderManager::SetSaved(D3DRENDERSTATETYPE state, uint32_t value) {
    bool known = false;
    for (const SavedState& s : saved) known = known || s.state == state;
    // If the cull mode was CCW, a pass sets NONE and reflection then sets CW, only CCW is stored,
    // and that is what comes back.
    if (!known) saved.push_back({state, g_Device.GetRenderState(state)});
    g_Device.SetRenderState(state, value);
}

// Returns false once the passes are used up, so it can drive a loop. EndPass does the advancing;
// without it the same pass would begin again each time.
bool TShaderManager::BeginPass(const TShaderRef& ref) {
    TEffect* e = EffectOf(ref);
    GfxDevice* dev = g_Device.GetDevice();
    if (!e || !dev || ref.index != currentEffect || nextPass >= passCount) return false;
    const TEffectPass& pass = e->Pass(currentTechnique, nextPass);
    dev->SetVertexShader(e->Program(pass.vertex));
    dev->SetPixelShader(e->Program(pass.pixel));
    // States set by an earlier pass stay in force here unless this pass sets them too; they are
    // undone only in EndTechnique.
    for (const TEffectState& s : pass.states) SetSaved(s.state, s.value);
    // Comes after the pass's own states so that it overrides any cull mode they set.
    if (reflection) SetSaved(D3DRS_CULLMODE, D3DCULL_CW);
    return true;
}

// Only moves on to the next pass; programs and states stay bound until the next BeginPass or
// EndTechnique.
void TShaderManager::EndPass(const TShaderRef& ref) {
    if (ref.index >= 0 && ref.index == currentEffect && nextPass < passCount) ++nextPass;
}

void TShaderManager::EndTechnique(const TShaderRef& ref) {
    GfxDevice* dev = g_Device.GetDevice();
    // The test for a negative index matters: with no technique open currentEffect is -1, and a
    // reference from a failed find would otherwise match it. A second call for the same effect
    // does nothing.
    if (ref.index < 0 || ref.index != currentEffect || !dev) return;
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) g_Device.SetRenderState(it->state, it->value);
    saved.clear();
    dev->SetVertexShader(savedVertex);
    dev->SetPixelShader(savedPixel);
    savedVertex = savedPixel = nullptr;
    currentEffect = currentTechnique = -1;
    passCount = nextPass = 0;
}

void TShaderManager::OnLostDevice() {}

// Resets the bookkeeping without touching the device: saved states are dropped, not put back, so
// end an open technique first. Raising the generation disables existing parameter handles.
void TShaderManager::Clear() {
    ++generation;
    vertexShaders.clear();
    pixelShaders.clear();
    effects.clear();
    failures.clear();
    files.clear();
    saved.clear();
    currentVertex = currentPixel = currentEffect = currentTechnique = -1;
    passCount = nextPass = 0;
    savedVertex = savedPixel = nullptr;
}

// Programs are compiled again from the text kept at load, so a packed run
// needs no files; handles and the programs in use stay as they were.
void TShaderManager::OnResetDevice() {
    GfxDevice* dev = g_Device.GetDevice();
    if (!dev) return;
    for (bool vertex : {true, false}) {
        for (ShaderEntry& e : vertex ? vertexShaders : pixelShaders) {
            // An entry without text, such as an unreadable archive file, has nothing to compile.
            if (e.source.empty()) continue;
            std::string errors;
            auto fresh = vertex ? dev->CreateVertexShader(e.source, &errors) : dev->CreatePixelShader(e.source, &errors);
            // A failure here is logged but not added to failures, and the entry is left without a
            // shader until a later reset succeeds.
            if (!fresh) {
                g_Log.WriteLine("Cannot compile %s", e.name);
                if (!errors.empty()) g_Log.WriteLine("%s", errors.c_str());
            }
            // Must run before the assignment below, which destroys the old shader while the device
            // may still have it bound. The test of e.shader stops an empty entry from matching a
            // device with no program bound.
            if (vertex && dev->GetVertexShader() == e.shader.get() && e.shader) dev->SetVertexShader(fresh.get());
            if (!vertex && dev->GetPixelShader() == e.shader.get() && e.shader) dev->SetPixelShader(fresh.get());
            e.shader = std::move(fresh);
        }
    }
}

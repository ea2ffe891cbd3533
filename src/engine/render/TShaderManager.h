// The shader cache (g_Shaders): every vertex program (.vsh), pixel program
// (.psh) and effect (.fx) of the shader folder, compiled once at start and
// found by name without regard to case; constants set by name; effect
// techniques run pass by pass. Programs are GLSL 330 written to the gfx
// layer's conventions (platform/GfxShader.h); effects are our own text
// format (data/Shaders/EffectFormat.md). A program that does not compile
// keeps its entry and selects the fixed stage; an effect that does not
// compile is left out. Both are logged with the compiler's message.
// Depends on the render device (g_Device), the effect parser, the media
// archive, the model file access (reading files) and the log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/GfxTypes.h"
#include "platform/Math3D.h"

class GfxShader;
class PlatformWindow;
class TEffect;

constexpr int kShaderRefNameLength = 128;
constexpr int kShaderEntryNameLength = 256;

struct TShaderRef {
    char name[kShaderRefNameLength] = "";  // without extension
    int index = -1;
};

// An effect parameter found once (FindParameter), set without a search by
// name; it names nothing once the effect list is reloaded or cleared.
struct TShaderParam {
    int effect = -1;
    int index = -1;
    uint64_t generation = 0;
};

// A file that did not compile and why.
struct TShaderFailure {
    std::string file;
    std::string message;
};

class TShaderManager {
public:
    static constexpr const char* kFolder = "Data//Shaders";
    static constexpr const char* kArchiveFolder = "Data\\Shaders";

    TShaderManager();
    ~TShaderManager();
    TShaderManager(const TShaderManager&) = delete;
    TShaderManager& operator=(const TShaderManager&) = delete;

    // Compiles the shader folder, from the disk or (packed) from the media archive.
    void LoadAll(PlatformWindow* window);
    // Compiles every .vsh, .psh and .fx of one folder on disk (in name order),
    // appending to the lists. Returns the number of failures.
    int LoadFolder(const char* folder);

    TShaderRef FindVertexShader(const char* name) const;
    TShaderRef FindPixelShader(const char* name) const;
    TShaderRef FindEffect(const char* name) const;

    // Null or -1 handles select the fixed stage.
    void SetShaders(const TShaderRef* vertex, const TShaderRef* pixel);

    void SetVSFloat(const TShaderRef& ref, const char* name, float value);
    void SetVSVector(const TShaderRef& ref, const char* name, const Vec4& value);
    void SetVSMatrix(const TShaderRef& ref, const char* name, const Matrix& value);
    void SetPSFloatArray(const TShaderRef& ref, const char* name, const float* values, uint32_t count);
    void SetPSVector(const TShaderRef& ref, const char* name, const Vec4& value);

    void SetFloat(const TShaderRef& ref, const char* name, float value);
    void SetFloatArray(const TShaderRef& ref, const char* name, const float* values, uint32_t count);
    void SetVectorArray(const TShaderRef& ref, const char* name, const Vec4* values, uint32_t count);
    void SetMatrix(const TShaderRef& ref, const char* name, const Matrix& value);
    void SetMatrixArray(const TShaderRef& ref, const char* name, const Matrix* values, uint32_t count);
    // For parameters set every frame: found once, then set by handle.
    TShaderParam FindParameter(const TShaderRef& ref, const char* name);
    void SetFloatArray(const TShaderParam& param, const float* values, uint32_t count);
    void SetMatrix(const TShaderParam& param, const Matrix& value);
    void SetMatrixArray(const TShaderParam& param, const Matrix* values, uint32_t count);
    // Changes whenever handles found before may name something else: the
    // effect list was loaded again or cleared.
    uint64_t Generation() const { return generation; }
    // Parameters reach the programs as they are set; kept for callers that
    // change them between passes.
    void CommitChanges(const TShaderRef& ref);

    // An unknown technique runs no pass.
    void BeginTechnique(const TShaderRef& ref, const char* technique);
    // Whether the effect has a technique of that name.
    bool HasTechnique(const TShaderRef& ref, const char* technique);
    bool BeginPass(const TShaderRef& ref);
    void EndPass(const TShaderRef& ref);
    // Ends the effect and restores the states and programs its passes changed.
    void EndTechnique(const TShaderRef& ref);
    void SetReflectionPass(bool on) { reflection = on; }

    void OnLostDevice();
    void OnResetDevice();
    // Forgets every program and effect, for a device that goes away for
    // good (handles found before name nothing afterwards).
    void Clear();

    int VertexShaderCount() const { return int(vertexShaders.size()); }
    int PixelShaderCount() const { return int(pixelShaders.size()); }
    int EffectCount() const { return int(effects.size()); }
    // The compiled object; null for a failed or unknown entry. Owned by the cache.
    GfxShader* VertexShader(int index) const;
    GfxShader* PixelShader(int index) const;
    TEffect* Effect(int index) const;
    const std::vector<TShaderFailure>& Failures() const { return failures; }
    // Every program and effect file read, as folder + name, in load order;
    // also those that did not compile (the export ships them all).
    const std::vector<std::string>& Files() const { return files; }

    bool IsPacked = false;

private:
    struct ShaderEntry {
        char name[kShaderEntryNameLength] = "";
        char folder[kShaderEntryNameLength] = "";
        std::unique_ptr<GfxShader> shader;
        std::string source;  // kept so a reset compiles again without the files
    };
    struct EffectEntry {
        char name[kShaderEntryNameLength] = "";
        char folder[kShaderEntryNameLength] = "";
        std::unique_ptr<TEffect> effect;
    };
    struct SavedState {
        D3DRENDERSTATETYPE state;
        uint32_t value;
    };

    void AddShader(bool vertex, const char* name, const char* folder, const std::string& source, bool readable);
    void AddEffect(const char* name, const char* folder, const std::string& source, bool readable);
    void Fail(const char* name, const std::string& message);
    TEffect* EffectOf(const TShaderRef& ref) const;
    void SetSaved(D3DRENDERSTATETYPE state, uint32_t value);

    std::vector<ShaderEntry> vertexShaders, pixelShaders;
    std::vector<EffectEntry> effects;
    std::vector<TShaderFailure> failures;
    std::vector<std::string> files;
    int currentVertex = -1, currentPixel = -1;
    int currentEffect = -1, currentTechnique = -1, passCount = 0, nextPass = 0;
    std::vector<SavedState> saved;
    GfxShader* savedVertex = nullptr;
    GfxShader* savedPixel = nullptr;
    bool reflection = false;
    uint64_t generation = 1;
};

extern TShaderManager g_Shaders;

// Writing an imported model into a Data folder that may hold other models
// already, and its summary.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "contentio/ModelImporter.h"
#include "contentio/ModelWriters.h"
#include "platform/ImageCodec.h"
#include "platform/TextUtil.h"

namespace fs = std::filesystem;

namespace {
// Control characters turn into spaces, so a name taken from the model stays on its one line of the
// summary. The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
// otherwise compare below 0x20 and be blanked.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    return out;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Names in a folder, lower case: the archive a scene is packed into
// ignores case, so two names that differ only in case are one file there.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty set, and an error on the way ends the loop
    // with the names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(Lower(it->path().filename().string()));
    return names;
}

// The first name tried is the bare one: "wolf" for 1, then "wolf_2", "wolf_3".
std::string Numbered(const std::string& stem, int n) { return n < 2 ? stem : stem + "_" + std::to_string(n); }

// Whether the file at path already holds what the texture would write.
bool SameTexture(const fs::path& path, const TImportedTexture& t) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A texture kept as file bytes is compared byte for byte. One held as pixels is compared after
    // decoding, since the same picture may be packed into different PNG bytes.
    if (!t.bytes.empty()) return bytes == t.bytes;
    TImageData image;
    if (!DecodeImage(bytes.data(), bytes.size(), image) || image.info.width != t.width ||
        image.info.height != t.height || image.surfaces.empty() || image.surfaces[0].empty())
        return false;
    const std::vector<uint8_t>& bgra = image.surfaces[0][0];
    if (bgra.size() != t.argb.size() * 4) return false;
    for (size_t i = 0; i < t.argb.size(); ++i) {
        // The decoder's bytes are read as blue, green, red, alpha and packed as 0xAARRGGBB: 10 20
        // 30 FF in hex becomes 0xFF302010.
        const uint32_t p = uint32_t(bgra[i * 4 + 3]) << 24 | uint32_t(bgra[i * 4 + 2]) << 16 |
                           uint32_t(bgra[i * 4 + 1]) << 8 | bgra[i * 4];
        if (p != t.argb[i]) return false;
    }
    return true;
}

// The model's name, made free in the folder: its mesh, its graph and
// every clip file it writes.
std::string FreeModelName(const TImportedModel& model, const std::set<std::string>& meshes,
                          const std::set<std::string>& anims) {
    for (int n = 1;; ++n) {
        const std::string name = Numbered(model.name, n);
        bool taken = meshes.count(Lower(name + ".emd")) || meshes.count(Lower(name + ".eap"));
        // A clip file starts with the model's name, so its tail is put behind the name being
        // tried: for "wolf_run.esa" and n = 2 this looks for "wolf_2_run.esa". One clash in either
        // folder rejects the number for the whole model, so mesh, graph and clips keep a common
        // name.
        for (const TImportedClip& c : model.clips)
            taken = taken || anims.count(Lower(name + c.file.substr(model.name.size())));
        if (!taken) return name;
    }
}
}  // namespace

// Names are settled in model before its first file is written, so an ImportSummary made afterwards
// shows the names used on disk. When a write fails, the files written before it stay.
bool WriteImportedModel(TImportedModel& model, const std::string& dir, std::string& error) {
    const fs::path root(dir);
    std::error_code ec;
    for (const char* sub : {"Meshes", "Anims", "Textures"}) {
        fs::create_directories(root / sub, ec);
        // What counts is whether the folder is there afterwards, whether it was just made or
        // existed before.
        if (!fs::is_directory(root / sub, ec)) {
            error = (root / sub).string() + ": cannot be made";
            return false;
        }
    }
    // Nothing the folder holds is overwritten: a model or texture name
    // already there gets a number, except a texture with the same picture,
    // which is shared.
    const std::string name = FreeModelName(model, NamesIn(root / "Meshes"), NamesIn(root / "Anims"));
    if (name != model.name) {
        model.warnings.push_back("the folder holds a model " + model.name + " already; written as " + name);
        // The order matters: the tail is cut by the length of the old model name, so the clips are
        // renamed before model.name changes. The graph is rebuilt last because it holds the clips'
        // file names and is derived from both.
        for (TImportedClip& c : model.clips) c.file = name + c.file.substr(model.name.size());
        model.name = name;
        BuildStarterGraph(model);
    }
    std::set<std::string> textures = NamesIn(root / "Textures");
    // Runs parallel to model.textures; a set entry means the folder's own file is used and the
    // write loop passes over it.
    std::vector<bool> skip(model.textures.size(), false);
    for (size_t i = 0; i < model.textures.size(); ++i) {
        TImportedTexture& t = model.textures[i];
        if (!textures.count(Lower(t.file))) {
            textures.insert(Lower(t.file));
            continue;
        }
        if (SameTexture(root / "Textures" / t.file, t)) {
            skip[i] = true;
            continue;
        }
        const fs::path file(t.file);
        std::string free;
        // The empty test forces a first pass. The number goes before the extension, so "skin.png"
        // is tried as "skin_2.png", then "skin_3.png".
        for (int n = 2; free.empty() || textures.count(Lower(free)); ++n)
            free = Numbered(file.stem().string(), n) + file.extension().string();
        textures.insert(Lower(free));
        for (TMeshMaterial& m : model.mesh.materials)
            for (int s = 0; s < m.textureCount && s < kMaxMaterialTextures; ++s)
                if (t.file == m.textures[s].name) CopyText(m.textures[s].name, free.c_str());
        model.warnings.push_back("the folder holds another " + t.file + " already; written as " + free);
        t.file = free;
    }

    auto fail = [&](const fs::path& p) {
        error = p.string() + ": cannot be written";
        return false;
    };
    const fs::path emd = root / "Meshes" / (model.name + ".emd");
    if (!WriteBinaryFile(emd.c_str(), WriteEmd(model.mesh, kEmdVersion306))) return fail(emd);
    for (const TImportedClip& c : model.clips) {
        const fs::path esa = root / "Anims" / c.file;
        if (!WriteBinaryFile(esa.c_str(), WriteEsa(c.clip))) return fail(esa);
    }
    // Without clips BuildStarterGraph leaves the graph empty, so no .eap is written.
    if (!model.clips.empty()) {
        const fs::path eap = root / "Meshes" / (model.name + ".eap");
        if (!WriteAnimGraphFile(eap.c_str(), model.graph)) return fail(eap);
    }
    for (size_t i = 0; i < model.textures.size(); ++i) {
        if (skip[i]) continue;
        const TImportedTexture& t = model.textures[i];
        const fs::path file = root / "Textures" / t.file;
        // Empty bytes mean the texture is held as pixels and has to be encoded; otherwise the
        // source file's bytes go out unchanged.
        const bool ok = t.bytes.empty() ? WritePngFile(file.string(), t.argb, t.width, t.height)
                                        : WriteBinaryFile(file.c_str(), t.bytes);
        if (!ok) return fail(file);
    }
    return true;
}

std::string ImportSummary(const TImportedModel& model) {
    std::string s;
    char line[512];
    std::snprintf(line, sizeof line, "model: %s\n", model.name.c_str());
    s += line;
    std::snprintf(line, sizeof line, "meshes: %d (%zu vertices, %zu triangles, %zu materials)\n", model.meshes,
                  model.vertices, model.triangles, model.mesh.materials.size());
    s += line;
    std::snprintf(line, sizeof line, "bones: %zu, locators: %zu\n", model.mesh.bones.size(),
                  model.mesh.attachments.size());
    s += line;
    std::snprintf(line, sizeof line, "clips: %zu\n", model.clips.size());
    s += line;
    for (const TImportedClip& c : model.clips) {
        // The clip length is in milliseconds: 1500 prints as "1.500 s".
        std::snprintf(line, sizeof line, "  %s: %.3f s (%s)\n", Printable(c.name).c_str(), c.clip.length / 1000.0,
                      c.file.c_str());
        s += line;
    }
    std::snprintf(line, sizeof line, "textures: %zu\n", model.textures.size());
    s += line;
    for (const TImportedTexture& t : model.textures) {
        std::snprintf(line, sizeof line, "  %s (%s)\n", t.file.c_str(), Printable(t.origin).c_str());
        s += line;
    }
    for (const std::string& w : model.warnings) s += "warning: " + w + "\n";
    return s;
}

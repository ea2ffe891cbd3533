// velmor-tool import MODEL --out DIR [--name NAME] [--scale S] [--up y|z] [--max-bones N]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ToolCommands.h"
#include "contentio/ModelImporter.h"

namespace {
// Turns the arguments of the import subcommand into a TImportOptions, a model path and an output
// folder, then runs the conversion. ImportModel fills a TImportedModel, WriteImportedModel stores
// it under the folder, and the text from ImportSummary goes to stdout. Bad arguments end with
// status 2 before the model is touched, while a failed import or write returns whatever ToolError
// gives.
const char kImportUsage[] =
    "usage: velmor-tool import MODEL --out DIR [--name NAME] [--scale S] [--up y|z] [--max-bones N]\n"
    "  Converts a glTF, FBX, OBJ, Collada (or other) model into a scene's Data folder DIR:\n"
    "  DIR/Meshes/NAME.emd and its starter animation graph NAME.eap, one DIR/Anims/NAME_<clip>.esa\n"
    "  an animation, and the textures its materials use in DIR/Textures. NAME defaults to the\n"
    "  model's file name; --scale multiplies the file's units, --up says which axis is up when\n"
    "  the file does not, --max-bones lowers the bone limit (the effects' palette holds 64).\n";

// Succeeds only if strtof used up the whole text, so "1.5x" and an empty string both fail. errno
// is cleared first because strtof sets it on a range error but never resets it. value is
// overwritten even when the result is false.
bool ParseFloat(const char* text, float& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text, &end);
    return end != text && *end == '\0' && errno == 0;
}

// The range check runs on the long, before the cast, so the narrowing to int cannot change the
// number. value keeps its old content on failure.
bool ParseInt(const char* text, int& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000) return false;
    value = static_cast<int>(v);
    return true;
}
}  // namespace

int ImportCommand(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kImportUsage, stderr);
        return 2;
    }
    // Help is looked for in a pass of its own, so it wins wherever it stands: "--out --help"
    // prints the usage instead of taking --help as the folder.
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i])) {
            std::fputs(kImportUsage, stdout);
            return 0;
        }
    std::string model, dir;
    TImportOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--out" || arg == "--name" || arg == "--scale" || arg == "--up" ||
                                arg == "--max-bones";
        // This check is what lets the branches below read argv[++i] without testing the bounds
        // again.
        if (takesValue && i + 1 >= argc) {
            ToolError("%s needs a value", arg.c_str());
            return 2;
        }
        if (arg == "--out") {
            dir = argv[++i];
        } else if (arg == "--name") {
            options.name = argv[++i];
        } else if (arg == "--scale") {
            // Written as !(scale > 0) rather than scale <= 0 so that NaN, which strtof accepts, is
            // refused too. i has already moved on, so argv[i] in the message is the value.
            if (!ParseFloat(argv[++i], options.scale) || !(options.scale > 0)) {
                ToolError("--scale needs a positive number, not '%s'", argv[i]);
                return 2;
            }
        } else if (arg == "--up") {
            const std::string up = argv[++i];
            if (up != "y" && up != "z") {
                ToolError("--up takes y or z, not '%s'", up.c_str());
                return 2;
            }
            options.up = up[0];
        } else if (arg == "--max-bones") {
            if (!ParseInt(argv[++i], options.maxBones) || options.maxBones < 1 ||
                options.maxBones > kSkinningPaletteBones) {
                ToolError("--max-bones takes 1 to %d, not '%s'", kSkinningPaletteBones, argv[i]);
                return 2;
            }
        } else if (model.empty()) {
            model = arg;
        } else {
            ToolError("import takes one MODEL (extra '%s')", arg.c_str());
            return 2;
        }
    }
    if (model.empty() || dir.empty()) {
        ToolError("import needs a MODEL and --out DIR (try velmor-tool import --help)");
        return 2;
    }
    TImportedModel imported;
    std::string error;
    if (!ImportModel(model, options, imported, error)) return ToolError("%s: %s", model.c_str(), error.c_str());
    if (!WriteImportedModel(imported, dir, error)) return ToolError("%s", error.c_str());
    std::fputs(ImportSummary(imported).c_str(), stdout);
    return 0;
}

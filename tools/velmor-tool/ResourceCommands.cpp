// velmor-tool resources: the resource bundle appended to a program.
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "platform/TResourceBundle.h"

namespace {

// Lists, extracts and replaces the resources in the bundle a program carries at its end. Each
// command opens the program through TResourceBundle and tells resources apart by type and numeric
// id. Attaching copies the present resources into memory, merges the given ones in and has
// WriteBundledExecutable produce the output, so nothing is written until the inputs have been
// read.
const char kUsage[] =
    "usage: velmor-tool resources list PROGRAM\n"
    "       velmor-tool resources extract PROGRAM TYPE ID OUTFILE\n"
    "       velmor-tool resources attach PROGRAM OUTPUT TYPE ID FILE [TYPE ID FILE...]\n"
    "\n"
    "attach writes OUTPUT as PROGRAM with its resources, the given ones added or\n"
    "replaced (the data archive is MEDIADATA 455, the icon ICON 224).\n";

// Takes a whole decimal number that fits 32 bits and leaves id alone otherwise. "455" gives 455;
// "455x" stops at the x, "" reads no digit and 4294967296 is too large, so these three fail. errno
// is cleared first because strtoul sets it on overflow but does not reset it.
bool ParseId(const char* text, uint32_t& id) {
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 10);
    if (errno || !end || *end || end == text || v > 0xFFFFFFFFul) return false;
    id = uint32_t(v);
    return true;
}

int List(const char* path) {
    TResourceBundle bundle;
    if (!bundle.Open(path)) return ToolError("%s", bundle.Error().c_str());
    std::printf("program part: %llu bytes\n", (unsigned long long)bundle.ProgramSize());
    for (const TResourceBundle::Entry& e : bundle.Entries())
        std::printf("%-16s %10u %12zu bytes\n", e.type.c_str(), e.id, e.size);
    return 0;
}

int Extract(char** argv) {
    TResourceBundle bundle;
    uint32_t id;
    if (!ParseId(argv[2], id)) return ToolError("not a resource id: %s", argv[2]);
    if (!bundle.Open(argv[0])) return ToolError("%s", bundle.Error().c_str());
    const TResourceBundle::Entry* e = bundle.Find(argv[1], id);
    if (!e) return ToolError("%s has no resource %s %u", argv[0], argv[1], id);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(e->data), std::streamsize(e->size));
    // Closing flushes the buffer, so the test below also catches an error that shows only then, as
    // well as a file that could not be opened.
    out.close();
    if (!out) return ToolError("cannot write %s", argv[3]);
    return 0;
}

int Attach(int argc, char** argv) {
    // PROGRAM and OUTPUT, then whole triples: 5 or 8 arguments pass, 7 do not.
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    TResourceBundle bundle;
    if (!bundle.Open(argv[0])) return ToolError("%s", bundle.Error().c_str());
    std::vector<TResourceData> resources;
    for (const TResourceBundle::Entry& e : bundle.Entries())
        resources.push_back({e.type, e.id, std::vector<uint8_t>(e.data, e.data + e.size)});
    for (int i = 2; i < argc; i += 3) {
        uint32_t id;
        if (!ParseId(argv[i + 1], id)) return ToolError("not a resource id: %s", argv[i + 1]);
        std::ifstream in(argv[i + 2], std::ios::binary);
        if (!in) return ToolError("cannot read %s", argv[i + 2]);
        TResourceData r{argv[i], id, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
        bool replaced = false;
        // The search covers resources added by earlier triples too, so of two triples with the
        // same type and id the last one wins; types match without regard to case.
        for (TResourceData& old : resources) {
            if (old.id == id && strcasecmp(old.type.c_str(), r.type.c_str()) == 0) {
                old = std::move(r);
                replaced = true;
                break;
            }
        }
        if (!replaced) resources.push_back(std::move(r));
    }
    std::string error;
    // The resources hold their own copies, so the bundle can be let go before the output is
    // written.
    bundle.Close();
    if (!WriteBundledExecutable(argv[0], argv[1], resources, error)) return ToolError("%s", error.c_str());
    return 0;
}

}  // namespace

int ResourceCommandsMain(int argc, char** argv) {
    if (argc < 2 || IsHelpFlag(argv[1])) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string command = argv[1];
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc == 6) return Extract(argv + 2);
    if (command == "attach") return Attach(argc - 2, argv + 2);
    if (command != "list" && command != "extract") return ToolError("resources: unknown command '%s' (try --help)", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
}

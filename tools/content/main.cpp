// velmor-content OUTDIR: writes the demo Data tree under OUTDIR.
#include <cstdio>
#include <cstring>

#include "DemoData.h"
#include "app/Version.h"

namespace {
// Checks the command line, hands its single folder argument to GenerateDemoData and turns the
// returned report into messages and an exit code: 0 for success, help or version, 1 when a file
// could not be written, 2 for wrong usage. Options are looked at first, so --help works beside
// other words.
const char kUsage[] = "usage: velmor-content OUTDIR   writes the demo data tree as OUTDIR/Data\n";
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("velmor-content %s\n", kVelmorVersion);
            return 0;
        }
        // A lone "-" is let through as a folder name.
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "velmor-content: unknown option '%s' (try --help)\n", argv[i]);
            return 2;
        }
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    TContentReport report = GenerateDemoData(argv[1]);
    for (const std::string& e : report.errors) std::fprintf(stderr, "velmor-content: could not write %s\n", e.c_str());
    if (!report.errors.empty()) return 1;
    std::printf("velmor-content: %zu files written under %s/Data\n", report.written.size(), argv[1]);
    return 0;
}

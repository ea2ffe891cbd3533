// velmor-content OUTDIR: writes the demo Data tree under OUTDIR.
#include <cstdio>
#include <cstring>

#include "DemoData.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs("usage: velmor-content OUTDIR   writes the demo data tree as OUTDIR/Data\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    TContentReport report = GenerateDemoData(argv[1]);
    for (const std::string& e : report.errors) std::fprintf(stderr, "velmor-content: could not write %s\n", e.c_str());
    if (!report.errors.empty()) return 1;
    std::printf("velmor-content: %zu files written under %s/Data\n", report.written.size(), argv[1]);
    return 0;
}

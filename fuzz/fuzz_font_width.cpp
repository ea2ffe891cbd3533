// Glyph-width file reader (FontWidth.ini) under hostile input: the parser
// on the bytes as they are, then TBitmapFont::Init on them as a file. Every
// width stays within 0 and the cell width, for cells of any size.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "engine/font/TBitmapFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    for (int cell : {32, 1, 0, 1 << 30}) {
        int widths[TBitmapFont::kGlyphWidths];
        for (int& w : widths) w = -7;
        const int records = TBitmapFont::ParseWidths(text, size, cell, widths);
        if (records < 0 || records > TBitmapFont::kGlyphWidths) __builtin_trap();
        for (int i = 0; i < TBitmapFont::kGlyphWidths; ++i) {
            if (i >= records && widths[i] != -7) __builtin_trap();  // untouched past the last record
            if (i < records && (widths[i] < 0 || widths[i] > cell)) __builtin_trap();
        }
    }
    // One scratch file for every run, gone when the program ends.
    static struct Scratch {
        std::string path = FuzzScratchTemplate("velmor-fuzz-fontwidth");
        Scratch() {
            const int fd = mkstemp(path.data());
            if (fd >= 0) close(fd);
        }
        ~Scratch() { unlink(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        TFontParams params;
        std::snprintf(params.widthFile, sizeof params.widthFile, "%s", path.c_str());
        TBitmapFont font;
        font.Init(params);
        for (int g = 0; g < TBitmapFont::kGlyphWidths; ++g)
            if (font.GlyphWidth(g) < 0 || font.GlyphWidth(g) > params.cellWidth) __builtin_trap();
    }
    return 0;
}

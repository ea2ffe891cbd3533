/*
 * Formats text into one fixed buffer and sends it to either a file or a caller's string. The
 * property writers all go through WriteIndented, so they share its rule that a writer without a
 * target ignores the call. Each writes its opening and closing tags as separate lines, and
 * WriteMatrix nests WriteFloat between them.
 */
#include "log/SceneWriter.h"

#include <cstdarg>
#include <string>

SceneWriter::SceneWriter(const char* path) { file = std::fopen(path, "w"); }

SceneWriter::~SceneWriter() { Close(); }

void SceneWriter::Close() {
    if (file) std::fclose(file);
    file = nullptr;
    // The string belongs to the caller, so it is only let go of; later writes do nothing.
    sink = nullptr;
}

void SceneWriter::WriteIndented(int indent, const char* format, ...) {
    if (!file && !sink) return;
    va_list args;
    va_start(args, format);
    // Text beyond kLineLimit characters is cut; the indent is added separately and does not count.
    std::vsnprintf(text, kLineLimit + 1, format, args);
    va_end(args);
    if (sink) {
        sink->append(size_t(indent) * 2, ' ');
        sink->append(text);
        return;
    }
    for (int i = 0; i < indent; ++i) std::fputs("  ", file);
    std::fputs(text, file);
}

void SceneWriter::WriteBool(int indent, const char* name, bool value) {
    WriteIndented(indent, "<%s val=\"%d\">\n", name, value ? 1 : 0);
    WriteIndented(indent, "</%s>\n", name);
}

void SceneWriter::WriteInt(int indent, const char* name, int value) {
    WriteIndented(indent, "<%s val=\"%i\">\n", name, value);
    WriteIndented(indent, "</%s>\n", name);
}

void SceneWriter::WriteFloat(int indent, const char* name, float value) {
    WriteIndented(indent, "<%s val=\"%f\">\n", name, static_cast<double>(value));
    WriteIndented(indent, "</%s>\n", name);
}

void SceneWriter::WriteString(int indent, const char* name, const char* value) {
    std::string escaped;
    // Null is written as empty text. One pass over the source means that an ampersand added by the
    // escaping is not escaped again.
    for (const char* p = value ? value : ""; *p; ++p) {
        switch (*p) {
            case '"': escaped += "&quot;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '&': escaped += "&amp;"; break;
            default: escaped += *p;
        }
    }
    WriteIndented(indent, "<%s val=\"%s\">\n", name, escaped.c_str());
    WriteIndented(indent, "</%s>\n", name);
}

void SceneWriter::WriteMatrix(int indent, const char* name, const Matrix& value) {
    static const char* const kCells[4][3] = {
        {"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}, {"m41", "m42", "m43"}};
    WriteIndented(indent, "<%s>\n", name);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) WriteFloat(indent + 1, kCells[r][c], value.m[r][c]);
    WriteIndented(indent, "</%s>\n", name);
}

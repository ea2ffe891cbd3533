// Indenting text writer for the hand-readable XML documents (scene files,
// animation graphs, export scripts), and the property-element writers that
// every node type uses: <Name val="...">\n</Name>\n at the given indent.
// Depends on the math module for matrices.
#pragma once

#include <cstdio>
#include <string>

#include "platform/Math3D.h"

class SceneWriter {
public:
    static constexpr int kLineLimit = 16380;

    SceneWriter() = default;
    // Opens the file for writing (truncating); a failure leaves the writer
    // without a file, and every write is then a no-op.
    explicit SceneWriter(const char* path);
    // Writes into the string instead of a file (the editors' snapshots).
    explicit SceneWriter(std::string* sink) : sink(sink) {}
    ~SceneWriter();
    SceneWriter(const SceneWriter&) = delete;
    SceneWriter& operator=(const SceneWriter&) = delete;

    bool IsOpen() const { return file != nullptr || sink != nullptr; }
    void Close();

    // Two spaces per level, then the formatted text unchanged.
    void WriteIndented(int indent, const char* format, ...) __attribute__((format(printf, 3, 4)));

    void WriteBool(int indent, const char* name, bool value);
    void WriteInt(int indent, const char* name, int value);
    void WriteFloat(int indent, const char* name, float value);
    // The value is written with ", <, > and & escaped so that any text reads back.
    void WriteString(int indent, const char* name, const char* value);
    // The twelve cells m11..m43 (translation row last) one level deeper.
    void WriteMatrix(int indent, const char* name, const Matrix& value);

private:
    char text[16384] = {};
    FILE* file = nullptr;
    std::string* sink = nullptr;
};

/*
 * Checks the text log and the indented element writer by the text they leave on disk. Cases that
 * produce output write into a TempDir and read the file back only after CloseLog or the writer's
 * destruction. The others use a disabled log or a path that cannot be created, where later calls
 * must return quietly.
 */
#include <gtest/gtest.h>

#include <string>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "common/TestUtil.h"
#include "platform/MessageBox.h"

TEST(LogFile, WritesStartEmptyLinesAndFinish) {
    TempDir dir;
    TLogFile log;
    log.OpenLog(dir.File("Log.txt").c_str());
    ASSERT_TRUE(log.IsOpen());
    log.WriteLine("Value %d", 42);
    log.WriteLine("");
    log.CloseLog();
    // The first blank line comes from OpenLog, the second from the empty WriteLine.
    EXPECT_EQ(ReadWholeFile(dir.File("Log.txt")), "Log started\n\nValue 42\n\nLog finished\n");
    log.WriteLine("after close");  // no file any more: a no-op
}

TEST(LogFile, LongLineIsCutAt16380Characters) {
    TempDir dir;
    TLogFile log;
    log.OpenLog(dir.File("Log.txt").c_str());
    std::string longText(20000, 'x');
    log.WriteLine("%s", longText.c_str());
    log.CloseLog();
    std::string content = ReadWholeFile(dir.File("Log.txt"));
    // Of the 20000 characters the last 3620 are dropped, but the line break is still written.
    std::string expected = "Log started\n\n" + std::string(16380, 'x') + "\nLog finished\n";
    EXPECT_EQ(content, expected);
}

TEST(LogFile, DisabledLogTouchesNoFile) {
    TempDir dir;
    TLogFile log;
    log.SetEnabled(false);
    log.OpenLog(dir.File("Log.txt").c_str());
    log.WriteLine("hello");
    log.CloseLog();
    EXPECT_FALSE(std::filesystem::exists(dir.File("Log.txt")));
}

TEST(LogFile, UncreatableFileShowsWarningAndCarriesOn) {
    std::string caption, text;
    auto previous = SetMessageBoxHandler([&](const char* t, const char* c, MessageBoxIcon) {
        text = t;
        caption = c;
    });
    TLogFile log;
    log.OpenLog("/nonexistent-folder/for/sure/Log.txt");
    // The handler captures this test's local strings by reference, so it must not stay installed
    // after they are gone.
    SetMessageBoxHandler(previous);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(text, "Warning");
    EXPECT_EQ(caption, "Cant create log  file");
    log.WriteLine("ignored");
    log.CloseLog();
}

TEST(SceneWriter, IndentsTwoSpacesPerLevel) {
    TempDir dir;
    {
        // The inner block destroys the writer before the file is read.
        SceneWriter w(dir.File("out.xml").c_str());
        w.WriteIndented(0, "<a>\n");
        // Level 5 gives 5 * 2 = 10 spaces.
        w.WriteIndented(5, "<b>\n");
    }
    EXPECT_EQ(ReadWholeFile(dir.File("out.xml")), "<a>\n          <b>\n");
}

TEST(SceneWriter, PropertyElementForms) {
    TempDir dir;
    {
        SceneWriter w(dir.File("out.xml").c_str());
        w.WriteBool(1, "On", true);
        w.WriteInt(0, "Count", -7);
        w.WriteFloat(0, "F", 1.5f);
        w.WriteString(0, "S", "a\"b<c&d>");
        Matrix m;
        // Element names count from one, row first, so m[3][0] comes out as m41.
        m.m[3][0] = 2.0f;
        w.WriteMatrix(0, "M", m);
    }
    std::string s = ReadWholeFile(dir.File("out.xml"));
    EXPECT_NE(s.find("  <On val=\"1\">\n  </On>\n"), std::string::npos);
    EXPECT_NE(s.find("<Count val=\"-7\">\n</Count>\n"), std::string::npos);
    EXPECT_NE(s.find("<F val=\"1.500000\">\n</F>\n"), std::string::npos);
    EXPECT_NE(s.find("<S val=\"a&quot;b&lt;c&amp;d&gt;\">\n</S>\n"), std::string::npos);
    EXPECT_NE(s.find("<M>\n  <m11 val=\"1.000000\">\n  </m11>\n"), std::string::npos);
    EXPECT_NE(s.find("  <m41 val=\"2.000000\">\n  </m41>\n"), std::string::npos);
    // The fourth column is left out, which makes m43 the last element before the closing tag.
    EXPECT_EQ(s.find("m14"), std::string::npos);
    EXPECT_NE(s.find("  </m43>\n</M>\n"), std::string::npos);
}

TEST(SceneWriter, MissingFileWritesNothing) {
    SceneWriter w("/nonexistent-folder/x.xml");
    EXPECT_FALSE(w.IsOpen());
    // With no file open, these calls only have to return.
    w.WriteIndented(2, "text\n");
    w.WriteString(0, "S", "v");
}

/*
 * Holds the tables of export keys and fills a settings object from profile text. Load brings the
 * file's bytes into a string, LoadText wraps that text in a reader, and ReadAll runs the reader
 * over the tables and stores each answer in the matching field. The exporter pairs the same tables
 * with the values by index, so table and array order must stay in step. Values are stored as read;
 * the exporter judges whether a path is usable.
 */
#include "export/TExportSettings.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/ProfileFile.h"

// A null shippedAs keeps a value out of the archive: the folder and program name are no files to
// ship, and the icon becomes a resource of the program.
const TExportSettings::Key TExportSettings::kOutDirectory{"EXPORT", "OutDirectory", "OUT", nullptr};
const TExportSettings::Key TExportSettings::kSaverFileName{"EXPORT", "SaverFileName", "Saver.scr", nullptr};
const TExportSettings::Key TExportSettings::kSettings{"EXPORT", "Settings", "cfg/settings.txt", "Data\\cfg\\settings.txt"};
const TExportSettings::Key TExportSettings::kIcon{"EXPORT", "Icon", "Bitmap\\icon.ico", nullptr};
const TExportSettings::Key TExportSettings::kDialogText{"DIALOG", "Dialog_text", "cfg/Text.txt", "Data\\cfg\\Text.txt"};

const TExportSettings::Key TExportSettings::kDialogPictures[kDialogPictureCount] = {
    {"DIALOG", "screen_settings", "Data/Bitmap/screen_settings.bmp", "Data\\Bitmap\\screen_settings.bmp"},
    {"DIALOG", "Logo", "Data/Bitmap/Logo.bmp", "Data\\Bitmap\\Logo.bmp"},
    {"DIALOG", "Preview", "Data/Bitmap/Preview.bmp", "Data\\Bitmap\\Preview.bmp"},
};

// Row i fills digits[i]. Fewer rows than kDigitCount would still compile and leave null strings at
// the end.
const TExportSettings::Key TExportSettings::kDigits[kDigitCount] = {
    {"DIGITS", "digit_0", "Digits/digit_0.jpg", "Data\\Digits\\digit_0.jpg"},
    {"DIGITS", "digit_1", "Digits/digit_1.jpg", "Data\\Digits\\digit_1.jpg"},
    {"DIGITS", "digit_2", "Digits/digit_2.jpg", "Data\\Digits\\digit_2.jpg"},
    {"DIGITS", "digit_3", "Digits/digit_3.jpg", "Data\\Digits\\digit_3.jpg"},
    {"DIGITS", "digit_4", "Digits/digit_4.jpg", "Data\\Digits\\digit_4.jpg"},
    {"DIGITS", "digit_5", "Digits/digit_5.jpg", "Data\\Digits\\digit_5.jpg"},
    {"DIGITS", "digit_6", "Digits/digit_6.jpg", "Data\\Digits\\digit_6.jpg"},
    {"DIGITS", "digit_7", "Digits/digit_7.jpg", "Data\\Digits\\digit_7.jpg"},
    {"DIGITS", "digit_8", "Digits/digit_8.jpg", "Data\\Digits\\digit_8.jpg"},
    {"DIGITS", "digit_9", "Digits/digit_9.jpg", "Data\\Digits\\digit_9.jpg"},
    {"DIGITS", "digit_A", "Digits/digit_A.jpg", "Data\\Digits\\digit_A.jpg"},
    {"DIGITS", "digit_M", "Digits/digit_M.jpg", "Data\\Digits\\digit_M.jpg"},
    {"DIGITS", "digit_P", "Digits/digit_P.jpg", "Data\\Digits\\digit_P.jpg"},
    {"DIGITS", "digit_dot", "Digits/digit_dot.jpg", "Data\\Digits\\digit_dot.jpg"},
    {"DIGITS", "digit_ddot", "Digits/digit_ddot.jpg", "Data\\Digits\\digit_ddot.jpg"},
};

// The saver draws the corners as loader_ld.tga and so on; the sources keep
// their "4loader_" names by default.
const TExportSettings::Key TExportSettings::kLoader[kLoaderCount] = {
    {"LOADER", "Loader", "Notification/Loader.jpg", "Data\\Notification\\Loader.jpg"},
    {"LOADER", "Corner_ld", "Notification/4loader_ld.tga", "Data\\Notification\\loader_ld.tga"},
    {"LOADER", "Corner_lu", "Notification/4loader_lu.tga", "Data\\Notification\\loader_lu.tga"},
    {"LOADER", "Corner_rd", "Notification/4loader_rd.tga", "Data\\Notification\\loader_rd.tga"},
    {"LOADER", "Corner_ru", "Notification/4loader_ru.tga", "Data\\Notification\\loader_ru.tga"},
};

// Can stay out of the header because its one caller, LoadText, is in this file. A new key needs a
// line here as well as its table row, or its field stays empty.
template <typename Reader>
void TExportSettings::ReadAll(Reader read) {
    outDirectory = read(kOutDirectory);
    saverFileName = read(kSaverFileName);
    settings = read(kSettings);
    icon = read(kIcon);
    dialogText = read(kDialogText);
    for (int i = 0; i < kDialogPictureCount; ++i) dialogPictures[i] = read(kDialogPictures[i]);
    for (int i = 0; i < kDigitCount; ++i) digits[i] = read(kDigits[i]);
    for (int i = 0; i < kLoaderCount; ++i) loader[i] = read(kLoader[i]);
}

// Overwrites all fields, so nothing of an earlier load remains.
void TExportSettings::LoadText(const std::string& text) {
    ReadAll([&text](const Key& k) {
        char value[kValueSize];
        ReadProfileString(text.data(), text.size(), k.section, k.key, k.fallback, value, kValueSize);
        return std::string(value);
    });
}

bool TExportSettings::Load(const std::string& path) {
    struct stat st;
    // A folder is refused here, since opening one as a stream may succeed on some systems.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text;
    // Keys beyond the size cap are not seen and take their defaults.
    text.resize(size_t(st.st_size) < kMaxProfileFileSize ? size_t(st.st_size) : kMaxProfileFileSize);
    in.read(text.data(), std::streamsize(text.size()));
    // Cuts the text to the bytes that really arrived, in case the file shrank after stat.
    text.resize(size_t(in.gcount()));
    LoadText(text);
    return true;
}

// velmor-tool rar: list, extract and create RAR 2.0 data archives. An
// executable with an appended bundle stands for the data archive it carries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "engine/files/DataFiles.h"
#include "engine/files/DataPaths.h"
#include "engine/archive/TMediaArchive.h"
#include "engine/archive/TRarWriter.h"
#include "platform/TResourceBundle.h"

namespace {

// Reads and writes RAR data archives for the rar subcommands. RarCommandsMain picks the subcommand
// and hands on the arguments after it. Listing and extracting both go through ArchiveSource, which
// finds the archive bytes in a bundle or in the plain file and holds on to them while the entries
// are walked. Extracting tests the name of each wanted entry before anything is written for it.
// Creating gathers a whole folder tree in a TRarWriter and then writes it out.
const char kUsage[] =
    "usage: velmor-tool rar list ARCHIVE\n"
    "       velmor-tool rar extract ARCHIVE FOLDER [NAME...]\n"
    "       velmor-tool rar create [--compress] [--solid] ARCHIVE FOLDER\n"
    "\n"
    "ARCHIVE may also be a program with an appended data archive (resource MEDIADATA 455).\n"
    "extract writes every entry (or the NAMEs, matched without regard to case and\n"
    "separators) below FOLDER; names that would leave FOLDER are refused, file\n"
    "entries without a file name skipped.\n"
    "create packs FOLDER as <folder name>\\..., e.g. Data\\Shaders\\Screen.vsh; stored\n"
    "entries unless --compress, --solid makes one solid stream.\n";

// The archive bytes of a file or of the data resource of a bundled program.
class ArchiveSource {
public:
    // A bundle is tried first. A file that is no bundle, or a bundle without the data resource, is
    // read whole as if it were the archive itself, so true means only that bytes were obtained;
    // whether they form an archive shows when they are listed or extracted.
    bool Open(const char* path) {
        if (bundle.Open(path)) {
            if (const TResourceBundle::Entry* r = bundle.Find(kResourceTypeMediaData, kResourceIdMediaData)) {
                archive.data = r->data;
                archive.size = r->size;
                return true;
            }
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        archive.data = reinterpret_cast<const uint8_t*>(bytes.data());
        archive.size = bytes.size();
        return true;
    }
    // Points into bundle or bytes below and owns nothing, so it is valid only while this object
    // lives.
    TMediaArchive archive;

private:
    TResourceBundle bundle;
    std::string bytes;
};

// Unpacks a DOS date and time: years since 1980 from bit 25 up, then month, day, hour and minute;
// the low five bits, the seconds in steps of two, are left out. 0x586F53C0 holds 44, 3, 15, 10 and
// 30 and gives "2024-03-15 10:30".
std::string DosTimeText(uint32_t t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980 + (t >> 25), (t >> 21) & 15, (t >> 16) & 31,
                  (t >> 11) & 31, (t >> 5) & 63);
    return text;
}

int List(const char* path) {
    ArchiveSource src;
    if (!src.Open(path)) return ToolError("cannot read %s", path);
    TArchiveEntry* list = nullptr;
    std::string error;
    ListArchive(src.archive, &list, &error);
    // With an error and no entries there is nothing to show. With both, the entries read so far
    // are printed and the error follows below the table.
    if (!list && !error.empty()) return ToolError("%s: %s", path, error.c_str());
    std::printf("%12s %12s %-8s %-16s %3s %2s  %s\n", "size", "packed", "crc", "time", "ver", "m", "name");
    for (TArchiveEntry* e = list; e; e = e->next)
        std::printf("%12llu %12llu %08x %-16s %3d %2d  %s%s\n", (unsigned long long)e->unpackedSize,
                    (unsigned long long)e->packedSize, e->crc, DosTimeText(e->fileTime).c_str(), e->unpackVersion,
                    e->method - '0', e->name, (e->attributes & 0x10) ? "\\" : "");
    FreeArchiveList(list);
    if (!error.empty()) return ToolError("%s: %s (listing stops there)", path, error.c_str());
    return 0;
}

bool WriteOut(const std::string& path, const uint8_t* data, size_t size) {
    // O_NOFOLLOW: a link planted in the target folder is not written through.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && size > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was taken until size
        // is 0; an empty file skips the loop and is just created.
        ssize_t n = write(fd, data, size);
        ok = n > 0;
        if (ok) {
            data += n;
            size -= size_t(n);
        }
    }
    return close(fd) == 0 && ok;
}

// Whether a name ends in a file name: not empty, no separator last, not ".".
bool NamesAFile(const char* name) {
    // last marks the start of the part after the latest separator: for "Data\a.txt" it ends at
    // "a.txt", for "Data\" at the closing null, which fails the test.
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (IsPathSeparator(*p)) last = p + 1;
    return *last && std::strcmp(last, ".") != 0;
}

// Makes the parent folders of path from the top down: "out/Data/a.txt" makes "out" and "out/Data".
// The search starts at 1 so that a leading slash gives no empty name. Results are ignored because
// a folder may exist already; a real failure shows when the file itself is opened.
void MakeFolders(const std::string& path) {
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) mkdir(path.substr(0, at).c_str(), 0755);
}

int Extract(int argc, char** argv) {
    const char* path = argv[0];
    std::string target = argv[1];
    ArchiveSource src;
    if (!src.Open(path)) return ToolError("cannot read %s", path);
    mkdir(target.c_str(), 0755);
    int written = 0, refused = 0;
    std::string writeError;
    std::string error;
    bool ok = ExtractAllArchiveFiles(
        src.archive,
        [&](const TArchiveEntry& e, const uint8_t* data, size_t size) {
            bool wanted = argc == 2;
            for (int i = 2; i < argc && !wanted; ++i) wanted = ArchiveNamesMatch(argv[i], e.name);
            if (!wanted) return true;
            if (!StaysInsideTree(e.name)) {
                ToolError("refused entry '%s': it would leave %s", e.name, target.c_str());
                ++refused;
                return true;
            }
            // A file entry without a file name would be written over a folder.
            if (data && !NamesAFile(e.name)) {
                ToolError("skipped entry '%s': it names no file", e.name);
                ++refused;
                return true;
            }
            std::string out = target + "/" + e.name;
            for (char& c : out)
                if (c == '\\') c = '/';
            MakeFolders(out);
            // No data marks a folder entry; MakeFolders has made its parents, and this makes the
            // folder itself.
            if (!data) {
                mkdir(out.c_str(), 0755);
                return true;
            }
            if (!WriteOut(out, data, size)) {
                writeError = out;
                return false;
            }
            ++written;
            return true;
        },
        &error);
    // Looked at before ok, since a failed write ends the run through the callback and error need
    // not say why.
    if (!writeError.empty()) return ToolError("cannot write %s: %s", writeError.c_str(), std::strerror(errno));
    if (!ok) return ToolError("%s: %s", path, error.c_str());
    if (refused) return 1;
    if (written == 0 && argc > 2) return ToolError("no entry of %s matches", path);
    std::printf("extracted %d files to %s\n", written, target.c_str());
    return 0;
}

int Create(int argc, char** argv) {
    bool compress = false, solid = false;
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--compress") == 0)
            compress = true;
        else if (std::strcmp(argv[i], "--solid") == 0)
            solid = true;
        else
            return ToolError("rar create: unknown option %s", argv[i]);
    }
    if (argc - i != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* out = argv[i];
    // A trailing slash would leave the prefix empty: "src/Data/" becomes "src/Data" and its
    // entries start with "Data". A lone "/" is kept as the folder.
    std::string folder = argv[i + 1];
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    size_t slash = folder.find_last_of('/');
    std::string prefix = slash == std::string::npos ? folder : folder.substr(slash + 1);
    if (prefix == "." || prefix == "..") prefix.clear();

    TRarWriter writer(compress ? TRarWriter::Mode::Compressed : TRarWriter::Mode::Stored, solid);
    std::string error;
    if (!writer.AddTree(folder, prefix, error) || !writer.WriteFile(out, error)) return ToolError("%s", error.c_str());
    std::printf("wrote %s (%zu bytes)\n", out, writer.Bytes().size());
    return 0;
}

}  // namespace

int RarCommandsMain(int argc, char** argv) {
    if (argc < 2 || IsHelpFlag(argv[1])) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string command = argv[1];
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc >= 4) return Extract(argc - 2, argv + 2);
    if (command == "create") return Create(argc - 2, argv + 2);
    // Only list and extract with a wrong number of arguments get past this line, to the usage and
    // exit status 2.
    if (command != "list" && command != "extract") return ToolError("rar: unknown command '%s' (try --help)", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
}

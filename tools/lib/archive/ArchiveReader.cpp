/*
 * Turns an archive image held in memory into a list of entries and writes those entries out as
 * files. ReadImage supplies the bytes, ReadDirectory lists them and marks which entries are
 * usable, and ExtractAll copies the usable ones. ExtractAll makes no bounds check of its own, so
 * it must be given the same image the directory was read from.
 */
#include "archive/ArchiveReader.h"

#include "archive/ArchiveWriter.h"
#include "System/ImgFormat.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace kvarchive {

// Returns false only when the header or the directory does not fit. Other problems are noted in
// `out` and reading goes on, so true does not mean the archive is faultless.
bool ReadDirectory(const uint8_t* image, size_t size, Directory& out) {
    out = Directory{};
    if (size < IMG_HEADER_SIZE) {
        out.problems.push_back("the file is shorter than the 12-byte header");
        return false;
    }
    IMG_HEADER header;
    std::memcpy(&header, image, sizeof header);
    out.magicOk = std::memcmp(header.magic, IMG_MAGIC, 4) == 0;
    uint64_t dirBytes = uint64_t(header.nFiles) * sizeof(DISC_FILE);
    if (IMG_HEADER_SIZE + dirBytes > size) {
        out.problems.push_back("a directory of " + std::to_string(header.nFiles) + " files does not fit in " +
                               std::to_string(size) + " bytes");
        return false;
    }
    if (!out.magicOk) out.problems.push_back("the magic is not \"IMG2\"");

    std::vector<uint8_t> dir(image + IMG_HEADER_SIZE, image + IMG_HEADER_SIZE + dirBytes);
    // The checksum is taken over the bytes as stored, and a match is what marks the directory as
    // scrambled. Without one the bytes are read as plain; an empty directory never counts as
    // scrambled.
    out.scrambled = header.nFiles && ImgChecksum(dir.data(), dir.size()) == header.checksum;
    if (out.scrambled) ImgDescramble(dir.data(), dir.size());

    std::map<std::string, int> names;
    std::vector<std::pair<uint64_t, uint64_t>> ranges; // [start, end) of usable non-empty files
    for (uint32_t i = 0; i < header.nFiles; ++i) {
        DISC_FILE d;
        std::memcpy(&d, dir.data() + uint64_t(i) * sizeof d, sizeof d);
        DirectoryEntry e;
        const char* nul = static_cast<const char*>(std::memchr(d.fileName, 0, IMG_NAME_SIZE));
        e.name.assign(d.fileName, nul ? static_cast<size_t>(nul - d.fileName) : size_t{IMG_NAME_SIZE});
        e.sector = d.offset;
        e.size = d.size;
        std::string at = "entry " + std::to_string(i) + " (\"" + e.name + "\"): ";
        // Worked out in 64 bits, so a large sector number cannot wrap round and pass the size test
        // below.
        uint64_t start = uint64_t(d.offset) * IMG_SECTOR_SIZE, end = start + d.size;
        if (!nul)
            out.problems.push_back(at + "its name has no terminator");
        else if (end > size)
            out.problems.push_back(at + "it lies outside the archive");
        else
            e.usable = true;
        if (e.usable) {
            if (ArchiveName(e.name) != e.name) out.problems.push_back(at + "not a stored archive name (upper case, 1-47 characters)");
            // The count before the increment is tested, so the first use of a name passes and each
            // later one is reported.
            if (names[e.name]++) out.problems.push_back(at + "the name appears twice");
            if (start < IMG_HEADER_SIZE + dirBytes && d.size) out.problems.push_back(at + "it overlaps the directory");
            if (d.size) ranges.emplace_back(start, end);
        }
        out.entries.push_back(std::move(e));
    }
    // Once sorted by start, any overlap shows up between some pair of neighbours: [100, 200) and
    // [150, 180) are reported at byte 150. Ranges that merely touch are accepted.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            out.problems.push_back("files overlap at byte " + std::to_string(ranges[i].first));
    return true;
}

bool ReadImage(const fs::path& path, std::vector<uint8_t>& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Unusable entries are skipped without an error. The first failure ends the run, and files written
// before it stay in the folder.
bool ExtractAll(const std::vector<uint8_t>& image, const Directory& directory, const fs::path& folder,
                std::string& error) {
    for (const DirectoryEntry& e : directory.entries) {
        if (!e.usable) continue;
        std::string name = ArchiveName(e.name);
        if (name.empty()) {
            error = "\"" + e.name + "\" cannot be written as a file";
            return false;
        }
        // Backslashes in a stored name become folder separators, so A\B.TSC goes to B.TSC in
        // folder A.
        std::replace(name.begin(), name.end(), '\\', '/');
        const uint8_t* from = image.data() + uint64_t(e.sector) * IMG_SECTOR_SIZE;
        if (!WriteFile(folder / name, std::vector<uint8_t>(from, from + e.size), error)) return false;
    }
    return true;
}

} // namespace kvarchive

/*
 * Turns a folder of files, or a list of named byte blocks, into one sector-aligned archive image.
 * Packing runs in three steps, each handing its result to the next: the folder is read into
 * entries, the entries are laid out in memory, and the image is written to disk. A step that fails
 * returns false with a message in the shared error string, and the later steps do not run.
 */
#include "archive/ArchiveWriter.h"

#include "System/ImgFormat.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace kvarchive {

std::string ArchiveName(const std::string& name) {
    std::string s;
    for (char c : name) s += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A name of nothing but separators gives npos here; the minimum turns that into the full
    // length, so the name becomes empty and is refused below.
    s.erase(0, std::min(s.find_first_not_of('\\'), s.size()));
    if (s.empty() || s.size() >= IMG_NAME_SIZE) return {};
    // Only a whole ".." element is refused: "A\..\B" fails, "A..B" passes.
    if (s == ".." || s.starts_with("..\\") || s.ends_with("\\..") || s.find("\\..\\") != std::string::npos) return {};
    return s;
}

bool BuildArchive(const std::vector<Entry>& entries, const WriteOptions& options, std::vector<uint8_t>& image,
                  std::string& error) {
    std::vector<DISC_FILE> directory(entries.size());
    std::set<std::string> seen;
    uint64_t directoryEnd = IMG_HEADER_SIZE + uint64_t(entries.size()) * sizeof(DISC_FILE);
    // Rounds up to whole sectors, as for each file below: 2,049 bytes take two sectors. An empty
    // file takes none, so it shares its offset with the entry after it.
    uint64_t sector = (directoryEnd + IMG_SECTOR_SIZE - 1) / IMG_SECTOR_SIZE;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string name = ArchiveName(entries[i].name);
        if (name.empty()) {
            error = "\"" + entries[i].name + "\" cannot be an archive name (1 to 47 characters, no \"..\")";
            return false;
        }
        // Compared in stored form, so "a/b" and "A\B" count as the same name.
        if (!seen.insert(name).second) {
            error = "\"" + name + "\" appears twice";
            return false;
        }
        DISC_FILE& d = directory[i];
        // The zero fill also supplies the name's terminator, since only the name's own characters
        // are copied in.
        std::memset(&d, 0, sizeof d);
        std::memcpy(d.fileName, name.data(), name.size());
        d.offset = static_cast<uint32_t>(sector);
        d.size = static_cast<uint32_t>(entries[i].data.size());
        sector += (entries[i].data.size() + IMG_SECTOR_SIZE - 1) / IMG_SECTOR_SIZE;
        // Checked before anything is allocated. It also catches data too large for the 32-bit size
        // field set above.
        if (sector > 0xFFFFFFFFull / IMG_SECTOR_SIZE) {
            error = "the archive would exceed 4 GiB";
            return false;
        }
    }

    image.assign(sector * IMG_SECTOR_SIZE, 0);
    uint8_t* dir = image.data() + IMG_HEADER_SIZE;
    size_t dirBytes = directory.size() * sizeof(DISC_FILE);
    if (dirBytes) std::memcpy(dir, directory.data(), dirBytes);
    IMG_HEADER header{};
    std::memcpy(header.magic, IMG_MAGIC, 4);
    header.nFiles = static_cast<uint32_t>(directory.size());
    if (options.scrambled) {
        // Scrambling comes first because the checksum must cover the directory bytes as they are
        // stored.
        ImgScramble(dir, dirBytes);
        header.checksum = ImgChecksum(dir, dirBytes);
    } else {
        header.checksum = ImgChecksum(dir, dirBytes) ^ 1u; // never matches, so the game reads it as stored
    }
    std::memcpy(image.data(), &header, sizeof header);
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].data.empty())
            std::memcpy(image.data() + uint64_t(directory[i].offset) * IMG_SECTOR_SIZE, entries[i].data.data(),
                        entries[i].data.size());
    return true;
}

bool CollectFolder(const fs::path& folder, std::vector<Entry>& entries, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder.string() + " is not a folder";
        return false;
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    // Directory iteration has no specified order; sorting makes the archive's layout repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        Entry e;
        e.name = fs::relative(p, folder).generic_string();
        e.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that did not open has failed without reaching its end, so it is reported instead
        // of being packed as empty.
        if (!in.good() && !in.eof()) {
            error = "cannot read " + p.string();
            return false;
        }
        entries.push_back(std::move(e));
    }
    return true;
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    // A failure here is not tested by itself: without the folder the stream cannot open, and the
    // check after the write reports it.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool PackFolder(const fs::path& folder, const fs::path& out, const WriteOptions& options, std::string& error) {
    std::vector<Entry> entries;
    std::vector<uint8_t> image;
    return CollectFolder(folder, entries, error) && BuildArchive(entries, options, image, error) &&
           WriteFile(out, image, error);
}

} // namespace kvarchive

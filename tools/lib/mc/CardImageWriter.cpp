/*
 * Turns a card description held in memory into one flat little-endian byte image, and builds such
 * descriptions for callers to write out. WriteCardImage puts a 16-byte header first, then each
 * folder's entry followed at once by the entries and data of its files. No offsets are stored, so
 * a reader has to walk the image in order by the counts. The builders nest: File makes a file,
 * Folder stamps and wraps files, and the card functions put folders under a card state.
 */
#include "mc/CardImageWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "mc/IconFiles.h"

namespace kvmc {

namespace {

void U16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
// Eight bytes: six single-byte fields, then the year with its low byte first. Writing field by
// field keeps the layout independent of the struct's own order.
void PutStamp(std::vector<uint8_t>& out, const sceMcStDateTime& t) {
    for (uint8_t b : {t.Resv2, t.Sec, t.Min, t.Hour, t.Day, t.Month}) out.push_back(b);
    U16(out, t.Year);
}
// Folders and files share this 56-byte record. `count` is the number of files for a folder and the
// number of data bytes for a file.
void Entry(std::vector<uint8_t>& out, const std::string& name, uint16_t attr, const sceMcStDateTime& c,
           const sceMcStDateTime& m, uint32_t count) {
    // The zeroed field and the 31-byte limit leave at least one NUL after the name; longer names
    // are cut.
    uint8_t field[32] = {};
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), 31));
    out.insert(out.end(), field, field + 32);
    U16(out, attr);
    U16(out, 0);
    PutStamp(out, c);
    PutStamp(out, m);
    U32(out, count);
}

} // namespace

std::vector<uint8_t> WriteCardImage(const hw::mc::CardImage& card) {
    std::vector<uint8_t> out;
    U32(out, hw::mc::kImageMagic);
    U16(out, hw::mc::kImageVersion);
    out.push_back(static_cast<uint8_t>(card.state));
    out.push_back(0);
    U32(out, 0);
    U32(out, static_cast<uint32_t>(card.folders.size()));
    for (const hw::mc::CardFolder& d : card.folders) {
        Entry(out, d.name, d.attr, d.created, d.modified, static_cast<uint32_t>(d.files.size()));
        for (const hw::mc::CardFile& f : d.files) {
            Entry(out, f.name, f.attr, f.created, f.modified, static_cast<uint32_t>(f.data.size()));
            out.insert(out.end(), f.data.begin(), f.data.end());
        }
    }
    return out;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // A failed open leaves the stream in a failed state, so write does nothing and the test below
    // reports it too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) error = "cannot write " + path.string();
    return static_cast<bool>(out);
}

// The hour wraps within 12..23, so stamps repeat after 43200 seconds. Stamp(3661) is 13:01:01. `k`
// must not be negative.
sceMcStDateTime Stamp(int k) {
    sceMcStDateTime t{};
    t.Year = 2004;
    t.Month = 6;
    t.Day = 1;
    t.Hour = static_cast<uint8_t>(12 + k / 3600 % 12);
    t.Min = static_cast<uint8_t>(k / 60 % 60);
    t.Sec = static_cast<uint8_t>(k % 60);
    return t;
}

hw::mc::CardFile File(const std::string& name, size_t size, uint8_t fill) {
    hw::mc::CardFile f;
    f.name = name;
    f.created = f.modified = Stamp(0);
    f.data.assign(size, fill);
    return f;
}

hw::mc::CardFolder Folder(const std::string& name, std::vector<hw::mc::CardFile> files) {
    hw::mc::CardFolder d;
    d.name = name;
    d.created = d.modified = Stamp(0);
    // Files get 1, 2, 3... seconds in vector order, replacing the stamp File gave them, while the
    // folder stays at 0. A file pushed into the folder later keeps its own stamp.
    int k = 1;
    for (hw::mc::CardFile& f : files) f.created = f.modified = Stamp(k++);
    d.files = std::move(files);
    return d;
}

// With no folders these three write as the bare 16-byte header and differ in the state byte alone.
hw::mc::CardImage NoCard() { return {hw::mc::CardState::None, {}}; }
hw::mc::CardImage Unformatted() { return {hw::mc::CardState::Unformatted, {}}; }
hw::mc::CardImage Empty() { return {hw::mc::CardState::Formatted, {}}; }

hw::mc::CardImage SaveFolderCard(const std::string& folder, const std::string& iconName,
                                 std::vector<hw::mc::CardFile> files) {
    // The order here fixes the stamps Folder hands out: "icon.sys" 1, the icon 2, the folder-named
    // file 3, the game files from 4.
    std::vector<hw::mc::CardFile> all;
    hw::mc::CardFile sys = File("icon.sys", 0);
    sys.data = MakeIconSys("Kestrava", iconName);
    all.push_back(sys);
    hw::mc::CardFile icon = File(iconName, 0);
    icon.data = MakeIcon(iconName);
    all.push_back(icon);
    all.push_back(File(folder, 1024, 0));
    for (hw::mc::CardFile& f : files) all.push_back(std::move(f));
    return {hw::mc::CardState::Formatted, {Folder(folder, std::move(all))}};
}

hw::mc::CardImage NearlyFull(int free, const std::string& filler) {
    hw::mc::CardImage card = Empty();
    card.folders.push_back(Folder(filler, {}));
    // Measured after the folder is added, so its own cost is already counted. With 100 clusters
    // free and 10 wanted, the file gets 90; if its entry costs one more, 9 remain and the loop
    // trims the file to 89. When `left` is zero or less, no file is added.
    int left = hw::mc::FreeClusters(card) - free; // clusters the filler's file must take
    if (left > 0) card.folders[0].files.push_back(File("FILL", static_cast<size_t>(left) * kMcClusterSize));
    // The file's entry may have needed one more folder cluster: give it back from the file.
    while (hw::mc::FreeClusters(card) < free && !card.folders[0].files.empty() &&
           card.folders[0].files[0].data.size() >= static_cast<size_t>(kMcClusterSize))
        card.folders[0].files[0].data.resize(card.folders[0].files[0].data.size() - kMcClusterSize);
    return card;
}

hw::mc::CardImage NumberedFiles(const std::string& folder, int n) {
    std::vector<hw::mc::CardFile> files;
    // The numbers are not padded, so "File10" sorts before "File2" as text, while the stamps
    // follow the numbers.
    for (int i = 1; i <= n; ++i) files.push_back(File("File" + std::to_string(i), 1));
    return {hw::mc::CardState::Formatted, {Folder(folder, std::move(files))}};
}

} // namespace kvmc

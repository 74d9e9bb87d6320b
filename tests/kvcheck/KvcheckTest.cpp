// kvcheck on good and broken files of each format: a record line per top-level record and exit 0,
// or the loader's own reason and exit 1; never anything else, whatever the input.
#include "crdp/CrdpWriter.h"
#include "replay/ReplayWriter.h"
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "skin/SkinWriter.h"
#include "Check.h"
#include "KvcheckTestUtil.h"
#include "Process.h"
#include "archive/ArchiveWriter.h"
#include "blk/BlkWriter.h"
#include "camlist/CamlistWriter.h"
#include "fep/SampleMenus.h"
#include "font/FontWriter.h"
#include "fep/ScoreProject.h"
#include "layout/LayoutWriter.h"
#include "mpf/MpfWriter.h"
#include "mps/MpsAnimCar.h"
#include "mps/MpsCharacters.h"
#include "mps/MpsWriter.h"
#include "prop/PropWriter.h"
#include "props/PropsWriter.h"
#include "rle/RleWriter.h"
#include "saves/SaveFileWriter.h"
#include "shadow/ShadowWriter.h"
#include "van/VanWriter.h"
#include "xav/XavWriter.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using kvtest::PutU32;
using kvtest::ReadAll;

// Copies the characters without a terminating NUL, so the boot text used in GoodArchive is the 31
// bytes that its directory line reports.
Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// The result of one run: the status kvcheck::Run returned, its output split into lines without
// their newlines, and its error text whole. A status of -1 means the format was not found and
// nothing ran.
struct Outcome {
    int status;
    std::vector<std::string> records;
    std::string error;
};

// Gives each test its own folder and runs the checker inside the test process through Check. Files
// a test writes stay until TearDown removes the folder with everything in it.
class KvcheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs running at the same time, and the counter
        // separates the tests within one process, so no two of them share a folder.
        static std::atomic<int> counter{0};
        dir = fs::temp_directory_path() / ("kv_kvcheck_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The overload with an error code does not throw on a failed removal, so a leftover folder
        // cannot turn a finished test into a failure.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // With the default name, each call replaces the file of the call before, because opening the
    // stream truncates it. The stream is a temporary that closes at the end of its statement, so
    // all bytes are written out before the path is handed to a reader.
    fs::path Write(const Bytes& bytes, const std::string& name = "file.bin") {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    // Writes the bytes to a file, runs the named format's check on it and collects both output
    // streams. The loops over case tables in this fixture's tests rely on it leaving no state
    // behind except file.bin, which the next call overwrites.
    Outcome Check(const char* format, const Bytes& bytes) {
        const kvcheck::Format* f = kvcheck::Find(format);
        EXPECT_NE(f, nullptr) << format;
        // The failed expectation above does not leave the function, so this return keeps the null
        // format from being dereferenced. The status -1 then also fails a caller that expects 0 or
        // 1.
        if (!f) return {-1, {}, {}};
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        // The braces matter: the elements of a braced list are evaluated from left to right, so
        // Run has finished writing before ReadAll reads the error stream. Built with separate
        // statements in another order, the error text could be read while still empty.
        Outcome o{kvcheck::Run(*f, Write(bytes), out, err), {}, ReadAll(err)};
        std::string text = ReadAll(out);
        // Takes one record per newline: "a\nb\n" gives "a" from 0 to 1 and "b" from 2 to 3, then
        // the search fails and the loop ends. Text after the last newline is not recorded, so a
        // record line has to be terminated to be seen.
        for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
            o.records.push_back(text.substr(at, nl - at));
        std::fclose(out);
        std::fclose(err);
        return o;
    }
    fs::path dir;
};

// scrambled: false gives a plain directory, which a test can patch in place.
Bytes GoodArchive(bool scrambled = true) {
    Bytes image;
    std::string error;
    // The second name is given in lower case with a forward slash; the check lists it as
    // MEDIA\A.BIN. The first file's 31 bytes take sector 1, and the 5000-byte one starts at sector
    // 2.
    EXPECT_TRUE(kvarchive::BuildArchive({{"SYSTEM.CNF", Text("BOOT2 = cdrom0:\\SLES_123.45;1\r\n")},
                                         {"media/a.bin", Bytes(5000, 7)}},
                                        {scrambled}, image, error));
    return image;
}

// Builds an actor's record of 96 bytes: three words (12), a 4 x 4 matrix (64), four position
// floats and a flags word (20). The extra bytes follow as zeros, where a physics record of 136
// bytes would stand, so extra = 10 gives a record that is too short.
Bytes Snapshot(size_t extra = 0) {
    props::ByteWriter w;
    w.I32(3).U32(0x10).U32(7); // water hits, handle flags, frame
    // Writes the identity matrix, row by row.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) w.F32(r == c ? 1.0f : 0.0f);
    w.F32(1).F32(2).F32(3).F32(1).U32(5); // position, flags
    Bytes b = w.bytes();
    b.resize(b.size() + extra);
    return b;
}

// Two skins of one arm each over two records, the third entry sharing the first record.
Bytes SkinBank(skin::Layout* layout = nullptr) {
    skin::BankDesc b;
    b.skins = {skin::Arm(40.0f, 8.0f), skin::Arm(25.0f, 6.0f)};
    b.textures = skin::FlatMaterials({0x80808080u}, 3);
    // The first number of an entry is the index that the check prints, and the second picks the
    // skin. Entries 0 and 2 both pick skin 0, which is why their lines show the same record offset
    // while the index goes from 5 to 9.
    b.entries = {{5, 0, 0}, {7, 1, 1}, {9, 0, 2}};
    Bytes out;
    std::string error;
    // When the caller passes a layout, the writer fills in where it placed the records, so
    // expected lines can name the offsets without fixing them as numbers in the test.
    EXPECT_TRUE(skin::WriteSkinBank(b, out, error, layout)) << error;
    return out;
}

// A coded RGBA image of n bytes of a gradient.
Bytes CodedImage(size_t n) {
    Bytes pixels(n);
    // The values climb unevenly (0, 1, 2, 4, 5, 7) and wrap at 256 through the cast. With n = 0
    // the loop does not run and the encoder is given an empty image, which one of the size cases
    // needs.
    for (size_t i = 0; i < n; ++i) pixels[i] = static_cast<uint8_t>(i * 7 / 5);
    return kvrle::EncodeRGBA(pixels.data(), pixels.size());
}

// A shadow file around a unit cube under another id than the one our writer gives.
Bytes ShadowFileWithId(const char (&id)[5]) {
    Bytes b = kvtools::shadow::WriteShadowFile(kvtools::shadow::Box({0, 0, 0}, {1, 1, 1}), 1, "crate");
    // The parameter is an array of five characters, a four-character literal with its NUL, so an
    // id may itself contain NULs: "AB\x01\0" arrives whole. Exactly four bytes are copied; the
    // literal's own NUL would otherwise overwrite the first byte of the next field.
    std::memcpy(b.data(), id, 4);
    return b;
}

// A replay of the given variant, level and mission holding one recording of n held-cross frames.
kvreplay::Replay Replay(int n, int variant = 1, int level = 0, int mission = 2) {
    kvcrdp::Recording rec;
    kvcrdp::Scan s;
    s.cross = 255;
    rec.flags = 0x10;
    // All n frames are the same quantised scan, so the number of frames is the only thing about
    // the recording that varies between callers. The check prints that count and the flags above.
    rec.frames.assign(static_cast<size_t>(n), kvcrdp::Quantise(s));
    return kvreplay::Replay{variant, level, mission, {kvcrdp::Write(rec)}};
}

// An arena layout image of two groups (108 bytes): the podium and a ramp before it.
Bytes Layout() {
    kvlayout::LayoutDesc d;
    // Each group gives its type, then x, y and z, with the heading last; LayoutLines repeats these
    // numbers as the check formats them. Group 1 is the one the broken layouts change.
    d.groups = {{0, 11.0f, 0.0f, 16.0f, 0.0f, 0.75f}, {1, 45.0f, 0.0f, 16.0f, 0.0f, 0.75f}};
    return kvlayout::Write(d);
}

// Used for both the card's layout file and the bare image, which must list the same. These texts
// follow the values in Layout, so a change to the groups there has to be made here as well.
std::vector<std::string> LayoutLines() {
    return {"arena layout: 108 bytes, 2 toy groups", "   0 Podium                   at 11.000 0.000 16.000 heading 0.7500",
            "   1 Ramp_Low                 at 45.000 0.000 16.000 heading 0.7500"};
}

// The layout image with its record 1 changed by `edit`, resealed unless told.
Bytes BrokenLayout(const std::function<void(Bytes&)>& edit, bool reseal = true) {
    Bytes b = Layout();
    edit(b);
    // Resealing after the edit lets the image get as far as the check on the changed field, such
    // as the group type 40. Without it, the old seal stands against changed bytes, which is what
    // the reserved-byte case wants. The edit must come first, or the seal would cover the old
    // contents.
    if (reseal) kvlayout::Reseal(b);
    return b;
}

// The level and mission are those that Replay puts into its stream by default, so the outer file
// and the stream inside agree. With the damage None the file is good, and the vehicle 105 and the
// seed 77 appear in its expected line.
Bytes ArenaReplay(kvsave::ArenaReplayDamage damage) {
    kvsave::ArenaReplay r;
    r.level = 0;
    r.mission = 2;
    r.vehicle = 105;
    r.seed = 77;
    r.stream = kvreplay::Write(Replay(40));
    r.layout = Layout();
    return kvsave::ArenaReplayFile(r, damage);
}

Bytes BrokenReplay(const char* corruption) {
    Bytes b;
    // If Corrupt reports failure, the test fails here, so a mistyped corruption name does not go
    // unnoticed.
    EXPECT_TRUE(kvreplay::Corrupt(Replay(5), corruption, b));
    return b;
}

// Three 32 x 16 placeholder pictures in chunks of two, over 0.12 s of one tone.
Bytes SmallMovie() {
    kvxav::XavDesc d;
    d.width = 32;
    d.height = 16;
    for (uint32_t i = 0; i < 3; ++i) d.pictures.push_back(kvxav::PlaceholderPicture(i));
    // Three pictures at two to a chunk need two chunks, the second holding a single picture, so
    // the reader also meets a chunk that is not full.
    d.picturesPerChunk = 2;
    d.sound.push_back(kvxav::Tone(440.0, 5760, 8000));
    return kvxav::WriteXav(d);
}

// kvcheck van's lines for the writer's canonical car: the vehicle, then its parts in walk order,
// with the second wheel's line and the engine point's id as given.
std::vector<std::string> CanonicalCarLines(const std::string& secondWheel = "(-0.75, 0.273, 1.3)", int engineId = 11) {
    // The indentation in these lines is the depth in the part tree. The root panel, four wheels,
    // three cosmetics, the inner panel and the cosmetic beneath it make the 10 parts of the first
    // line. The second wheel's text varies because a wheel record shared with the first wheel
    // prints the first one's x of 0.75, and the id varies because an unknown part type prints as
    // its own number.
    const std::string travel = ", radius 0.3, travel -0.227..0.073";
    return {"vehicle: ver 0, 10 parts, 4 cosmetics, bounding radius 2.6, shadow no",
            "panel 1: kind 0",
            "  wheel: flags 0x2 at (0.75, 0.273, 1.3)" + travel,
            "  wheel: flags 0x2 at " + secondWheel + travel,
            "  wheel: flags 0x5 at (0.75, 0.273, -1.3)" + travel,
            "  wheel: flags 0x5 at (-0.75, 0.273, -1.3)" + travel,
            "  cosmetic 12: kind 0",
            "  cosmetic 15: kind 0",
            "  cosmetic 17: kind 0",
            "  panel 1: kind 0",
            "    cosmetic " + std::to_string(engineId) + ": kind 0"};
}

// A block file of two bank slots: bank 0 with a one-shot and a loop and one user-data record,
// bank 1 not stored.
Bytes SampleBlock(void (*change)(kvblk::BankDesc&) = nullptr) {
    kvblk::BankDesc bank;
    bank.samples.resize(2);
    // The expected lines follow from these sizes: two samples go into a byte, so 4410 give 2205
    // bytes and 1600 give 800, which together make 3005. At 22050 Hz and 8000 Hz both last 0.200
    // s.
    bank.samples[0].pcm.assign(4410, 0);
    bank.samples[1].pcm.assign(1600, 0);
    bank.samples[1].freq = 8000;
    bank.samples[1].loop = true;
    bank.name = "HORN";
    bank.records = {{3, {0.5f}, {}}};
    // The change has to be applied before the block is put together, because the list below copies
    // the bank; a later edit would not reach the file.
    if (change) change(bank);
    kvblk::BlockDesc block;
    // The empty second slot still takes its place in the offset table, which makes the table 8
    // bytes long, and the check reports it as "none stored".
    block.banks = {bank, std::nullopt};
    return kvblk::WriteBlock(block);
}

// Shortens a file to a given size. For the block file, 8 + 6 passes the two 4-byte offsets and
// stops within the first bank's header, while 8 + 10 + 24 + 100 leaves 100 of its 3005 bytes of
// sample data.
Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

TEST_F(KvcheckTest, GoodFilesGiveOneLinePerRecordAndExit0) {
    // The bank is built before the table so that the offsets of its two records are known when the
    // expected lines are put together.
    skin::Layout skins;
    const Bytes bank = SkinBank(&skins);
    const std::string r0 = std::to_string(skins.records[0]), r1 = std::to_string(skins.records[1]);
    // One good file, the format to check it as, and every line the check should print for it, in
    // order. A format may appear several times, and an empty list is a valid expectation, as for a
    // property block without records.
    struct Case {
        const char* format;
        Bytes bytes;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"archive", GoodArchive(),
         {"SYSTEM.CNF                               sector      1          31 bytes",
          "MEDIA\\A.BIN                              sector      2        5000 bytes"}},
        {"camlist", camlist::Write({camlist::SampleList()[3]}), {"entry 0: from frame 210, CHASE CAMERA, target 0, at 3 2 16, looking 0.982872 -0.184289 0"}},
        {"systemcnf", Text("BOOT2 = cdrom0:\\SLUS_204.11;1\r\nVER = 1.00\r\n"),
         {"product code SLUS-20411, full code BASLUS-20411, region American, 60 Hz"}},
        {"props", props::WritePropertyBlock({props::PropInt(5, 7), props::PropFloat(6, 1.5f), props::PropBool(9, true)}),
         {"record 0: name #5, int (type 1), 4 bytes: 7", "record 1: name #6, float (type 2), 4 bytes: 1.5",
          "record 2: name #9, bool (type 4), 1 byte: 1"}},
        {"props", props::WritePropertyBlock({}), {}},
        {"strings", props::WriteStringTable({{"Hello"}, {}, {"a", "b\xff"}}),
         {"entry 0: \"Hello\"", "entry 1:", "entry 2: \"a\" \"b\\xFF\""}},
        {"snapshot", Snapshot(),
         {"actor: water hits 3, handle flags 0x00000010, flags 0x00000005, frame 7, position (1, 2, 3)"}},
        // A unit cube under (0.3, -0.9, 0.3): six silhouette edges (24 vertices) and twelve caps
        // (36): 60 vertices in two batches of at most 41.
        {"shadow", kvtools::shadow::WriteShadowFile(kvtools::shadow::Box({0, 0, 0}, {1, 1, 1}), 1, "crate"),
         {"file: id \"SHDW\", version 1, object \"crate\"", "model: version 1, 8 positions, 12 normals, 18 edges, 12 polys",
          "volume: 2 batch(es) required, 2 used"}},
        // The id has no set value: files whose id would read as a bare model's count and version 0
        // or 1 are still shadow files.
        {"shadow", ShadowFileWithId("\0\0\0\0"),
         {"file: id \"\\x00\\x00\\x00\\x00\", version 1, object \"crate\"",
          "model: version 1, 8 positions, 12 normals, 18 edges, 12 polys", "volume: 2 batch(es) required, 2 used"}},
        {"shadow", ShadowFileWithId("AB\x01\0"),
         {"file: id \"AB\\x01\\x00\", version 1, object \"crate\"",
          "model: version 1, 8 positions, 12 normals, 18 edges, 12 polys", "volume: 2 batch(es) required, 2 used"}},
        // A bare model, as packages embed one.
        {"shadow", kvtools::shadow::WriteShadowModel(kvtools::shadow::Box({0, 0, 0}, {1, 1, 1}), 0),
         {"model: version 0, 8 positions, 12 normals, 18 edges, 0 polys", "volume: 1 batch(es) required, 1 used"}},
        {"mps", mps::Write(mps::Drive()),
         {"settings: type 1 subtype 0 level 1 time limit 60 s mission id 0", "score blocks: 0", "stream 0: type 0 actor -1",
          "instance 0: class 2 creation data 0 bytes", "node 0: class 2 wires 1", "node 1: class 6 wires 1",
          "node 2: class 9 wires 0", "player vehicles: 1", "non-player vehicles: 0"}},
        // Scenery: a geometry actor and an inline-geometry object, drawn with the mission's texture
        // set (the file's last block, so its extent runs to the end).
        {"mps", mps::Write(mps::Scenery()),
         {"settings: type 1 subtype 0 level 1 time limit 60 s mission id 0", "score blocks: 0", "stream 0: type 0 actor -1",
          "object 0: type 1 clean 1 model(s), damaged 1 model(s), collision 1 model(s), 2 fragment(s)",
          "object 1: type 2 geometry 1 model(s)", "instance 0: class 2 creation data 0 bytes", "node 0: class 2 wires 1",
          "node 1: class 6 wires 1", "node 2: class 9 wires 0", "player vehicles: 1", "non-player vehicles: 0",
          [] {
              const mps::Written w = mps::WriteLabelled(mps::Scenery());
              uint32_t tsd;
              // Reads the texture set's offset out of the written header, copying it because a
              // byte vector promises no alignment for a word. Everything from that offset to the
              // end is the set, so the size is the file's length less the offset, and the
              // expectation follows the writer if the scenery changes.
              std::memcpy(&tsd, w.bytes.data() + w.at.at("header.uiTSD"), 4);
              return "texture set: " + std::to_string(w.bytes.size() - tsd) + " bytes";
          }()}},
        {"skin", bank,
         {"skin 0: index 5, record at " + r0 + ", 1 model(s), first with 1 buffer(s)",
          "skin 1: index 7, record at " + r1 + ", 1 model(s), first with 1 buffer(s)",
          "skin 2: index 9, record at " + r0 + ", 1 model(s), first with 1 buffer(s)"}},
        {"replay", kvreplay::Write(Replay(40)),
         {"replay: variant 1, level 0, mission 2, " + std::to_string(kvreplay::Write(Replay(40)).size() - 16) +
              " bytes after the header",
          "recording 0: flags 0x00000010, 40 frames"}},
        {"replay", kvreplay::Write(kvreplay::Replay{3, 1, 4, {}}), {"replay: variant 3, level 1, mission 4, 12 bytes after the header"}},
        // Cut inside its header: the replay stream's zeros stand for the rest, never the bytes past the file.
        {"replay",
         [] {
             Bytes b = kvreplay::Write(kvreplay::Replay{3, 1, 4, {}});
             // The full stream is 28 bytes, 16 of header and 12 for the variant, level and
             // mission. Keeping 12 drops those three numbers, so 3, 1 and 4 are expected to print
             // as 0.
             b.resize(12);
             return b;
         }(),
         {"replay: variant 0, level 0, mission 0, 12 bytes after the header"}},
        // Card files: a layout, a career (or training) replay file and an arena replay file, the
        // stream inside each read as the stream alone is.
        // A card's layout file and the bare image list the same groups.
        {"layout", kvsave::LayoutFile(Layout()), LayoutLines()},
        {"layout", Layout(), LayoutLines()},
        {"replay", kvsave::ReplayFile(0, 2, kvreplay::Write(Replay(40))),
         {"replay file: " + std::to_string(kvreplay::Write(Replay(40)).size()) + " bytes of replay, level 0, mission 2",
          "replay: variant 1, level 0, mission 2, " + std::to_string(kvreplay::Write(Replay(40)).size() - 16) +
              " bytes after the header",
          "recording 0: flags 0x00000010, 40 frames"}},
        {"replay", ArenaReplay(kvsave::ArenaReplayDamage::None),
         {"arena replay file: " + std::to_string(kvreplay::Write(Replay(40)).size()) +
              " bytes of replay, 108 of layout, vehicle 105, level 0, mission 2, start seed 77",
          "replay: variant 1, level 0, mission 2, " + std::to_string(kvreplay::Write(Replay(40)).size() - 16) +
              " bytes after the header",
          "recording 0: flags 0x00000010, 40 frames"}},
        {"mpf", mpf::WriteMpf({{8, 1, {64, 24, 4, 4, 4, 2, 2, 2}}, {3, 6, {0, 0, 0, 0, 0, 0, 0, 1}}}),
         {"mission 8 type 1: parts 64, props 24, shadows 4/4/4/2/2/2", "mission 3 type 6: parts 0, props 0, shadows 0/0/0/0/0/1"}},
        {"van", van::Write(van::CanonicalCar()), CanonicalCarLines()},
        {"xav", SmallMovie(), {"32 x 16 pictures, largest chunk 16 bytes, 1 sound stream(s)", "6 of 6 packets read: 3 pictures, 0.12 s"}},
        // What the game loads as it stands: a body longer than the file (the rest read as zero),
        // an unknown part type (a point), a wheel record two parts share (relocated and lowered
        // once), a parent link to another part of the tree.
        {"van", van::Write(van::CanonicalCar(), van::Corruption::SizeTooLarge), CanonicalCarLines()},
        {"van", van::Write(van::CanonicalCar(), van::Corruption::PartType28), CanonicalCarLines("(-0.75, 0.273, 1.3)", 28)},
        {"van", van::Write(van::CanonicalCar(), van::Corruption::SharedWheelRecord), CanonicalCarLines("(0.75, 0.273, 1.3)")},
        {"van", van::Write(van::CanonicalCar(), van::Corruption::ParentToOtherPart), CanonicalCarLines()},
        // 20 wheels, 8 driven: all relocated and lowered; the 19th (0.0001 off the first's x) is
        // past the 18 the symmetry pass lines up.
        {"van", van::Write(van::Variant("wheels20")),
         [] {
             // Two panels, four cosmetics and the 20 wheels make the 26 parts. The wheels' lines
             // are added last, after the other parts of the tree.
             std::vector<std::string> lines = {"vehicle: ver 0, 26 parts, 4 cosmetics, bounding radius 5.5, shadow no",
                                               "panel 1: kind 0", "  cosmetic 12: kind 0", "  cosmetic 15: kind 0",
                                               "  cosmetic 17: kind 0", "  panel 1: kind 0", "    cosmetic 11: kind 0"};
             // One entry per row of two wheels, front to back. The four rows with 0x1 are the
             // eight driven wheels.
             const char* flags[10] = {"0x2", "0x0", "0x1", "0x1", "0x1", "0x1", "0x0", "0x0", "0x0", "0x0"};
             const char* z[10] = {"4.5", "3.5", "2.5", "1.5", "0.5", "-0.5", "-1.5", "-2.5", "-3.5", "-4.5"};
             // Rows 0 to 8 hold the first 18 wheels, which print exactly mirrored at 0.9 and -0.9.
             // In row 9 the positive side is the 19th wheel, and it keeps its 0.9001 because the
             // symmetry pass has ended by then.
             for (int row = 0; row < 10; ++row)
                 for (const char* x : {row == 9 ? "0.9001" : "0.9", "-0.9"})
                     lines.push_back(std::string("  wheel: flags ") + flags[row] + " at (" + x + ", 0.273, " + z[row] +
                                     "), radius 0.3, travel -0.227..0.073");
             return lines;
         }()},
        {"blk", SampleBlock([](kvblk::BankDesc& b) { b.records.push_back({'N', {2.0f, 4.0f}, {}}); }),
         {"bank 0: 2 samples, 3005 bytes of sample data, 32 bytes of user data \"HORN\"",
          "  sample 0: 2205 bytes at 0, 22050 Hz, one-shot, type 0, 0.200 s",
          "  sample 1: 800 bytes at 2205, 8000 Hz, looping, type 0, 0.200 s", "  record type 3, 1 values: 0.500000",
          "  record type 78 'N', 2 values: 2.000000 4.000000", "bank 1: none stored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Outcome o = Check(c.format, c.bytes);
        EXPECT_EQ(o.status, 0) << o.error;
        // Compares the whole list, so a missing, additional or reordered line fails as well as a
        // wrong one.
        EXPECT_EQ(o.records, c.records);
        EXPECT_EQ(o.error, "");
    }
}

// Each case is one fault in an otherwise good file, where the fault allows it, so that the reason
// found is the one for that fault. The larger ones are prepared ahead of the table by writing over
// single fields of a good file.
TEST_F(KvcheckTest, BrokenFilesGiveTheLoadersReasonAndExit1) {
    // The reason is a part of the error text and not the whole of it, since messages also carry
    // details such as sizes and names. The first field only labels a failure.
    struct Case {
        const char* what;
        const char* format;
        Bytes bytes;
        const char* reason;
    };
    Bytes truncated = GoodArchive();
    // The directory of an archive begins at byte 12, so ten bytes end inside the header before it.
    truncated.resize(10);
    Bytes huge = GoodArchive();
    // The word at 4 is the number of files. At 56 bytes for a directory entry, this count asks for
    // more than 206 billion bytes, which 32-bit arithmetic cannot hold, so the size has to be
    // worked out in wider numbers before it is compared with the file.
    PutU32(huge, 4, 3684314108u);
    Bytes badName = GoodArchive(false);
    // Entry 0 starts after the 12-byte header with a name field of 48 bytes. Filling all of it
    // leaves no NUL inside, and because 0xFF is not printable, the message has to show it as
    // escapes. This works on the plain directory only.
    std::memset(badName.data() + 12, 0xFF, 48);
    Bytes outside = GoodArchive(false);
    // Skips the header (12), entry 0 (56) and the name of entry 1 (48) to reach the first word
    // after that name. The value 100000 puts the entry far beyond this small archive, while entry
    // 0 remains good, so the message must name entry 1.
    PutU32(outside, 12 + 56 + 48, 100000);
    Bytes manySkins = SkinBank();
    // The first word is the number of entries. It now claims one more than the 24 allowed,
    // although the bank still holds three, so the count must be refused before any entry is read
    // by it.
    PutU32(manySkins, 0, 25);
    Bytes strings = props::WriteStringTable({{"Hello"}});
    // The first word is the table's count, and the one at 4 is an entry's offset; 4000 is well
    // past the end of a table that holds a single short text.
    PutU32(strings, 4, 4000);
    const Case cases[] = {
        {"an archive shorter than its header", "archive", truncated, ": 10 bytes is shorter than its header\n"},
        {"an archive claiming 3,684,314,108 files", "archive", huge, "a directory of 3684314108 files does not fit"},
        {"an unterminated name, shown escaped", "archive", badName,
         "directory entry 0 (\"\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF"},
        {"an entry outside the archive", "archive", outside, "directory entry 1 (\"MEDIA\\A.BIN\") refused: it lies outside"},
        {"a camera list whose third entry lacks its magic", "camlist", camlist::BreakList(camlist::Write(camlist::SampleList()), camlist::Break::BadMagicInEntry2), "entry 2 has no magic"},
        {"an empty boot file", "systemcnf", {}, "SYSTEM.CNF is empty"},
        {"a boot file without a code", "systemcnf", Text("VER = 1.00\r\n"), "SYSTEM.CNF holds no product code"},
        {"a boot file cut inside its code", "systemcnf", Text("BOOT2 = cdrom0:\\SLES_12"), "ends inside its product code"},
        {"a block without its count", "props", Bytes{1, 0}, "a property block of 2 bytes has no count"},
        {"a count past the records", "props", props::WritePropertyBlock({props::PropInt(5, 7)}, 3),
         "record 1 of 3 does not lie inside the block's 16 bytes"},
        {"a record longer than the block", "props",
         [] {
             props::PropRecord r = props::PropInt(5, 7);
             // The stored length becomes 1000 while the record still carries its four bytes, so
             // following the length would lead out of the block.
             r.lengthOverride = 1000;
             return props::WritePropertyBlock({r});
         }(),
         "record 0 of 1 does not lie inside"},
        {"a table shorter than its count", "strings", Bytes{1, 0}, "shorter than its count"},
        {"an entry offset outside the table", "strings", strings, "an offset of the table lies outside its"},
        {"a snapshot cut short", "snapshot", Bytes(50, 1), "the snapshot ended after 50 bytes; an actor's is 96"},
        {"a short physics record", "snapshot", Snapshot(10), "10 bytes follow the actor's record; a physics record is 136"},
        {"a mission of another version", "mps",
         [] {
             mps::Bytes b;
             mps::Corrupt(mps::Drive(), "version", b);
             return b;
         }(),
         "the version is not 21"},
        {"a shadow edge past the positions", "shadow",
         kvtools::shadow::WriteBrokenShadowModel(kvtools::shadow::Box({0, 0, 0}, {1, 1, 1}),
                                                 kvtools::shadow::Damage::EdgePositionOutOfRange),
         "a shadow edge names a position or normal that does not exist"},
        {"a shadow file whose model lies past its end", "shadow",
         [] {
             Bytes b = kvtools::shadow::WriteShadowFile(kvtools::shadow::Box({0, 0, 0}, {1, 1, 1}), 1, "crate");
             // The word at 8 is the model's offset. Setting it to the file's size points it just
             // past the last byte, the smallest offset that lies outside, so a check that wrongly
             // allowed equality would be caught.
             PutU32(b, 8, static_cast<uint32_t>(b.size()));
             return b;
         }(),
         "neither a shadow file (the shadow file's model lies outside it)"},
        {"a bank of 25 skins", "skin", manySkins, "the bank names 25 skins (at most 24)"},
        {"a replay of another ident", "replay", BrokenReplay("ident"), "not an \"RPLY\" version 1 header"},
        {"a replay of another version", "replay", BrokenReplay("version"), "not an \"RPLY\" version 1 header"},
        {"a replay without its numbers", "replay", BrokenReplay("no-info"), "version 1 header with its three numbers"},
        {"a replay past the replay stream", "replay", BrokenReplay("too-long"), "longer than the replay stream"},
        {"a replay whose recording is cut", "replay",
         [] {
             Bytes b = kvreplay::Write(Replay(40));
             // Twenty bytes are taken from the end, so the header and the three numbers stay whole
             // and the fault falls in the recording, which the message then names by its index.
             b.resize(b.size() - 20);
             return b;
         }(),
         "recording 0 is refused"},
        // Vehicle files: each refusal kept is a read or write outside the body, or a walk without
        // end; the faults the game asserts on name the assertion.
        {"a vehicle without parts", "van", van::Write(van::CanonicalCar(), van::Corruption::NoParts),
         "(\"vehicle->parts != 0\")"},
        {"a vehicle without textures", "van", van::Write(van::CanonicalCar(), van::Corruption::NoTextures),
         "(\"vehicle->textures != 0\")"},
        {"a vehicle without collision", "van", van::Write(van::CanonicalCar(), van::Corruption::NoCollision),
         "(\"vehicle->collision != 0\")"},
        {"a part without data", "van", van::Write(van::CanonicalCar(), van::Corruption::PartDataZero), "(\"part->data != 0\")"},
        {"a panel without geometry", "van", van::Write(van::CanonicalCar(), van::Corruption::PanelModelZero),
         "(\"panel->model != 0\")"},
        {"a part of type 3", "van", van::Write(van::CanonicalCar(), van::Corruption::PartType3), "has type 3 (\"0\")"},
        {"a part linking back to the root", "van", van::Write(van::CanonicalCar(), van::Corruption::ChildToAncestor),
         "links back to a part already visited"},
        {"a part record past the body", "van", van::Write(van::CanonicalCar(), van::Corruption::OffsetPastEnd), "outside"},
        {"misaligned geometry", "van", van::Write(van::CanonicalCar(), van::Corruption::GeometryMisaligned),
         "is not 16-byte aligned"},
        {"a wheel record over a part's links", "van", van::Write(van::CanonicalCar(), van::Corruption::WheelRecordOverPart),
         "overlaps another record's offsets"},
        {"a parent link into a record", "van", van::Write(van::CanonicalCar(), van::Corruption::ParentIntoRecord),
         "which is no part of the tree"},
        {"a wheel without a tyre", "van", van::Write(van::CanonicalCar(), van::Corruption::WheelCollisionZero),
         "the wheel has no collision block"},
        {"a vehicle file of version 4", "van", van::Write(van::CanonicalCar(), van::Corruption::BadVersion), "version 4 is not 5"},
        {"a layout file one byte longer than it says", "layout", kvsave::LayoutFile(Layout(), kvsave::LayoutDamage::SizeWordOneLess),
         "size word disagrees with the file"},
        {"a layout longer than the arena's largest", "layout", kvsave::LayoutFile({}, kvsave::LayoutDamage::OverMaxSize),
         "longer than the arena's largest"},
        {"a layout of a wrong checksum", "layout", kvsave::LayoutFile(Layout(), kvsave::LayoutDamage::ChecksumOffByOne),
         "checksum differs"},
        {"an empty layout", "layout", kvsave::LayoutFile({}), "the arena refuses the layout"},
        {"a layout image with a reserved byte changed", "layout",
         BrokenLayout([](Bytes& b) { kvlayout::FlipByte(b, kvlayout::RecordOffset(1) + 40); }, false), "refuses the layout image"},
        {"a layout image placing a group at x NaN", "layout",
         BrokenLayout([](Bytes& b) { kvlayout::PutFloat(b, kvlayout::RecordOffset(1) + kvlayout::kXAt, std::nanf("")); }),
         "refuses the layout image"},
        {"a layout image of group type 40", "layout",
         BrokenLayout([](Bytes& b) { kvlayout::PutU32(b, kvlayout::RecordOffset(1), 40); }), "refuses the layout image"},
        {"a layout file whose layout the arena refuses", "layout",
         kvsave::LayoutFile(BrokenLayout([](Bytes& b) { kvlayout::PutFloat(b, kvlayout::RecordOffset(1) + kvlayout::kOrientAt, 1.5f); })),
         "the arena refuses the layout"},
        {"a replay file whose stream runs past it", "replay",
         kvsave::ReplayFile(0, 2, kvreplay::Write(Replay(40)), kvsave::ReplayDamage::DataOverFile), "replay"},
        {"an arena replay without a layout", "replay", ArenaReplay(kvsave::ArenaReplayDamage::NoLayout), "without a layout"},
        {"an arena replay whose sizes wrap round", "replay", ArenaReplay(kvsave::ArenaReplayDamage::SizesWrap),
         "sizes disagree with the file"},
        {"an arena replay of a car the arena lacks", "replay", ArenaReplay(kvsave::ArenaReplayDamage::NotAnArenaCar),
         "not an arena car"},
        {"an arena replay of level 58", "replay", ArenaReplay(kvsave::ArenaReplayDamage::Level58), "level out of range"},
        {"a pool file of another kind", "mpf", mpf::BreakMpf(mpf::WriteMpf({}), mpf::Break::WrongMagic),
         "does not start with \"DOD!\""},
        {"a pool file's date text of 129 bytes", "mpf", mpf::BreakMpf(mpf::WriteMpf({}), mpf::Break::DateTooLong),
         "longer than 128 bytes"},
        {"a pool file cut in its header", "mpf", mpf::BreakMpf(mpf::WriteMpf({}), mpf::Break::ShortHeader),
         "the header is cut short"},
        // The game trusts none of a file that lost its end, not even the records before the cut.
        {"a pool file cut inside its last record", "mpf",
         mpf::BreakMpf(mpf::WriteMpf({{8, 1, {64, 24, 4, 4, 4, 2, 2, 2}}, {3, 6, {0, 0, 0, 0, 0, 0, 0, 1}}}),
                       mpf::Break::TruncatedRecord),
         "the last record is cut short"},
        {"a block file shorter than its table's size word", "blk", Bytes{4, 0}, "shorter than its offset table's size word"},
        {"a block file whose table holds no bank", "blk", Bytes{0, 0, 0, 0}, "not a positive multiple of 4"},
        {"a block file cut inside its offset table", "blk", Bytes{16, 0, 0, 0, 8, 0, 0, 0},
         "the offset table runs past the end of the file"},
        {"a block file cut inside a bank's header", "blk", Cut(SampleBlock(), 8 + 6),
         "bank 0: the bank's header lies outside the file"},
        {"a block file cut inside a bank's sample data", "blk", Cut(SampleBlock(), 8 + 10 + 24 + 100),
         "bank 0: the bank's sample data runs past the end of the file"},
        {"a bank of 25 samples", "blk", SampleBlock([](kvblk::BankDesc& b) { b.cnt = 25; }),
         "bank 0: the bank has no samples or more than 24"},
        {"a one-shot at the rate 0", "blk", SampleBlock([](kvblk::BankDesc& b) { b.samples[0].freq = 0; }),
         "bank 0: a one-shot sample has the rate 0"},
        {"a user-data record of 17 floats", "blk",
         SampleBlock([](kvblk::BankDesc& b) { b.records = {{1, std::vector<float>(17, 1.0f), {}}}; }),
         "bank 0: its user data holds a broken record"},
        {"a stream cut inside a packet", "xav", [] { Bytes b = SmallMovie(); b.resize(100); return b; }(), "packet 1 runs past the end of the file"},
        {"a stream of another version", "xav", [] { Bytes b = SmallMovie(); b[4] = 2; return b; }(), "version 2, not 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Check(c.format, c.bytes);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.error.find(c.reason), std::string::npos) << o.error;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix:
        // the message must open with the program's name and the format.
        EXPECT_EQ(o.error.rfind(std::string("kvcheck: ") + c.format + ": ", 0), 0u) << o.error;
        // File contents such as names can end up in a message, so each character must be printable
        // ASCII or a newline. A byte of 0x80 or more fails whether char is signed (it is then
        // negative) or unsigned (it is then above 0x7E).
        for (char ch : o.error) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "raw byte in " << o.error;
    }
}

// The mission loader refuses only what would make the game read or write outside a block, index
// past a table, divide by zero or fault on an unaligned load; everything else a file may lay out
// loads as the game loads it.
TEST_F(KvcheckTest, AMissionIsRefusedOnlyWhereLoadingItWouldGoWrong) {
    // Starts each case from a fresh Drive mission and applies one change before writing, so cases
    // do not affect one another and whatever differs from the good file comes from the change.
    auto written = [](const std::function<void(mps::Mission&)>& change) {
        mps::Mission m = mps::Drive();
        change(m);
        return mps::Write(m);
    };
    // Some faults cannot be described by a mission's fields and are made in the written bytes,
    // picked by name. The expectation makes a name that Corrupt does not accept fail the test on
    // the spot.
    auto corrupt = [](const mps::Mission& m, const char* name) {
        mps::Bytes b;
        EXPECT_TRUE(mps::Corrupt(m, name, b)) << name;
        return b;
    };
    // The status decides how the text is used: with 0 some record line must start with it, with 1
    // the error must contain it.
    struct Case {
        const char* what;
        Bytes bytes;
        int status;
        const char* line; // a record line (status 0) or the reason (status 1)
    };
    const Case cases[] = {
        // Loaded as stored.
        {"settings of 16 bytes and info of 8: the chain where their sizes put it",
         written([](mps::Mission& m) { m.settingsSize = 16, m.infoSize = 8; }), 0, "node 2: class 9 wires 0"},
        {"settings of 0 bytes and info of 4",
         written([](mps::Mission& m) { m.settingsSize = 0, m.infoSize = 4; }), 0, "node 2: class 9 wires 0"},
        {"wires to nodes that do not exist",
         written([](mps::Mission& m) { m.nodes[0].wires.push_back({1, 99}), m.nodes[2].wires.push_back({11, 0xFFFFFFFFu}); }), 0,
         "node 0: class 2 wires 2"},
        {"300 non-player cars",
         written([](mps::Mission& m) {
             // The expected line is that of car 299, the last one added, so it appears only if the
             // list was read to its end.
             for (int i = 0; i < 300; ++i) m.npcs.push_back(mps::NPCCar{3, {}});
         }),
         0, "car 299: vehicle type 3 image none"},
        {"records after the string table", written([](mps::Mission& m) { m.stringsFirst = true; }), 0, "instance 0: class 2 creation data 0 bytes"},
        {"a property block off a 4-byte boundary",
         written([](mps::Mission& m) {
             mps::Instance odd;
             odd.classId = 4;
             odd.creation = {1, 2, 3, 4, 5};
             // Five bytes of creation data without padding leave the property block that follows
             // off a 4-byte boundary. With the padding on, the case would test nothing unusual.
             odd.padCreation = false;
             odd.properties = props::WritePropertyBlock({props::PropInt(4, 77), props::PropBool(3, true)}, {}, odd.creation.size());
             m.instances.push_back(odd);
         }),
         0, "instance 1: class 4 creation data 5 bytes"},
        {"an animated car's path",
         written([](mps::Mission& m) {
             mps::Instance car;
             car.classId = 28;
             // Two keys take 144 bytes of creation data. The next case stores the same two keys,
             // so the two differ only in the count they claim.
             car.creation = mps::AnimCarData(2.0f, {mps::PoseKey(0, 0, 0), mps::PoseKey(0, 0, 8)});
             m.instances.push_back(car);
         }),
         0, "instance 1: class 28 creation data 144 bytes, a path of 2 keys"},
        {"an animated car's path whose keys run past its data: the car stays idle",
         written([](mps::Mission& m) {
             mps::Instance car;
             car.classId = 28;
             // The last argument makes the data claim three keys while holding two. Its size stays
             // at 144 bytes, and the mission must still load with status 0: only the path is
             // refused, and the record line gives the reason.
             car.creation = mps::AnimCarData(2.0f, {mps::PoseKey(0, 0, 0), mps::PoseKey(0, 0, 8)}, 3);
             m.instances.push_back(car);
         }),
         0, "instance 1: class 28 creation data 144 bytes, its path refused: an animated car's keys run past its data"},
        {"a character path",
         written([](mps::Mission& m) {
             mps::Instance path;
             path.classId = mps::kClassCharacterPath;
             // Three points give 64 bytes and one point gives 32, so a point takes 16 bytes and
             // another 16 precede them.
             path.creation = mps::CharacterPathData({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}});
             m.instances.push_back(path);
         }),
         0, "instance 1: class 9 creation data 64 bytes, a path of 3 points"},
        {"a character path whose count claims more points than it holds: its walkers stand",
         written([](mps::Mission& m) {
             mps::Instance path;
             path.classId = mps::kClassCharacterPath;
             // One point is stored and two are claimed. The second would need 48 bytes where there
             // are 32, so the path is refused while the mission is accepted.
             path.creation = mps::CharacterPathData({{0, 0, 0}}, 2);
             m.instances.push_back(path);
         }),
         0, "instance 1: class 9 creation data 32 bytes, its path refused: a character path's points run past its data"},
        {"a prop table on a 4-byte boundary that is not a 16-byte one",
         written([](mps::Mission& m) {
             kvprop::TableDesc desc;
             // The empty middle slot counts as well, which is why the record line speaks of 3
             // slots for two props.
             desc.props = {kvprop::Crate(), std::nullopt, kvprop::Fence()};
             // 36 is a multiple of 4 but not of 16. It has to be the same number as the mission's
             // propsPlacement below, so that the table lands at the place it was written for.
             desc.placedAt = 36;
             desc.shadowsOffQuadwords = true;
             std::string error;
             EXPECT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
             m.propsPlacement = 36;
         }),
         0, "prop table: 3 slots in"},
        // Refused: unaligned word loads, a place outside the file, a division by a texture set's
        // material count that is not there, a block written over a record already checked.
        {"an unaligned chain", corrupt(mps::Drive(), "chain-unaligned"), 1, "the section chain is not on a 4-byte boundary"},
        {"an info record before the file", corrupt(mps::Drive(), "info-before-file"), 1, "the info record lies outside the file"},
        {"a chain before the file", corrupt(mps::Drive(), "chain-before-file"), 1, "the section chain starts outside the file"},
        {"geometry without a texture set", corrupt(mps::Scenery(), "geometry-without-textures"), 1,
         "an actor object has geometry but the mission has no texture set"},
        {"a string's text on a word relocation rewrites", corrupt(mps::Everything(), "string-text-over-relocated-word"), 1,
         "a string's text lies on a word that loading rewrites"},
        {"a \"PROP\" version-3 table whose record lies past the file", corrupt(mps::WithBlocks(), "prop-slot-past-table"), 1,
         "the prop table is refused: a prop record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Check("mps", c.bytes);
        EXPECT_EQ(o.status, c.status) << o.error;
        if (c.status == 0) {
            bool found = false;
            // Looks for a line that begins with the expected text, because these cases care about
            // one record among many and may leave off its tail, such as the prop table's size.
            for (const std::string& r : o.records) found = found || r.rfind(c.line, 0) == 0;
            EXPECT_TRUE(found) << c.line;
        } else {
            EXPECT_NE(o.error.find(c.line), std::string::npos) << o.error;
        }
    }
}

// A front-end project's files written under dir in the disc's folder layout; the project file's path.
fs::path WriteProjectFiles(const fs::path& dir, const kvfep::Files& files, const std::string& name) {
    // The keys are disc paths with backslashes. A copy is converted to forward slashes, because on
    // POSIX systems a backslash is an ordinary character and the whole path would become one odd
    // file name.
    for (const auto& [path, bytes] : files) {
        std::string rel = path;
        for (char& c : rel)
            if (c == '\\') c = '/';
        // Opening an output stream does not create folders, so without this the write would fail
        // without any report.
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The project's name gets the same conversion as the keys, so the returned path matches the
    // file written above, provided the name is one of them.
    std::string rel = name;
    for (char& c : rel)
        if (c == '\\') c = '/';
    return dir / rel;
}

TEST_F(KvcheckTest, AFrontEndProjectIsLoadedWithItsCompanions) {
    // The card check's project with one texture record of its own added (the sample disc's card
    // project draws with a separate sprite set): one texture, one font, fifteen texts, ten screens.
    const std::string name = kvfep::kCardName, pst = "FRONTEND\\CARD\\GRAPHICS\\CARD.PST",
                      bks = "FRONTEND\\CARD\\FONTS\\CARD.BKS", txt = "FRONTEND\\CARD\\TEXT\\TSTRINGS.TXT";
    // The damage works on the files in memory before they are written, which lets a case shorten,
    // rename or leave out a companion. An empty function means the files are written as built.
    struct Case {
        const char* what;
        std::function<void(kvfep::Files&)> damage;
        const char* reason; // null: accepted
    };
    // A texture file begins with a 4-byte count. Cutting it to 4 + 60 bytes therefore ends inside
    // the first record, cutting it to 3 ends inside the count, and changing byte 0 to 2 alters the
    // count alone.
    const Case cases[] = {
        {"as written", {}, nullptr},
        {"the companions' folders and names in other letter cases",
         [&](kvfep::Files& f) {
             for (const std::string& path : {pst, bks, txt}) {
                 std::string lower = path;
                 // Only what follows the first 14 characters, "FRONTEND\CARD\", is put in lower
                 // case. The project file keeps its folder, and the companions beside it must be
                 // found although the project names them in capitals, which matters on a file
                 // system that tells the cases apart.
                 for (size_t i = std::string("FRONTEND\\CARD\\").size(); i < lower.size(); ++i)
                     lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
                 // The contents are stored under the new name before the old entry goes. Each path
                 // has capitals after the prefix, so the two names differ and the erase does not
                 // remove what was just stored.
                 f[lower] = f[path];
                 f.erase(path);
             }
         },
         nullptr},
        {"the texture file cut inside its record", [&](kvfep::Files& f) { f[pst].resize(4 + 60); },
         "texture file is cut short after 0 records"},
        {"the texture file cut before its count", [&](kvfep::Files& f) { f[pst].resize(3); },
         "texture file is cut short before its count"},
        {"no texture file", [&](kvfep::Files& f) { f.erase(pst); }, "texture file GRAPHICS\\CARD.PST is missing"},
        {"a texture count other than the project's", [&](kvfep::Files& f) { f[pst][0] = 2; },
         "texture file holds 2 records, project expects 1"},
        {"a texture record that is not the library's for its size",
         [&](kvfep::Files& f) { f[pst][4 + 36] ^= 1; }, "texture 0 has an inconsistent record"},
        {"no font file", [&](kvfep::Files& f) { f.erase(bks); }, "font file FONTS\\CARD.BKS is missing"},
        {"a font file without its font", [&](kvfep::Files& f) { f[bks].resize(16); }, "font file holds 0 of 1 fonts"},
        {"the texts cut short", [&](kvfep::Files& f) { f[txt].resize(f[txt].size() - 4); }, "text file ends after 18 of 19 texts"},
        {"texts without their mark", [&](kvfep::Files& f) { f[txt].erase(f[txt].begin(), f[txt].begin() + 2); },
         "text file has no byte-order mark"},
        {"no text file", [&](kvfep::Files& f) { f.erase(txt); }, "text file TEXT\\TSTRINGS.TXT is missing"},
    };
    const kvcheck::Format* fep = kvcheck::Find("fep");
    // Stops the test here, since the format is dereferenced for each project below.
    ASSERT_NE(fep, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that the damage of one case is not carried into the next.
        kvfep::Project withTexture = kvfep::CardProject();
        kvfep::Texture plate;
        plate.width = 128, plate.height = 32, plate.bpp = 4;
        plate.pixels.assign(128 * 32, 1);
        // The plate has one byte for each of its 4096 pixels, and sixteen colours of four bytes,
        // which is all that 4-bit pixels can name; the pixel value 1 lies within them.
        plate.palette.assign(16 * 4, 128);
        withTexture.textures.push_back(plate);
        kvfep::Files files = kvfep::BuildProject(withTexture, name);
        if (c.damage) c.damage(files);
        // Every project gets a numbered folder of its own. In a shared one, a companion that a
        // case leaves out would still be there from the case before, and the missing file would
        // not be noticed.
        const fs::path project = WriteProjectFiles(dir / std::to_string(n++), files, name);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = kvcheck::Run(*fep, project, out, err);
        // Both streams are read before they are closed, because a file from tmpfile is deleted on
        // closing.
        const std::string records = ReadAll(out), error = ReadAll(err);
        std::fclose(out);
        std::fclose(err);
        if (!c.reason) {
            EXPECT_EQ(status, 0) << error;
            // The card project's one font is the drawn font.
            const std::string glyphs = "\nfont 0: " + std::to_string(kvfont::DrawnFont(2).glyphs.size()) + " glyphs";
            // The leading newline ties a text to the start of a line; the project line is the
            // first in the output and has none before it. Screens count from 0, so "screen 10" is
            // the last of the 11, and finding it shows that the listing reached the end.
            for (const std::string& line : {std::string("project: 11 screens, 1 textures, 19 texts, 1 fonts"),
                                           std::string("\ntexture 0: 128 x 32, 4 bits\n"), glyphs,
                                           std::string("\ntexts: 19\n"), std::string("\nscreen 10 ")})
                EXPECT_NE(records.find(line), std::string::npos) << line << " in\n" << records;
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
    // The sample disc's other projects load without a complaint too.
    for (const auto& [project, projectName] :
         {std::pair{kvfep::MainMenuProject(), kvfep::kMainMenuName}, std::pair{kvfep::InGameMenuProject(), kvfep::kInGameMenuName},
          std::pair{kvfep::ScoreProject(), kvfep::kScoreName}}) {
        SCOPED_TRACE(projectName);
        // The numbering goes on from the cases above, so these projects do not land in a folder
        // that holds damaged files.
        const fs::path path = WriteProjectFiles(dir / std::to_string(n++), kvfep::BuildProject(project, projectName), projectName);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        // The error text is read only if the comparison fails, and by then Run has returned, so
        // the message shows what the loader complained of.
        EXPECT_EQ(kvcheck::Run(*fep, path, out, err), 0) << ReadAll(err);
        std::fclose(out);
        std::fclose(err);
    }
}

TEST_F(KvcheckTest, ACodedImageMustDecodeToATexturesImageSize) {
    // The texture upload takes a decoded total only when it is its texture's image size: a total
    // that no texture has is refused, even one that is a whole number of 64-byte blocks.
    struct Case {
        size_t total;
        const char* texture; // the last record, or null when refused
    };
    const Case cases[] = {
        {1024, "the image of a 256 x 1 texture of 32 bits"},
        {64, "the image of a 128 x 1 texture of 4 bits"},
        {60, nullptr},
        {1088, nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        Outcome o = Check("rle", CodedImage(c.total));
        // Asserted and not only expected, because the lines below index into the records. An
        // accepted size has a third record naming the texture; a refused one stops after the
        // second.
        ASSERT_EQ(o.records.size(), c.texture ? 3u : 2u);
        // The decoded size is printed before the size is judged, so it is expected for refused
        // totals too: 60 bytes are 15 pixels of four bytes, and 1088 are 272.
        EXPECT_EQ(o.records[1], "decoded " + std::to_string(c.total) + " bytes (" + std::to_string(c.total / 4) + " pixels)");
        if (c.texture) {
            EXPECT_EQ(o.status, 0) << o.error;
            EXPECT_EQ(o.records[2], c.texture);
        } else {
            EXPECT_EQ(o.status, 1);
            EXPECT_NE(o.error.find("decodes to " + std::to_string(c.total) + " bytes, which is no texture's image size"),
                      std::string::npos)
                << o.error;
        }
    }
    // A damaged image gets the decoder's own reason: a packet may run on into the next plane, but
    // not past the end of the image.
    Outcome o = Check("rle", kvrle::WithOverlongLastPacket(CodedImage(1024)));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.error.find("a packet runs past the end of the image"), std::string::npos) << o.error;
    Bytes pixels;
    // Red and green are 0xBF in all 64 pixels, so with the planes coded one after another, 128
    // equal bytes stand in a row across the boundary between two planes. Blue counts from 0 to 63,
    // which gives no such run. This is the input for a packet that continues into the next plane
    // and must still be accepted.
    for (int i = 0; i < 64; ++i) pixels.insert(pixels.end(), {0xBF, 0xBF, static_cast<uint8_t>(i), 0x80});
    o = Check("rle", kvrle::EncodeRGBA(pixels.data(), pixels.size(), true));
    EXPECT_EQ(o.status, 0) << o.error;
    // 64 pixels of four bytes are 256 bytes, the size of a 64 x 1 texture at 32 bits.
    EXPECT_EQ(o.records.back(), "the image of a 64 x 1 texture of 32 bits");
}

TEST_F(KvcheckTest, AnyInputGivesExit0Or1) {
    // A fixed seed gives the same inputs in every run, so a failure can be repeated; the
    // generator's sequence is set by the C++ standard.
    std::mt19937 random(11);
    // The extremes come first: nothing at all, too few bytes for one 32-bit word, and two larger
    // files in which every count, size and offset reads as zero or has all its bits set.
    std::vector<Bytes> inputs = {{}, Bytes(3, 0xFF), Bytes(4096, 0), Bytes(4096, 0xFF)};
    for (int n = 0; n < 20; ++n) {
        // Lengths run from 0 to 599, so many of these files end inside a header or a table.
        Bytes b(random() % 600);
        for (auto& x : b) x = static_cast<uint8_t>(random());
        inputs.push_back(b);
    }
    // Goes through the checker's own list of formats, so a format added there is tried with all
    // these inputs without a change here.
    for (const kvcheck::Format& f : kvcheck::Formats()) {
        for (const Bytes& b : inputs) {
            SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(b.size()) + " bytes");
            Outcome o = Check(f.name, b);
            EXPECT_TRUE(o.status == 0 || o.status == 1);
            // The status and the error text must agree in both directions: a refusal gives a
            // reason, and an accepted file leaves the error stream empty.
            EXPECT_EQ(o.status == 1, !o.error.empty());
        }
    }
}

// Runs the built program as a child process, unlike the tests that call Run directly, and so
// covers its argument handling: status 2 stands for a wrong call, an unknown format or a missing
// file argument, as against 1 for a file that is refused or cannot be read.
TEST_F(KvcheckTest, TheCommandsExitStatusAndUsage) {
    // The two files need names of their own, since both must exist at once while the runs below
    // use them.
    const fs::path good = Write(Text("BOOT2 = cdrom0:\\SLES_123.45;1\r\n"), "SYSTEM.CNF");
    const fs::path bad = Write({}, "EMPTY.CNF");
    struct {
        std::vector<std::string> args;
        int status;
        const char* inOut;
        const char* inErr;
    } runs[] = {
        {{"systemcnf", good.string()}, 0, "product code SLES-12345", ""},
        {{"systemcnf", bad.string()}, 1, "", "SYSTEM.CNF is empty"},
        {{"systemcnf", (dir / "absent").string()}, 1, "", "cannot read"},
        {{"archive", dir.string()}, 1, "", "cannot read"},
        {{"nosuchformat", good.string()}, 2, "", "unknown format nosuchformat"},
        {{"systemcnf"}, 2, "", "usage: kvcheck FORMAT FILE"},
        {{"--help"}, 0, "archive", ""},
    };
    for (auto& r : runs) {
        SCOPED_TRACE(r.args[0]);
        kvtest::Child kvcheck(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), r.args, dir / "out.txt", dir / "err.txt");
        // Waits for the program to end before its output is looked at; read earlier, the files
        // could be incomplete. The next run uses the same two file names, so each run is judged
        // before another starts.
        EXPECT_EQ(kvcheck.Wait(), r.status);
        EXPECT_NE(kvcheck.Out().find(r.inOut), std::string::npos) << kvcheck.Out();
        EXPECT_NE(kvcheck.Err().find(r.inErr), std::string::npos) << kvcheck.Err();
    }
    kvtest::Child help(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"--help"}, dir / "out.txt", dir / "err.txt");
    help.Wait();
    // The two spaces before the name and the one after it match a format's own line in the help,
    // so a name that merely occurs in the middle of other text does not count.
    for (const char* format : {"archive", "systemcnf", "props", "strings", "snapshot"})
        EXPECT_NE(help.Out().find(std::string("  ") + format + " "), std::string::npos) << format;
}

} // namespace

/*
 * Builds save files byte by byte into vectors, with an optional fault for a loader to meet. A
 * writer lays out the content at fixed offsets and fills in sizes and, where the file carries one,
 * a byte sum. The place of a fault in that order decides what it breaks: content changed before
 * the sum gives a file whose sum still matches, while a change after it leaves the sum, a size
 * word or the length wrong. The helpers write in place, so a buffer must have its size before they
 * are called.
 */
#include "saves/SaveFileWriter.h"

#include <algorithm>
#include <cstring>

#include "snap/SnapWriter.h"

namespace kvsave {

namespace {

void Put32(std::vector<uint8_t>& v, size_t off, uint32_t x) {
    for (int k = 0; k < 4; ++k) v[off + k] = static_cast<uint8_t>(x >> (8 * k));
}
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
// Copies at most room - 1 characters and clears the rest, so the field ends in a NUL: with room 8,
// "PLAYERONE" is stored as "PLAYERO".
void PutText(std::vector<uint8_t>& v, size_t off, const std::string& s, size_t room) {
    for (size_t i = 0; i < room; ++i) v[off + i] = i < s.size() && i + 1 < room ? static_cast<uint8_t>(s[i]) : 0;
}

const char* const kTrailerNames[6] = {"sLondon", "sLouisiana", "sBangkok", "sSwitzerland", "sEgypt", "sMonaco"};
const size_t kTrailerSizes[6] = {163840, 124928, 114688, 94208, 107520, 87040};
// In film order, like the two tables above. The clip table below follows the record's order
// instead, with Egypt before Switzerland and Bangkok, so adding up these counts does not find a
// film's place in it.
const int kSlots[6] = {6, 5, 4, 4, 5, 4};
// The first candidate of each slot, in the record's stored order.
const int32_t kFirstClips[28] = {1, 2, 1024, 4096, 64, 2048,     // London
                                 512, 64, 1, 2, 4,               // Louisiana
                                 4, 1, 2, 16, 8,                 // Egypt
                                 4, 1, 8, 32,                    // Switzerland
                                 1, 64, 8, 4,                    // Bangkok
                                 2, 1, 8, 16};                   // Monaco

} // namespace

uint32_t ByteSum(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return s;
}

CareerRecord::CareerRecord() {
    for (size_t i = 0; i < clips.size(); ++i) clips[i] = kFirstClips[i];
    // 2 marks an open lock here; the others keep the 0 of their initialisers.
    carLocks[0] = 2;
    for (int t = 0; t < 9; ++t) toyLocks[t] = 2;
}

// Each table starts where the one before it ends: the 29 stunts of 16 bytes run from 136 to 600,
// and the 52 car locks from 848 to 1056, the record's end. A changed count would move everything
// after it.
std::vector<uint8_t> CareerRecordBytes(const CareerRecord& c) {
    std::vector<uint8_t> v(1056, 0);
    PutText(v, 0, c.name, 8);
    Put32(v, 8, static_cast<uint32_t>(c.level));
    Put32(v, 12, static_cast<uint32_t>(c.mission));
    Put32(v, 16, static_cast<uint32_t>(c.rankAtStartOfFilm));
    for (size_t i = 0; i < 24; ++i) Put32(v, 20 + 4 * i, static_cast<uint32_t>(c.cityPercentages[i]));
    for (size_t i = 0; i < 5; ++i) Put32(v, 116 + 4 * i, static_cast<uint32_t>(c.arenaShows[i]));
    for (size_t i = 0; i < 29; ++i) {
        size_t o = 136 + 16 * i;
        Put32(v, o, static_cast<uint32_t>(c.stunts[i].percentage));
        Put32(v, o + 4, Bits(c.stunts[i].secondsLeft));
        Put32(v, o + 8, c.stunts[i].chase);
        Put32(v, o + 12, c.stunts[i].rank);
    }
    for (size_t i = 0; i < 28; ++i) Put32(v, 600 + 4 * i, static_cast<uint32_t>(c.clips[i]));
    for (size_t i = 0; i < 34; ++i) Put32(v, 712 + 4 * i, c.toyLocks[i]);
    for (size_t i = 0; i < 52; ++i) Put32(v, 848 + 4 * i, c.carLocks[i]);
    return v;
}

std::vector<uint8_t> CareerFile(const CareerRecord& rec, CareerDamage damage) {
    CareerRecord c = rec;
    // These go into the record before the sum is taken, so a loader that accepts size and sum
    // still meets the bad value.
    if (damage == CareerDamage::Rank6) c.stunts[3].rank = 6;
    if (damage == CareerDamage::Level58) c.level = 58;
    if (damage == CareerDamage::Lock3) c.carLocks[7] = 3;
    std::vector<uint8_t> body = CareerRecordBytes(c);
    // Written over the bytes, since PutText would put a NUL in the eighth place.
    if (damage == CareerDamage::NameWithoutNul) std::memcpy(body.data(), "ABCDEFGH", 8);
    std::vector<uint8_t> v(8 + body.size());
    std::copy(body.begin(), body.end(), v.begin() + 8);
    Put32(v, 0, 1064);
    Put32(v, 4, ByteSum(v.data() + 8, 1056));
    switch (damage) {
    case CareerDamage::Short: v.pop_back(); break;
    case CareerDamage::Long: v.push_back(0); break;
    case CareerDamage::SizeWord: Put32(v, 0, 1060); break;
    case CareerDamage::FlippedByte: v[500] ^= 0x40; break;
    default: break;
    }
    return v;
}

const char* TrailerFileName(int film) { return film >= 0 && film < 6 ? kTrailerNames[film] : ""; }
// A film outside 0-5 has size 0, which the two trailer file writers below turn into an empty
// vector.
size_t TrailerFileSize(int film) { return film >= 0 && film < 6 ? kTrailerSizes[film] : 0; }
int TrailerSlotCount(int film) { return film >= 0 && film < 6 ? kSlots[film] : -1; }

std::vector<uint8_t> TrailerStream(uint32_t clipCount, size_t length) {
    const size_t body = length < 16 ? 0 : length - 16;
    if (clipCount > 0 && body >= 16u * clipCount) {
        // Clips 1, 2, ... with pattern bodies, which the store keeps as they are.
        std::vector<std::vector<uint8_t>> snaps;
        // Equal shares, with the remainder going to the last clip. For 3 clips in 116 bytes the
        // body is 100 and each share 33; 16 bytes of a share are set aside, so the patterns are
        // 17, 17 and 18 bytes long. The test above keeps the subtraction of 16 from going below
        // zero.
        const size_t each = body / clipCount;
        for (uint32_t i = 0; i < clipCount; ++i) {
            const size_t size = (i + 1 == clipCount ? body - each * (clipCount - 1) : each) - 16;
            std::vector<uint8_t> b(size);
            for (size_t k = 0; k < size; ++k) b[k] = static_cast<uint8_t>(k * 13 + 5 + i);
            snaps.push_back(kvsnap::Snapshot(static_cast<int32_t>(i + 1), b));
        }
        return kvsnap::Trailer(snaps);
    }
    // At least 16 bytes, so the header fits whatever length was asked for.
    std::vector<uint8_t> v(length < 16 ? 16 : length, 0);
    std::memcpy(v.data(), "TRAL", 4);
    Put32(v, 4, 2);
    Put32(v, 8, static_cast<uint32_t>(v.size() - 16));
    Put32(v, 12, clipCount);
    for (size_t i = 16; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 13 + 5);
    return v;
}

std::vector<uint8_t> EmptyTrailerFile(int film, TrailerDamage damage) {
    std::vector<uint8_t> v(TrailerFileSize(film), 0);
    if (v.size() >= 8) Put32(v, 4, 0x69696969u);
    if (damage == TrailerDamage::WrongFileSize && v.size() > 1024) v.resize(v.size() - 1024);
    return v;
}

std::vector<uint8_t> TrailerFile(int film, const std::vector<uint8_t>& stream, TrailerDamage damage) {
    std::vector<uint8_t> v(TrailerFileSize(film), 0);
    if (v.size() < 8) return v; // no such film: no file to fill
    // A stream too long for the file is cut to what fits after the 8 header bytes.
    size_t n = stream.size() + 8 <= v.size() ? stream.size() : v.size() - 8;
    std::memcpy(v.data() + 8, stream.data(), n);
    Put32(v, 0, static_cast<uint32_t>(8 + n));
    Put32(v, 4, ByteSum(v.data() + 8, n));
    switch (damage) {
    case TrailerDamage::UsedOverSize: Put32(v, 0, static_cast<uint32_t>(v.size() + 1)); break;
    case TrailerDamage::UsedUnder8: Put32(v, 0, 4); break;
    case TrailerDamage::WrongSum: Put32(v, 4, ByteSum(v.data() + 8, n) + 1); break;
    case TrailerDamage::WrongFileSize: v.resize(v.size() - 1024); break;
    default: break;
    }
    return v;
}

std::vector<uint8_t> ConfigFile(const ConfigRecord& c, ConfigDamage damage) {
    std::vector<uint8_t> v(5328 + c.arenaHighScores.size(), 0);
    for (size_t i = 0; i < 6; ++i) Put32(v, 4 + 4 * i, c.flags[i]);
    Put32(v, 28, Bits(c.music));
    Put32(v, 32, Bits(c.voice));
    Put32(v, 36, Bits(c.effects));
    Put32(v, 40, c.vibration);
    Put32(v, 44, static_cast<uint32_t>(c.screenX));
    Put32(v, 48, static_cast<uint32_t>(c.screenY));
    Put32(v, 52, c.subtitles);
    Put32(v, 56, static_cast<uint32_t>(c.camera));
    // Offsets from byte 60. They lie 740 apart, five entries of 148 bytes, so the last table ends
    // at 4468 + 740 = 5208, where the track locks begin.
    const size_t tables[7] = {28, 768, 1508, 2248, 2988, 3728, 4468};
    for (size_t t = 0; t < 7; ++t)
        for (size_t e = 0; e < 5; ++e) {
            const HighScoreEntry& h = c.tables[t][e];
            size_t o = 60 + tables[t] + 148 * e;
            PutText(v, o, h.name, 8);
            PutText(v, o + 8, h.rank, 32);
            Put32(v, o + 40, h.earnings);
            // Bytes 44 to 131 of an entry stay zero; the digest fills its last 16.
            std::memcpy(v.data() + o + 132, h.digest.data(), 16);
            if (damage == ConfigDamage::NameWithoutNul && t == 0 && e == 0) std::memcpy(v.data() + o, "ABCDEFGH", 8);
        }
    for (size_t i = 0; i < 7; ++i) Put32(v, 60 + 5208 + 4 * i, c.trackLocks[i]);
    for (size_t i = 0; i < 5; ++i) Put32(v, 60 + 5236 + 4 * i, c.autoTestLocks[i]);
    for (size_t i = 0; i < 3; ++i) Put32(v, 60 + 5256 + 4 * i, c.barrelLocks[i]);
    std::memcpy(v.data() + 5328, c.arenaHighScores.data(), c.arenaHighScores.size());
    // Runs over the finished content, arena block included, and leaves out its own four bytes.
    Put32(v, 0, ByteSum(v.data() + 4, v.size() - 4));
    switch (damage) {
    case ConfigDamage::FlippedByte: v[3000] ^= 0x01; break;
    case ConfigDamage::Short: v.pop_back(); break;
    case ConfigDamage::Long: v.push_back(0); break;
    default: break;
    }
    return v;
}

std::vector<uint8_t> ReplayFile(uint32_t level, uint32_t mission, const std::vector<uint8_t>& stream, ReplayDamage damage) {
    std::vector<uint8_t> v(32 + stream.size(), 0);
    std::memcpy(v.data() + 32, stream.data(), stream.size());
    uint32_t r = static_cast<uint32_t>(stream.size());
    Put32(v, 0, damage == ReplayDamage::DataOverFile ? r + 1 : r);
    Put32(v, 4, damage == ReplayDamage::WithLayout ? 4 : 0);
    Put32(v, 8, 125);
    Put32(v, 12, damage == ReplayDamage::Level58 ? 58 : level);
    Put32(v, 16, damage == ReplayDamage::MissionOutOfRange ? 99 : mission);
    Put32(v, 20, 0);
    // The sum covers the stream alone, so the changed header words above leave it valid.
    Put32(v, 24, ByteSum(stream.data(), stream.size()) + (damage == ReplayDamage::ChecksumOffByOne ? 1 : 0));
    Put32(v, 28, static_cast<uint32_t>(v.size()));
    return v;
}

std::vector<uint8_t> LayoutFile(const std::vector<uint8_t>& layout, LayoutDamage damage) {
    std::vector<uint8_t> body = layout;
    // Resizes before the sizes and the sum are worked out, so the file agrees with itself and its
    // layout is one byte over the limit.
    if (damage == LayoutDamage::OverMaxSize) body.resize(kLayoutMaxSize + 1, 0x5A);
    std::vector<uint8_t> v(12 + body.size(), 0);
    std::copy(body.begin(), body.end(), v.begin() + 12);
    const uint32_t n = static_cast<uint32_t>(body.size());
    Put32(v, 0, static_cast<uint32_t>(v.size()) + (damage == LayoutDamage::SizeWordOneMore ? 1u : 0u) -
                    (damage == LayoutDamage::SizeWordOneLess ? 1u : 0u));
    Put32(v, 4, damage == LayoutDamage::LengthOverFile ? n + 8 : n);
    Put32(v, 8, ByteSum(body.data(), body.size()) + (damage == LayoutDamage::ChecksumOffByOne ? 1u : 0u));
    if (damage == LayoutDamage::Short) v.pop_back();
    return v;
}

std::vector<uint8_t> ArenaReplayFile(const ArenaReplay& r, ArenaReplayDamage damage) {
    // Copies, because the faults below change the contents; the header is worked out from the
    // changed copies, so its sizes and sum fit them.
    std::vector<uint8_t> stream = r.stream, layout = r.layout;
    if (damage == ArenaReplayDamage::NoLayout) layout.clear();
    if (damage == ArenaReplayDamage::LayoutOverMax) layout.resize(kLayoutMaxSize + 1, 0x5A);
    if (damage == ArenaReplayDamage::ReplayOverStream) stream.resize(51201, 0);
    std::vector<uint8_t> v(32, 0);
    v.reserve(32 + stream.size() + layout.size());
    v.insert(v.end(), stream.begin(), stream.end());
    v.insert(v.end(), layout.begin(), layout.end());
    const uint32_t rSize = static_cast<uint32_t>(stream.size()), aSize = static_cast<uint32_t>(layout.size());
    // Sizes whose 32-bit sum wraps round to the file's own size.
    Put32(v, 0, damage == ArenaReplayDamage::SizesWrap ? rSize + 0x80000000u : rSize);
    // With R = 100 and A = 50 the two words hold 0x80000064 and 0x80000032; adding them drops the
    // carry and gives 150 again.
    Put32(v, 4, damage == ArenaReplayDamage::SizesWrap ? aSize + 0x80000000u : aSize);
    Put32(v, 8, damage == ArenaReplayDamage::NotAnArenaCar ? 125u : r.vehicle);
    Put32(v, 12, damage == ArenaReplayDamage::Level58 ? 58u : r.level);
    Put32(v, 16, damage == ArenaReplayDamage::MissionOutOfRange ? 99u : r.mission);
    Put32(v, 20, r.seed);
    // Read from v, so both parts must have been appended by now.
    Put32(v, 24, ByteSum(v.data() + 32, v.size() - 32) + (damage == ArenaReplayDamage::ChecksumOffByOne ? 1u : 0u));
    Put32(v, 28, static_cast<uint32_t>(v.size()) + (damage == ArenaReplayDamage::TotalOffByOne ? 1u : 0u));
    if (damage == ArenaReplayDamage::Short) v.pop_back();
    return v;
}

} // namespace kvsave

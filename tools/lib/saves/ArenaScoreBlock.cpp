/*
 * Turns the arena's score tables into a fixed-size byte block and back. One walk visits the tables
 * in stored order and hands each entry to a cursor, which appends bytes when built on a vector and
 * takes them from the input when built on a pointer, so both directions share one layout. The
 * writer applies its damage to the finished block. The reader checks the size first, because the
 * cursor relies on the input being long enough.
 */
#include "saves/ArenaScoreBlock.h"

namespace kvsave {

namespace {

enum class Kind { Barrel, Race, Lap, AutoTest };

class Cursor {
public:
    explicit Cursor(std::vector<uint8_t>& out) : m_out(&out) {}
    explicit Cursor(const uint8_t* in) : m_in(in) {}

    void Entry(ArenaScore& s, Kind kind) {
        Word(s.vehicleId);
        Name(s.name);
        Word(s.time);
        if (kind == Kind::Lap) return;
        if (kind == Kind::Barrel) {
            // Goes through an unsigned byte so that the sign survives: -1 is stored as 0xFF and
            // the int8_t cast makes it -1 again.
            uint32_t b = static_cast<uint8_t>(s.count);
            Bytes(b, 1);
            if (m_in) s.count = static_cast<int8_t>(b);
            uint32_t reserved = 0;
            Bytes(reserved, 3);
        } else {
            uint32_t g = static_cast<uint16_t>(s.count);
            Bytes(g, 2);
            if (m_in) s.count = static_cast<int16_t>(g);
        }
        if (kind == Kind::Barrel) return;
        // A race entry still takes these two bytes, as zeros, to fill its 20; reading steps over
        // them and leaves penalties alone.
        uint32_t p = kind == Kind::AutoTest ? static_cast<uint16_t>(s.penalties) : 0;
        Bytes(p, 2);
        if (m_in && kind == Kind::AutoTest) s.penalties = static_cast<int16_t>(p);
    }

private:
    void Bytes(uint32_t& v, int n) {
        if (m_out) {
            for (int k = 0; k < n; ++k) m_out->push_back(static_cast<uint8_t>(v >> (8 * k)));
        } else {
            v = 0;
            for (int k = 0; k < n; ++k) v |= static_cast<uint32_t>(m_in[m_at + k]) << (8 * k);
            m_at += n;
        }
    }
    void Word(uint32_t& v) { Bytes(v, 4); }
    void Name(std::string& s) {
        if (m_out) {
            // The eighth byte is 0 whatever the name's length, so a written name has its NUL.
            for (size_t i = 0; i < 8; ++i) m_out->push_back(i < 7 && i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
            return;
        }
        s.clear();
        for (size_t i = 0; i < 8 && m_in[m_at + i]; ++i) s.push_back(static_cast<char>(m_in[m_at + i]));
        // Steps over the whole field even when the name ended early, or the time would be read
        // from the name's padding.
        m_at += 8;
    }

    std::vector<uint8_t>* m_out = nullptr;
    const uint8_t* m_in = nullptr;
    size_t m_at = 0;
};

// One walk over the block's order for both directions.
void Walk(ArenaScores& s, Cursor& c) {
    for (auto& table : s.barrelChase)
        for (ArenaScore& e : table) c.Entry(e, Kind::Barrel);
    for (auto& table : s.raceTrack)
        for (ArenaScore& e : table) c.Entry(e, Kind::Race);
    for (ArenaScore& e : s.fastestLap) c.Entry(e, Kind::Lap);
    for (auto& table : s.autoTest)
        for (ArenaScore& e : table) c.Entry(e, Kind::AutoTest);
}

} // namespace

ArenaScores::ArenaScores() {
    const uint32_t barrel[3] = {1, 2, 0}, others[3] = {1, 0, 2}, laps[7] = {0, 2, 1, 0, 1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        for (auto& table : barrelChase) table[i].vehicleId = barrel[i];
        for (auto& table : raceTrack) table[i].vehicleId = others[i];
        for (auto& table : autoTest) table[i].vehicleId = others[i];
    }
    for (int c = 0; c < 7; ++c) fastestLap[c].vehicleId = laps[c];
}

std::vector<uint8_t> ArenaScoreBlock(const ArenaScores& scores, ArenaScoreDamage damage) {
    std::vector<uint8_t> v;
    v.reserve(kArenaScoreBlockSize);
    // Walk needs entries it could fill, so writing goes through a copy of the const scores.
    ArenaScores copy = scores;
    Cursor out(v);
    Walk(copy, out);
    switch (damage) {
    case ArenaScoreDamage::NameWithoutNul:
        for (int i = 0; i < 8; ++i) v[4 + i] = static_cast<uint8_t>('A' + i);
        break;
    case ArenaScoreDamage::Short: v.pop_back(); break;
    case ArenaScoreDamage::Long: v.push_back(0); break;
    default: break;
    }
    return v;
}

std::optional<ArenaScores> ReadArenaScoreBlock(const uint8_t* data, size_t size) {
    if (!data || size != kArenaScoreBlockSize) return std::nullopt;
    ArenaScores s;
    Cursor in(data);
    Walk(s, in);
    return s;
}

} // namespace kvsave

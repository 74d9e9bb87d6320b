/*
 * Turns pad frames into a complete recording in memory. Seven coders, one per frame byte, compress
 * their values separately but draw blocks from one shared counter, so the order in which the
 * streams grow decides which block each one gets. Write codes the frames first and lays out
 * header, links, block data and stream records afterwards, since links, counts and sums need the
 * finished coding. CodeRuns runs the same coder alone to give the bare phrases. FixChecksums works
 * on finished bytes and needs the block count that Write reported.
 */
#include "crdp/CrdpWriter.h"

#include <cmath>
#include <cstring>

namespace kvcrdp {

namespace {

// 1.0 gives floor(127.5) = 127, -1.0 gives floor(-126.5) = -127, and 0 stays 0.
uint8_t AxisByte(float f) {
    float v = std::floor(f * 127.0f + 0.5f);
    // The negated comparison also catches NaN, which fails every comparison, so it becomes -128
    // instead of reaching the integer cast.
    if (!(v >= -128.0f)) v = -128.0f;
    if (v > 127.0f) v = 127.0f;
    return static_cast<uint8_t>(static_cast<int8_t>(v));
}

// One stream: its bytes as one sequence, laid through the blocks it took.
class StreamCoder {
public:
    StreamCoder(uint16_t& next, uint16_t max, size_t blockData) : m_next(next), m_max(max), m_S(blockData) {}
    bool Take() { // the first block, at construction
        if (m_next >= m_max) return false;
        m_blocks.push_back(m_next++);
        return true;
    }
    // Byte i must exist: take blocks as the recorder does when it moves a position onto it.
    bool Reach(size_t i) {
        // With 124 data bytes to a block, byte 123 still lies in the first block and byte 124
        // takes the second.
        while (m_blocks.size() * m_S <= i) {
            if (m_next >= m_max) return false;
            m_blocks.push_back(m_next++);
        }
        if (m_bytes.size() <= i) m_bytes.resize(i + 1, 0);
        return true;
    }
    // After the first value that finds no block the stream stays closed, even to values that would
    // need no new one, so Count covers an unbroken start of the input.
    bool Record(uint8_t v) {
        if (m_locked) return false;
        bool ok = Code(v);
        if (!ok) {
            m_locked = true;
            return false;
        }
        ++m_count;
        m_last = v;
        return true;
    }
    const std::vector<uint16_t>& Blocks() const { return m_blocks; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    uint32_t Count() const { return m_count; }

private:
    bool Start(size_t p, uint8_t v) {
        if (!Reach(p + 1)) return false;
        m_bytes[p] = 1;
        m_bytes[p + 1] = v;
        return true;
    }
    // A phrase is either a count from 1 to 255 and the byte to repeat, or 0, a length n and n
    // literal bytes. The open phrase at m_phrase is rewritten in place as values arrive: 5 5 5
    // gives 3 5, a 6 after it gives 3 5 1 6, and a 7 then gives 3 5 0 2 6 7.
    bool Code(uint8_t v) {
        size_t& ps = m_phrase;
        if (m_count == 0) return Start(ps, v);
        uint8_t c = m_bytes[ps];
        if (v == m_last) {
            if (c >= 1 && c <= 254) {
                m_bytes[ps] = static_cast<uint8_t>(c + 1);
                return true;
            }
            if (c == 255) {
                if (!Reach(ps + 2)) return false;
                ps += 2;
                return Start(ps, v);
            }
            // The value repeats the last literal, which therefore leaves the list and starts a run
            // of two. n is at least 2 here, because a literal list begins with two bytes.
            uint8_t n = m_bytes[ps + 1];
            if (n == 2) { // 0 2 a v -> 1 a 2 v
                uint8_t a = m_bytes[ps + 2];
                m_bytes[ps] = 1;
                m_bytes[ps + 1] = a;
                m_bytes[ps + 2] = 2;
                m_bytes[ps + 3] = v;
                ps += 2;
                return true;
            }
            // One byte more is needed: 0 3 a b v becomes 0 2 a b 2 v, and the open phrase moves on
            // to the new run.
            if (!Reach(ps + n + 2)) return false;
            m_bytes[ps + 1] = static_cast<uint8_t>(n - 1);
            m_bytes[ps + n + 1] = 2;
            m_bytes[ps + n + 2] = v;
            ps += n + 1;
            return true;
        }
        // A run of one joins the new value in a literal list, growing from two bytes to four;
        // longer runs are closed instead.
        if (c == 1) {
            if (!Reach(ps + 3)) return false;
            uint8_t old = m_bytes[ps + 1];
            m_bytes[ps] = 0;
            m_bytes[ps + 1] = 2;
            m_bytes[ps + 2] = old;
            m_bytes[ps + 3] = v;
            return true;
        }
        if (c >= 2) {
            if (!Reach(ps + 2)) return false;
            ps += 2;
            return Start(ps, v);
        }
        uint8_t n = m_bytes[ps + 1];
        if (n < 255) {
            if (!Reach(ps + n + 2)) return false;
            m_bytes[ps + n + 2] = v;
            m_bytes[ps + 1] = static_cast<uint8_t>(n + 1);
            return true;
        }
        // A list of 255 is full, so the next phrase starts after its two lead bytes and 255
        // literals.
        if (!Reach(ps + 257)) return false;
        ps += 257;
        return Start(ps, v);
    }

    // The counter is shared by all coders of one recording and must outlive them.
    uint16_t& m_next;
    uint16_t m_max;
    size_t m_S;
    std::vector<uint16_t> m_blocks;
    std::vector<uint8_t> m_bytes;
    size_t m_phrase = 0;
    uint32_t m_count = 0;
    uint8_t m_last = 0;
    bool m_locked = false;
};

// High byte first, as the library and the stream records store their numbers; the header goes
// through PutLE.
void Put16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(static_cast<uint8_t>(v >> 8));
    o.push_back(static_cast<uint8_t>(v));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
    Put16(o, static_cast<uint16_t>(v >> 16));
    Put16(o, static_cast<uint16_t>(v));
}
// Copies the bytes as the machine holds them, so the result is little-endian on a little-endian
// machine.
void PutLE(std::vector<uint8_t>& o, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    o.insert(o.end(), b, b + n);
}
uint16_t Sum(const uint8_t* p, size_t n) {
    uint16_t s = 0;
    for (size_t i = 0; i < n; ++i) s = static_cast<uint16_t>(s + p[i]);
    return s;
}

} // namespace

Frame Quantise(const Scan& s) {
    return {AxisByte(s.leftX),
            AxisByte(s.rightY),
            s.left,
            s.right,
            s.cross,
            s.square,
            static_cast<uint8_t>((s.triangle >= 33 ? 1 : 0) | (s.circle >= 33 ? 2 : 0) | (s.l1 >= 33 ? 4 : 0) |
                                 (s.r1 >= 33 ? 8 : 0))};
}

std::vector<uint8_t> CodeRuns(const std::vector<uint8_t>& values) {
    uint16_t next = 0;
    StreamCoder c(next, 0xFFFF, 1u << 20);
    c.Take();
    for (uint8_t v : values) c.Record(v);
    return c.Bytes();
}

std::vector<uint8_t> Write(const Recording& r, Coded* coded) {
    // The limit is common to all streams: with the defaults they share 224 blocks, and one that
    // compresses badly may take more than 32. blocksPerStream must be at least 1, because each
    // stream's first block is read below.
    const uint16_t maxBlocks = static_cast<uint16_t>(r.blocksPerStream * 7);
    const size_t S = static_cast<size_t>(r.blockSize - 4);
    uint16_t next = 0;
    std::vector<StreamCoder> streams;
    for (int s = 0; s < 7; ++s) {
        streams.emplace_back(next, maxBlocks, S);
        streams.back().Take();
    }
    size_t recorded = 0;
    for (const Frame& f : r.frames) {
        // When one stream fails, the others still record their byte of this frame, so the final
        // counts can differ by one.
        bool full = false;
        for (int s = 0; s < 7; ++s)
            if (!streams[s].Record(f[s])) full = true;
        ++recorded;
        if (full) break;
    }

    const uint16_t u = next;
    // 0xFFFF means no neighbour: a stream's first block has it as previous, its last block as
    // next.
    std::vector<uint8_t> links(u * 4u, 0xFF), data(u * S, 0);
    for (const StreamCoder& sc : streams) {
        const auto& blocks = sc.Blocks();
        for (size_t j = 0; j < blocks.size(); ++j) {
            uint16_t b = blocks[j], prev = j ? blocks[j - 1] : 0xFFFF, nxt = j + 1 < blocks.size() ? blocks[j + 1] : 0xFFFF;
            links[b * 4u] = static_cast<uint8_t>(prev >> 8);
            links[b * 4u + 1] = static_cast<uint8_t>(prev);
            links[b * 4u + 2] = static_cast<uint8_t>(nxt >> 8);
            links[b * 4u + 3] = static_cast<uint8_t>(nxt);
            const auto& bytes = sc.Bytes();
            // The unused tail of a last block stays zero and so adds nothing to the checksum.
            for (size_t i = 0; i < S && j * S + i < bytes.size(); ++i) data[b * S + i] = bytes[j * S + i];
        }
    }

    // Everything before the 'J' must add up to kLibraryOffset: 4 + 4 + 4 + 4 + 64 + 16 + 4 = 100.
    std::vector<uint8_t> out = {'C', 'R', 'D', 'P'};
    PutLE(out, &r.version, 4);
    PutLE(out, &r.flags, 4);
    out.insert(out.end(), 4, 0);
    PutLE(out, r.orientation.data(), 64);
    PutLE(out, r.position.data(), 16);
    out.insert(out.end(), {'S', 'S', 'U', 'R', 'J', 'C'});
    // Sums wrap at 65536, so two partial sums added give the same result as the single pass in
    // FixChecksums.
    uint16_t sum = static_cast<uint16_t>(Sum(links.data(), links.size()) + Sum(data.data(), data.size()));
    Put16(out, sum);
    Put32(out, static_cast<uint32_t>(S));
    Put16(out, u);
    out.insert(out.end(), 6, 0);
    out.insert(out.end(), links.begin(), links.end());
    out.insert(out.end(), data.begin(), data.end());
    for (const StreamCoder& sc : streams) {
        // The first two bytes hold the place of the sum over the other 14, which is filled in once
        // those are known.
        std::vector<uint8_t> rec = {0, 0, 'J', 'S'};
        Put16(rec, sc.Blocks()[0]);
        Put32(rec, 0);
        Put32(rec, sc.Count());
        Put16(rec, 0);
        uint16_t s = Sum(rec.data() + 2, 14);
        rec[0] = static_cast<uint8_t>(s >> 8);
        rec[1] = static_cast<uint8_t>(s);
        out.insert(out.end(), rec.begin(), rec.end());
    }
    if (coded) {
        coded->usedBlocks = u;
        coded->framesRecorded = recorded;
        for (int s = 0; s < 7; ++s) {
            coded->values[s] = streams[s].Count();
            coded->startBlock[s] = streams[s].Blocks()[0];
        }
    }
    return out;
}

// u must be the file's own block count, since the offsets follow from it. A file too short for the
// library is left as it is; one that ends among the stream records keeps the sums renewed up to
// there.
void FixChecksums(std::vector<uint8_t>& file, const Recording& r, uint16_t u) {
    const size_t S = static_cast<size_t>(r.blockSize - 4), lib = kLibraryOffset;
    if (file.size() < lib + 16 + u * (4 + S)) return;
    uint16_t sum = Sum(file.data() + lib + 16, u * (4 + S));
    file[lib + 2] = static_cast<uint8_t>(sum >> 8);
    file[lib + 3] = static_cast<uint8_t>(sum);
    for (int s = 0; s < 7; ++s) {
        size_t o = StreamOffset(r, u, s);
        if (file.size() < o + 16) return;
        uint16_t ss = Sum(file.data() + o + 2, 14);
        file[o] = static_cast<uint8_t>(ss >> 8);
        file[o + 1] = static_cast<uint8_t>(ss);
    }
}

} // namespace kvcrdp

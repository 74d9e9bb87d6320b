// The card image loader: every field is checked before it is believed, so any byte string gives a
// card or a reason, never a read past the end.
#include <cstring>
#include <set>

#include "hw/mc.h"

namespace hw::mc {

namespace {

// Turns the bytes of a card image into a CardImage, or stops at the first bad field with the
// reason in error. One Reader walks the buffer front to back: ParseCardImage takes the header,
// then ReadEntry takes each folder's record, followed by the record and contents of each of its
// files. The Reader's getters check no bounds, so a Has or Left test must come before them; this
// keeps m_at at or below m_n, without which the unsigned subtraction in those two tests would
// wrap.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool Has(size_t k) const { return m_n - m_at >= k; }
    size_t Left() const { return m_n - m_at; }
    uint8_t U8() { return m_p[m_at++]; }
    // Little-endian whatever the host: the bytes 34 12 give 0x1234.
    uint16_t U16() {
        uint16_t v = static_cast<uint16_t>(m_p[m_at] | (m_p[m_at + 1] << 8));
        m_at += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        // Widened before the shift, so a top byte of 0x80 or more does not reach the sign bit of
        // an int.
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(m_p[m_at + k]) << (8 * k);
        m_at += 4;
        return v;
    }
    // Points into the caller's buffer without copying, so the result lives only as long as that
    // buffer.
    const uint8_t* Take(size_t k) {
        const uint8_t* p = m_p + m_at;
        m_at += k;
        return p;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_at = 0;
};

// Uses up 8 bytes, in the order of the reads below; the caller has already checked that they are
// there.
sceMcStDateTime Stamp(Reader& r) {
    sceMcStDateTime t{};
    t.Resv2 = r.U8();
    t.Sec = r.U8();
    t.Min = r.U8();
    t.Hour = r.U8();
    t.Day = r.U8();
    t.Month = r.U8();
    t.Year = r.U16();
    return t;
}

struct Entry {
    std::string name;
    uint16_t attr;
    sceMcStDateTime created, modified;
    // A folder's number of files, or a file's size in bytes.
    uint32_t count;
};

bool ReadEntry(Reader& r, Entry& e, std::string& error, const char* what) {
    // One test covers the whole record: 32 bytes of name, two 16-bit words, two 8-byte stamps and
    // a 32-bit count, 56 in all.
    if (!r.Has(kImageEntrySize)) {
        error = std::string("truncated ") + what + " record";
        return false;
    }
    const uint8_t* name = r.Take(32);
    size_t len = strnlen(reinterpret_cast<const char*>(name), 32);
    // No zero in the field, so a name has at most 31 characters here.
    if (len == 32) {
        error = std::string(what) + " name is not terminated";
        return false;
    }
    e.name.assign(reinterpret_cast<const char*>(name), len);
    for (size_t k = len; k < 32; ++k)
        if (name[k] != 0) {
            error = std::string(what) + " name \"" + e.name + "\" has bytes after its end";
            return false;
        }
    if (!ValidName(e.name)) {
        error = std::string("bad ") + what + " name \"" + e.name + "\"";
        return false;
    }
    e.attr = r.U16();
    if (r.U16() != 0) {
        error = std::string(what) + " \"" + e.name + "\": reserved word is not 0";
        return false;
    }
    e.created = Stamp(r);
    e.modified = Stamp(r);
    e.count = r.U32();
    return true;
}

} // namespace

bool ParseCardImage(const uint8_t* bytes, size_t size, CardImage& out, std::string& error) {
    // Cleared first, then filled as parsing goes: after a false return it may hold the folders
    // read so far.
    out = CardImage{};
    if (!bytes && size) {
        error = "no data";
        return false;
    }
    Reader r(bytes, size);
    if (!r.Has(kImageHeaderSize)) {
        error = "too short for a card image header";
        return false;
    }
    if (r.U32() != kImageMagic) {
        error = "not a card image (no KVMC)";
        return false;
    }
    uint16_t version = r.U16();
    if (version != kImageVersion) {
        error = "unknown card image version " + std::to_string(version);
        return false;
    }
    uint8_t state = r.U8();
    if (state > static_cast<uint8_t>(CardState::Formatted)) {
        error = "unknown card state " + std::to_string(state);
        return false;
    }
    if (r.U8() != 0 || r.U32() != 0) {
        error = "reserved header bytes are not 0";
        return false;
    }
    uint32_t folders = r.U32();
    out.state = static_cast<CardState>(state);
    if (folders && out.state != CardState::Formatted) {
        error = "a card that is not formatted holds folders";
        return false;
    }
    // Dividing what is left avoids a product that could overflow, and bounds the loop before it
    // starts.
    if (folders > kImageMaxFolders || folders > r.Left() / kImageEntrySize) {
        error = "folder count " + std::to_string(folders) + " runs past the end";
        return false;
    }
    std::set<std::string> folderNames;
    long used = 0;
    for (uint32_t i = 0; i < folders; ++i) {
        Entry e;
        if (!ReadEntry(r, e, error, "folder")) return false;
        if (!folderNames.insert(e.name).second) {
            error = "folder \"" + e.name + "\" appears twice";
            return false;
        }
        if (e.count > kImageMaxFiles || e.count > r.Left() / kImageEntrySize) {
            error = "folder \"" + e.name + "\": file count " + std::to_string(e.count) + " runs past the end";
            return false;
        }
        CardFolder d{e.name, e.attr, e.created, e.modified, {}};
        std::set<std::string> fileNames;
        for (uint32_t k = 0; k < e.count; ++k) {
            Entry f;
            if (!ReadEntry(r, f, error, "file")) return false;
            if (!fileNames.insert(f.name).second) {
                error = "file \"" + e.name + "/" + f.name + "\" appears twice";
                return false;
            }
            if (f.count > r.Left()) {
                error = "file \"" + e.name + "/" + f.name + "\": " + std::to_string(f.count) + " bytes run past the end";
                return false;
            }
            // Rounded up to whole clusters, so an empty file costs none. The total is tested
            // before the contents are copied.
            used += (f.count + kMcClusterSize - 1) / kMcClusterSize;
            if (used > kMcCardClusters) {
                error = "the contents do not fit on an 8 MB card";
                return false;
            }
            const uint8_t* data = r.Take(f.count);
            d.files.push_back({f.name, f.attr, f.created, f.modified, std::vector<uint8_t>(data, data + f.count)});
        }
        // Added once the files are in, since a folder's own cost grows with their number.
        used += FolderClusters(d);
        if (used > kMcCardClusters) {
            error = "the contents do not fit on an 8 MB card";
            return false;
        }
        out.folders.push_back(std::move(d));
    }
    if (r.Left() != 0) {
        error = std::to_string(r.Left()) + " bytes after the last folder";
        return false;
    }
    return true;
}

} // namespace hw::mc

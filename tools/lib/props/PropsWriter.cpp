/*
 * Builds little-endian byte blocks by appending to one growing buffer, and uses that to pack typed
 * property records and string tables. An offset not yet known goes in as a zero word through Ref,
 * and Finish fills it once the label it names is placed. Patches to such a field belong after
 * Finish, which would otherwise overwrite them. The two block functions work out their layout from
 * sizes alone and need neither labels nor Finish.
 */
#include "props/PropsWriter.h"

#include <cstring>
#include <stdexcept>

namespace props {

ByteWriter& ByteWriter::U8(uint8_t v) { m_bytes.push_back(v); return *this; }
ByteWriter& ByteWriter::U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
ByteWriter& ByteWriter::U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
ByteWriter& ByteWriter::F32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return U32(u);
}
ByteWriter& ByteWriter::Raw(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
    return *this;
}
ByteWriter& ByteWriter::Align(size_t a)
{
    // The boundary counts from the start of the buffer, not from a label; a must not be zero.
    while (m_bytes.size() % a != 0)
        m_bytes.push_back(0);
    return *this;
}

ByteWriter& ByteWriter::Zeros(size_t n)
{
    m_bytes.insert(m_bytes.end(), n, 0);
    return *this;
}

ByteWriter& ByteWriter::Label(const std::string& name)
{
    if (!m_labels.emplace(name, m_bytes.size()).second)
        throw std::logic_error("label placed twice: " + name);
    return *this;
}

size_t ByteWriter::At(const std::string& name) const
{
    auto it = m_labels.find(name);
    if (it == m_labels.end())
        throw std::out_of_range("no label " + name);
    return it->second;
}

ByteWriter& ByteWriter::Ref(const std::string& name, const std::string& base)
{
    // The position is taken before U32 grows the buffer, so it points at the placeholder itself.
    m_fixups.push_back({m_bytes.size(), name, base});
    return U32(0);
}

const Bytes& ByteWriter::Finish()
{
    for (const Fixup& f : m_fixups) {
        const size_t from = f.base.empty() ? 0 : At(f.base);
        // A label at 40 with its base at 16 stores 24.
        PatchU32(f.pos, static_cast<uint32_t>(At(f.name) - from));
    }
    // With the list emptied, a second Finish leaves fields patched after the first one alone.
    m_fixups.clear();
    return m_bytes;
}

ByteWriter& ByteWriter::PatchU8(size_t pos, uint8_t v)
{
    m_bytes.at(pos) = v;
    return *this;
}

ByteWriter& ByteWriter::PatchU32(size_t pos, uint32_t v)
{
    // All four bytes must already exist, because a patch never grows the buffer.
    if (pos + 4 > m_bytes.size())
        throw std::out_of_range("patch past the end");
    for (int i = 0; i < 4; ++i)
        m_bytes[pos + i] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
}

ByteWriter& ByteWriter::PatchF32(size_t pos, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return PatchU32(pos, u);
}

PropRecord PropInt(uint16_t nameId, int32_t v, uint8_t type) { return PropWords(type, nameId, {v}); }

PropRecord PropFloat(uint16_t nameId, float v)
{
    ByteWriter w;
    w.F32(v);
    return {2, nameId, w.bytes(), {}};
}

PropRecord PropBool(uint16_t nameId, bool v) { return {4, nameId, {static_cast<uint8_t>(v ? 1 : 0)}, {}}; }

PropRecord PropString(uint16_t nameId, uint16_t stringId)
{
    ByteWriter w;
    w.U16(stringId);
    return {3, nameId, w.bytes(), {}};
}

PropRecord PropVector(uint16_t nameId, float x, float y, float z, float w4)
{
    ByteWriter w;
    w.F32(x).F32(y).F32(z).F32(w4);
    return {10, nameId, w.bytes(), {}};
}

PropRecord PropWords(uint8_t type, uint16_t nameId, const std::vector<int32_t>& words)
{
    ByteWriter w;
    for (int32_t v : words)
        w.I32(v);
    return {type, nameId, w.bytes(), {}};
}

Bytes WritePropertyBlock(const std::vector<PropRecord>& records, std::optional<int32_t> countOverride, size_t placedAt)
{
    // Written after as many bytes as the block lies past a 4-byte boundary, so aligning here
    // aligns in the file; those bytes are dropped at the end.
    const size_t lead = placedAt % 4;
    ByteWriter w;
    // With placedAt 6, two filler bytes come first, the count ends at 6 and the first record
    // starts at 8. After the erase that record is at 6 in the block, which is 12 in the file.
    for (size_t i = 0; i < lead; ++i) w.U8(0);
    w.I32(countOverride.value_or(static_cast<int32_t>(records.size())));
    for (const PropRecord& r : records) {
        w.Align(4);
        w.U8(r.type).U8(0).U16(r.nameId);
        // The length leaves out the padding before the next record, so a bool stores 1.
        w.I32(r.lengthOverride.value_or(static_cast<int32_t>(r.data.size())));
        w.Raw(r.data.data(), r.data.size());
    }
    w.Align(4);
    Bytes b = w.bytes();
    b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(lead));
    return b;
}

Bytes WriteStringTable(const std::vector<std::vector<std::string>>& strings)
{
    // Layout: header and entry offsets, the entries, then the texts.
    size_t header = 4 + 4 * strings.size();
    std::vector<size_t> entryAt;
    // This pass only adds up sizes, since entries hold the offsets of texts written after them.
    // For {{"ab"}, {"c"}} the entries land at 12 and 20 and the texts at 28 and 31.
    size_t at = header;
    for (const auto& s : strings) {
        entryAt.push_back(at);
        at += 4 + 4 * s.size();
    }
    std::vector<std::vector<size_t>> textAt(strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        for (const auto& t : strings[i]) {
            textAt[i].push_back(at);
            at += t.size() + 1;
        }
    }
    ByteWriter w;
    w.I32(static_cast<int32_t>(strings.size()));
    for (size_t e : entryAt)
        w.U32(static_cast<uint32_t>(e));
    for (size_t i = 0; i < strings.size(); ++i) {
        // The count has a single byte, so an entry has room for at most 255 texts.
        w.U8(static_cast<uint8_t>(strings[i].size())).U8(0).U8(0).U8(0);
        for (size_t t : textAt[i])
            w.U32(static_cast<uint32_t>(t));
    }
    // The order and the extra byte for the closing zero must match the sizing pass, or the stored
    // offsets point into the wrong text.
    for (const auto& s : strings)
        for (const auto& t : s)
            w.Raw(t.c_str(), t.size() + 1);
    w.Align(4);
    return w.bytes();
}

} // namespace props

// Writers of the object model's stored blocks: property blocks of mission nodes and actors, the
// mission string table, and little-endian field sequences as snapshots hold them. Tests use them
// to make fixtures, including deliberately broken ones (override a count or a length).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace props {

using Bytes = std::vector<uint8_t>;

// Appends little-endian fields. Every writer of a stored block uses it: labels name positions,
// and offset fields can be written before the record they name exists (Ref), then patched by
// Finish once every label is placed. A fixture may also patch any field afterwards (PatchU32...)
// to make a deliberately broken block.
class ByteWriter {
public:
    ByteWriter& U8(uint8_t v);
    ByteWriter& U16(uint16_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    ByteWriter& F32(float v);
    ByteWriter& Raw(const void* p, size_t n);
    ByteWriter& Align(size_t a);
    ByteWriter& Zeros(size_t n);
    const Bytes& bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

    // Names the current position; a label may be placed once.
    ByteWriter& Label(const std::string& name);
    bool HasLabel(const std::string& name) const { return m_labels.count(name) != 0; }
    // Position of a placed label; throws std::out_of_range for an unknown one.
    size_t At(const std::string& name) const;
    // A u32 placeholder that Finish fills with At(name) - base, where base is a label's position
    // ("" for the start of the bytes). Offsets of stored blocks count from a body or table start.
    ByteWriter& Ref(const std::string& name, const std::string& base = "");
    // Fills every Ref; throws std::out_of_range naming a label that was never placed.
    const Bytes& Finish();

    // Overwrites fields already written; throws std::out_of_range past the end.
    ByteWriter& PatchU8(size_t pos, uint8_t v);
    ByteWriter& PatchU32(size_t pos, uint32_t v);
    ByteWriter& PatchF32(size_t pos, float v);

private:
    struct Fixup {
        size_t pos;
        std::string name, base;
    };
    Bytes m_bytes;
    std::map<std::string, size_t> m_labels;
    std::vector<Fixup> m_fixups;
};

struct PropRecord {
    uint8_t type = 0;
    uint16_t nameId = 0;
    Bytes data;
    std::optional<int32_t> lengthOverride; // stored iLength when it must lie
};

PropRecord PropInt(uint16_t nameId, int32_t v, uint8_t type = 1);
PropRecord PropFloat(uint16_t nameId, float v);
PropRecord PropBool(uint16_t nameId, bool v);
PropRecord PropString(uint16_t nameId, uint16_t stringId);
PropRecord PropVector(uint16_t nameId, float x, float y, float z, float w);
PropRecord PropWords(uint8_t type, uint16_t nameId, const std::vector<int32_t>& words);

// A count, then each record on a 4-byte boundary (filler bytes are zero) of the file the block
// lies in: placedAt is the block's offset there (only its value modulo 4 matters).
Bytes WritePropertyBlock(const std::vector<PropRecord>& records, std::optional<int32_t> countOverride = {},
                         size_t placedAt = 0);

// nStrings, their entry offsets, then each entry (count, filler, text offsets) and the texts.
// Offsets are from the table's start, as stored before relocation.
Bytes WriteStringTable(const std::vector<std::vector<std::string>>& strings);

} // namespace props

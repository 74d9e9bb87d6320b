/*
 * Builds a skin bank in memory, plus the small arm mesh and flat-coloured texture set that can
 * fill one. The bank is laid out front to back: header, entry table, one 16-aligned record per
 * skin, then the 128-aligned texture set. Offsets are known only once the earlier parts are in
 * place, so the header and entries start as zeros and are patched afterwards.
 */
#include "SkinWriter.h"

#include <cstring>

namespace skin {

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void Align(std::vector<uint8_t>& b, uint32_t a) { b.resize((b.size() + a - 1) / a * a, 0); }

} // namespace

bool WriteSkinBank(const BankDesc& desc, std::vector<uint8_t>& out, std::string& error, Layout* layout) {
    std::vector<uint8_t> set;
    // The texture set is built first, so a failure returns before out or layout has been touched.
    if (!tsc::WriteTsc(desc.textures, set, error)) return false;
    Layout where;
    out.assign(kHeaderBytes + kEntryBytes * desc.entries.size(), 0);
    Put32(out, 0, static_cast<uint32_t>(desc.entries.size()));
    for (const gps::ModelDesc& m : desc.skins) {
        // With one entry the table ends at 8 + 12 = 20, so the first record starts at 32.
        Align(out, 16);
        where.records.push_back(static_cast<uint32_t>(out.size()));
        out.resize(out.size() + kRecordHeader, 0);
        gps::ModelDesc skinned = m;
        skinned.skinned = true;
        std::vector<uint8_t> g = gps::WriteGeometry({skinned});
        out.insert(out.end(), g.begin(), g.end());
    }
    Align(out, 128);
    where.textureOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), set.begin(), set.end());
    Put32(out, 4, where.textureOffset);
    for (size_t i = 0; i < desc.entries.size(); ++i) {
        const EntryDesc& e = desc.entries[i];
        uint32_t at = kHeaderBytes + kEntryBytes * static_cast<uint32_t>(i);
        Put32(out, at, e.originalIndex);
        // Entries that name the same skin get the same offset; an index past the skins is stored
        // as 0.
        Put32(out, at + 4, e.skin < where.records.size() ? where.records[e.skin] : 0);
        Put32(out, at + 8, e.tscIndex);
    }
    if (layout) *layout = where;
    return true;
}

gps::ModelDesc Arm(float length, float thickness) {
    gps::ModelDesc m;
    gps::BufferDesc b;
    for (uint8_t joint = 0; joint < 2; ++joint)
        for (gps::Triangle t : gps::Box(length, thickness, thickness)) {
            for (gps::Vertex& v : t.v) {
                v.x += length / 2; // from the joint's origin along +x
                v.joint = joint;
            }
            b.triangles.push_back(t);
        }
    m.buffers.push_back(b);
    return m;
}

tsc::SetDesc FlatMaterials(const std::vector<uint32_t>& colours, uint32_t count) {
    tsc::SetDesc s;
    for (uint32_t i = 0; i < count; ++i) {
        tsc::Image img;
        img.width = img.height = 8;
        // Colours repeat when count exceeds them: with two colours, material 2 takes colour 0
        // again. An empty list gives one grey throughout.
        img.pixels.assign(64, colours.empty() ? 0x80808080u : colours[i % colours.size()]);
        s.textures.push_back({img, tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = static_cast<int>(i);
        s.substances.push_back(sub);
        s.materials.push_back({0, 0, {i}});
    }
    return s;
}

} // namespace skin

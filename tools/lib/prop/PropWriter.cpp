/*
 * Serialises prop descriptions into one binary table and builds the stock props that go into it.
 * ParseDescription turns text lines into a TableDesc through the builders such as Crate and Gate,
 * and WritePropTable lays that out with Writer over a growing byte buffer. Records are reserved
 * zero-filled first, and their offset fields are filled in once the blocks they name have been
 * appended, so a field left at 0 means the block is absent. Offsets inside a prop count from that
 * prop's record, while those in the header and in Layout count from the table's start.
 */
#include "PropWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace kvprop {

namespace {

// Appends to the caller's vector and patches it. Positions are handed out as offsets because the
// vector may move its storage whenever it grows, which would leave a pointer dangling.
class Bytes {
public:
    explicit Bytes(std::vector<uint8_t>& out) : m_out(out) {}
    uint32_t Size() const { return static_cast<uint32_t>(m_out.size()); }
    void Align(uint32_t a) {
        while (m_out.size() % a) m_out.push_back(0);
    }
    // Padding goes in before the block, so the returned offset is aligned. The new bytes are zero,
    // and the writers rely on that for every field they do not set.
    uint32_t Reserve(uint32_t n, uint32_t align) {
        Align(align);
        uint32_t at = Size();
        m_out.resize(m_out.size() + n, 0);
        return at;
    }
    uint32_t Append(const std::vector<uint8_t>& b, uint32_t align) {
        Align(align);
        uint32_t at = Size();
        m_out.insert(m_out.end(), b.begin(), b.end());
        return at;
    }
    // Overwrites bytes that must already be reserved. The width written is that of T, which is why
    // callers name the type where an expression might deduce another.
    template <class T> void Put(uint32_t at, T v) { std::memcpy(m_out.data() + at, &v, sizeof v); }
    void PutFloats(uint32_t at, const float* f, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(at + 4 * uint32_t(i), f[i]);
    }

private:
    std::vector<uint8_t>& m_out;
};

// Writes the blocks of one table. A method that returns false has set the shared error string, and
// the buffer is then left half written.
class Writer {
public:
    Writer(Bytes& b, std::string& error, Layout* layout, uint32_t table, bool shadowsOffQuadwords)
        : m_b(b), m_error(error), m_layout(layout), m_table(table), m_shadowsOffQuadwords(shadowsOffQuadwords) {}

    // Returns a buffer position through at; the caller subtracts the table's or the prop's start,
    // depending on which record names the set.
    bool Tsc(const tsc::SetDesc& desc, uint32_t& at) {
        std::vector<uint8_t> bytes;
        if (!tsc::WriteTsc(desc, bytes, m_error)) return false;
        at = m_b.Append(bytes, 128);
        return true;
    }

    // Expects 160 zeroed bytes already reserved at the given position. Setting m_prop comes first,
    // since the helpers below subtract it from each position they store.
    bool Prop(const PropDesc& p, uint32_t at, bool shared) {
        m_prop = at;
        m_b.Put<int32_t>(at + 0, static_cast<int32_t>(CountPanels(p.parts)));
        m_b.Put<int32_t>(at + 4, 0);
        m_b.Put(at + 8, p.mass);
        m_b.Put(at + 12, p.power);
        m_b.PutFloats(at + 16, p.sphere.data(), 4);
        m_b.PutFloats(at + 32, p.inertia.data(), 4);
        m_b.Put<int32_t>(at + 64, p.soundbank);
        m_b.Put<int32_t>(at + 68, p.objectId);
        m_b.Put(at + 72, p.fragility);
        m_b.Put(at + 76, p.toughness);
        m_b.PutFloats(at + 80, p.gfxToPhysics.data(), 16);
        // Part and panel records first, then the blocks they name.
        uint32_t root = Parts(p.parts, 0);
        // Position 0 can stand for no parts, because the table header is written before any part.
        m_b.Put<uint32_t>(at + 56, root ? root - at : 0);
        // With a shared set in the table the prop's own textures are not written and its field
        // stays 0.
        if (!shared && p.textures) {
            uint32_t t = 0;
            if (!Tsc(*p.textures, t)) return false;
            m_b.Put<uint32_t>(at + 48, t - at);
        }
        if (p.collision && !Collision(*p.collision, at + 52)) return false;
        if (p.shadow) Shadow(*p.shadow, at + 60);
        if (!p.renderMods.empty()) {
            uint32_t t = m_b.Reserve(4 * uint32_t(p.renderMods.size()), 16);
            for (size_t i = 0; i < p.renderMods.size(); ++i) m_b.Put(t + 4 * uint32_t(i), p.renderMods[i]);
            m_b.Put<uint32_t>(at + 144, t - at);
        }
        // Panel blocks wait until the part tree is complete, which keeps the records together. The
        // queue holds pointers into p, valid during this call, and is emptied before the next
        // prop.
        for (auto& [panel, desc] : m_pendingPanels)
            if (!PanelBlocks(*desc, panel)) return false;
        m_pendingPanels.clear();
        return true;
    }

private:
    // Counts parts that have a panel through the whole tree, not just the top level.
    static size_t CountPanels(const std::vector<PartDesc>& parts) {
        size_t n = 0;
        for (const PartDesc& p : parts) n += (p.panel ? 1 : 0) + CountPanels(p.children);
        return n;
    }

    // Writes a sibling chain (preorder) and returns the first part's table offset.
    uint32_t Parts(const std::vector<PartDesc>& chain, uint32_t parent) {
        // Links are offsets from the prop: +4 first child, +8 next sibling, +12 parent, and +16
        // the panel, or the part's raw data word when it has none. For Fence, the posts part lies
        // at 160 and its panel at 208, so the board comes at 400: the posts store 400 at +4 and
        // the board stores 160 at +12.
        uint32_t first = 0, previous = 0;
        for (const PartDesc& p : chain) {
            uint32_t at = m_b.Reserve(48, 16);
            if (m_layout) m_layout->parts.push_back(at - m_table);
            if (!first) first = at;
            if (previous) m_b.Put<uint32_t>(previous + 8, at - m_prop);
            previous = at;
            m_b.Put<int32_t>(at + 0, p.type);
            m_b.Put<uint32_t>(at + 12, parent ? parent - m_prop : 0);
            m_b.Put<int32_t>(at + 20, -1);
            m_b.Put<int32_t>(at + 44, p.subtype);
            if (!p.panel) m_b.Put<uint32_t>(at + 16, p.data);
            if (p.panel) {
                uint32_t panel = m_b.Reserve(192, 16);
                if (m_layout) m_layout->panels.push_back(panel - m_table);
                m_b.Put<uint32_t>(at + 16, panel - m_prop);
                const PanelDesc& s = *p.panel;
                m_b.Put<int32_t>(panel + 0, s.flags);
                m_b.Put(panel + 12, s.mass);
                m_b.PutFloats(panel + 16, s.transform.data(), 16);
                m_b.PutFloats(panel + 80, s.gfxToPhysics.data(), 16);
                m_b.PutFloats(panel + 144, s.inertia.data(), 4);
                m_b.PutFloats(panel + 160, s.sphere.data(), 4);
                m_pendingPanels.push_back({panel, &s});
            }
            // The children go in after this part's panel and before its next sibling, so the
            // sibling link is filled in on the next pass of the loop.
            uint32_t child = Parts(p.children, at);
            if (child) m_b.Put<uint32_t>(at + 4, child - m_prop);
        }
        return first;
    }

    bool Collision(const kvpdl::Model& model, uint32_t field) {
        std::vector<uint8_t> block;
        try {
            // The collision writer reports failure by throwing; this is turned into the error
            // string and false that the rest of the writer uses.
            block = kvpdl::Write({model});
        } catch (const std::exception& e) {
            m_error = e.what();
            return false;
        }
        // Append finishes before Put looks up the buffer's address, so growth during the append
        // does no harm. The field is a buffer position, but the value stored in it counts from the
        // prop.
        m_b.Put<uint32_t>(field, m_b.Append(block, 16) - m_prop);
        return true;
    }

    void Shadow(const kvtools::shadow::Mesh& mesh, uint32_t field) {
        if (m_shadowsOffQuadwords) {
            // Places the shadow 4 bytes past a quadword on purpose: from size 100 the buffer is
            // padded to 112, 4 bytes are added, and the shadow starts at 116.
            m_b.Align(16);
            m_b.Reserve(4, 4);
        }
        m_b.Put<uint32_t>(field, m_b.Append(kvtools::shadow::WriteShadowFile(mesh, 1, "prop"), m_shadowsOffQuadwords ? 4 : 16) - m_prop);
    }

    bool PanelBlocks(const PanelDesc& s, uint32_t panel) {
        // These offsets also count from the prop, not from the panel that holds them.
        if (s.geometry) m_b.Put<uint32_t>(panel + 4, m_b.Append(gps::WriteGeometry({*s.geometry}), 16) - m_prop);
        if (s.collision && !Collision(*s.collision, panel + 8)) return false;
        if (s.shadow) Shadow(*s.shadow, panel + 176);
        return true;
    }

    Bytes& m_b;
    std::string& m_error;
    Layout* m_layout;
    uint32_t m_table; // where the table starts in the buffer
    bool m_shadowsOffQuadwords;
    uint32_t m_prop = 0;
    std::vector<std::pair<uint32_t, const PanelDesc*>> m_pendingPanels;
};

} // namespace

tsc::SetDesc OneColourSet(uint32_t rgba) {
    tsc::SetDesc s;
    // One 16 by 16 texture, so 256 equal pixels, reached through one substance and one material.
    tsc::TextureDesc t;
    t.image.width = t.image.height = 16;
    t.image.pixels.assign(256, rgba);
    s.textures.push_back(t);
    s.substances.push_back({});
    s.substances[0].texture = 0;
    s.materials.push_back({0, 0, {0}});
    return s;
}


Matrix Translation(float x, float y, float z) {
    Matrix m = kIdentity;
    // Elements 12 to 14 hold the translation, the fourth row of a matrix stored by rows.
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The output is complete only when this returns true; after a later failure it still holds leading
// bytes and unfinished records. The layout may be null.
bool WritePropTable(const TableDesc& desc, std::vector<uint8_t>& out, std::string& error, Layout* layout) {
    out.clear();
    // The buffer starts where the table's 128-byte line starts, so aligning in the buffer aligns
    // for the package; the bytes before the table are dropped at the end.
    const uint32_t t = desc.placedAt % 128;
    if (t % 4) {
        error = "a prop table lies on a 4-byte boundary";
        return false;
    }
    Bytes b(out);
    const uint32_t n = static_cast<uint32_t>(desc.props.size());
    // Stands in for the bytes between the 128-byte line and the table. With placedAt 200, t is 72:
    // for four props the header ends at 104, a shared set starts at 128, and its stored offset is
    // 56, which is 256 in the package.
    b.Reserve(t, 1);
    b.Reserve(16 + 4 * n, 4);
    b.Put<uint32_t>(t + 0, 0x504F5250u);
    b.Put<int32_t>(t + 4, 3);
    b.Put<int32_t>(t + 12, static_cast<int32_t>(n));
    Writer w(b, error, layout, t, desc.shadowsOffQuadwords);
    if (layout) *layout = Layout{};
    if (desc.shared) {
        uint32_t at = 0;
        if (!w.Tsc(*desc.shared, at)) return false;
        b.Put<uint32_t>(t + 8, at - t);
        if (layout) layout->sharedTsc = at - t;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = 0;
        // An absent prop keeps its index: its header offset stays 0 and the layout records 0 for
        // it.
        if (desc.props[i]) {
            at = b.Reserve(160, 16);
            b.Put<uint32_t>(t + 16 + 4 * i, at - t);
            if (!w.Prop(*desc.props[i], at, desc.shared.has_value())) return false;
        }
        if (layout) layout->props.push_back(at ? at - t : 0);
    }
    b.Align(16);
    // Removing the leading bytes leaves the stored offsets right, since each is a difference
    // between two positions behind them.
    out.erase(out.begin(), out.begin() + t);
    return true;
}

PropDesc Crate(float size) {
    PropDesc p;
    // Mass grows with the volume: size 2 gives 160, and the cube's inertia m * size * size / 6 is
    // then about 106.7. The sphere's 0.87 is just over half the cube's diagonal, 0.866 of its
    // side.
    p.mass = 20.0f * size * size * size;
    p.sphere = {0, 0, 0, 0.87f * size};
    float i = p.mass * size * size / 6.0f;
    p.inertia = {i, i, i, 0};
    p.textures = OneColourSet(0x80306090u);
    p.collision = kvpdl::Model{{kvpdl::Box(size, size, size)}, std::nullopt};
    p.shadow = kvtools::shadow::Box({-size / 2, -size / 2, -size / 2}, {size / 2, size / 2, size / 2});
    p.fragility = 0.5f;
    p.toughness = 2.0f;
    PartDesc body;
    body.panel = PanelDesc{};
    body.panel->flags = 1;
    body.panel->geometry = gps::ModelDesc{{{0, gps::Box(size, size, size)}}, 0};
    // A damageable panel is drawn as a blend between its two position sets, the intact end being
    // the second: without it an unhit crate would draw nothing.
    body.panel->geometry->buffers[0].morphTarget = body.panel->geometry->buffers[0].triangles;
    body.panel->mass = p.mass;
    body.panel->sphere = p.sphere;
    p.parts.push_back(body);
    return p;
}

PropDesc Cone(float size) {
    // A crate's body and collision (the same knocks and the same run), drawn as a pale pyramid on
    // a panel that takes no damage: a damageable panel is drawn morphing, which cannot be tinted,
    // and the precision tests show a cone's state by its tint.
    PropDesc p = Crate(size);
    p.textures = OneColourSet(0x80E0E0E0u);
    PanelDesc& panel = *p.parts[0].panel;
    panel.flags = 0;
    // Replacing the whole geometry also drops the morph target Crate gave it.
    panel.geometry = gps::ModelDesc{{{0, gps::Pyramid(size, size)}}, 0};
    return p;
}

PropDesc Fence(float width, float height) {
    PropDesc p;
    p.mass = 30.0f;
    // The fence's origin is at ground level in the middle, unlike the crate's, which is its
    // centre.
    p.sphere = {0, height / 2, 0, width / 2 + 0.1f};
    p.inertia = {10, 10, 10, 0};
    p.textures = OneColourSet(0x80205070u);
    p.collision = kvpdl::Model{{kvpdl::At(kvpdl::Box(0.1f, height, 0.1f), -width / 2, height / 2, 0),
                                kvpdl::At(kvpdl::Box(0.1f, height, 0.1f), width / 2, height / 2, 0)},
                               std::nullopt};
    p.fragility = 0.3f;
    p.toughness = 1.5f;
    PartDesc posts;
    posts.panel = PanelDesc{};
    posts.panel->flags = 0;
    posts.panel->geometry = gps::ModelDesc{{{0, gps::Box(0.1f, height, 0.1f)}}, 0};
    PartDesc board;
    board.panel = PanelDesc{};
    board.panel->flags = 1 | 2;
    board.panel->geometry = gps::ModelDesc{{{0, gps::Box(width, height * 0.5f, 0.05f)}}, 0};
    board.panel->geometry->buffers[0].morphTarget = board.panel->geometry->buffers[0].triangles; // as the crate's
    board.panel->collision = kvpdl::Model{{kvpdl::Box(width, height * 0.5f, 0.05f)}, std::nullopt};
    board.panel->mass = 8.0f;
    // The board's mesh, collision, sphere and shadow are all centred on its own origin; this
    // transform lifts them to half the fence's height.
    board.panel->transform = Translation(0, height / 2, 0);
    board.panel->sphere = {0, 0, 0, width / 2};
    board.panel->shadow = kvtools::shadow::Box({-width / 2, -height / 4, -0.025f}, {width / 2, height / 4, 0.025f});
    // The posts are copied into the prop on the next line, so the child has to be attached before
    // that.
    posts.children.push_back(board);
    p.parts.push_back(posts);
    return p;
}

namespace {

// Triangles turned by a about the x axis (y towards z), then moved.
std::vector<gps::Triangle> Placed(std::vector<gps::Triangle> triangles, float a, float x, float y, float z) {
    const float c = std::cos(a), s = std::sin(a);
    for (gps::Triangle& t : triangles)
        for (gps::Vertex& v : t.v) {
            // Both coordinates are computed before either is stored, since each needs the old y
            // and z. The turn is about the origin, so it must come before the move.
            const float vy = v.y * c - v.z * s, vz = v.y * s + v.z * c;
            v.x += x;
            v.y = vy + y;
            v.z = vz + z;
        }
    return triangles;
}

void Append(std::vector<gps::Triangle>& to, const std::vector<gps::Triangle>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

PartDesc GatePanel(float w, float h, float x, float y, int32_t flags, float mass) {
    PartDesc p;
    p.panel = PanelDesc{};
    p.panel->flags = flags;
    p.panel->geometry = gps::ModelDesc{{{0, gps::Box(w, h, 0.12f)}}, 0};
    // Bit 1 marks a damageable panel, which needs a second position set to be drawn while unhit.
    if (flags & 1) p.panel->geometry->buffers[0].morphTarget = p.panel->geometry->buffers[0].triangles;
    p.panel->collision = kvpdl::Model{{kvpdl::Box(w, h, 0.12f)}, std::nullopt};
    p.panel->mass = mass;
    // The inertia of a flat plate about its normal, used for all three axes. A bar of 1.6 by 0.12
    // with mass 4 gets about 0.86.
    const float i = mass * (w * w + h * h) / 12.0f;
    p.panel->inertia = {i, i, i, 0};
    p.panel->transform = Translation(x, y, 0);
    p.panel->sphere = {0, 0, 0, 0.5f * std::sqrt(w * w + h * h)};
    return p;
}

constexpr float kGateHalfSpan = 1.8f;   // the posts' distance from the middle
constexpr float kGateBarLength = 1.6f;  // the flames' length along a bar
constexpr float kGatePostHeight = 2.4f;

} // namespace

// The order matters to Gate: 0 to 5 are the lower bars in pairs from the bottom up, 6 and 8 the
// posts, and 7 the top bar. A lower bar centred at 0.9 and 1.6 long spans 0.1 to 1.7, just
// reaching the post's inner face.
std::array<std::array<float, 3>, 9> GatePanelPositions() {
    const float bx = kGateHalfSpan / 2.0f;
    return {{{-bx, 0.5f, 0}, {bx, 0.5f, 0}, {-bx, 1.1f, 0}, {bx, 1.1f, 0}, {-bx, 1.7f, 0}, {bx, 1.7f, 0},
             {-kGateHalfSpan, kGatePostHeight / 2, 0}, {0, 2.3f, 0}, {kGateHalfSpan, kGatePostHeight / 2, 0}}};
}

PropDesc Hoop(float radius) {
    PropDesc p;
    p.mass = 200.0f;
    // The top edge of the ring: its bars are centred at radius + 0.1 and are 0.2 thick, which
    // leaves an opening of the full radius inside.
    const float top = kHoopHeight + radius + 0.2f;
    p.sphere = {0, top / 2, 0, top / 2 + 0.5f};
    p.inertia = {2000, 2000, 2000, 0};
    p.textures = OneColourSet(0x802040C0u);
    // The posts stand either side along x, the ring between them in the x-y plane: the plane the
    // game turns the hoop's fire ring into for the prop's heading.
    const float postX = radius + 0.15f;
    // Just the two posts collide; the ring is drawn but has no collision solid.
    p.collision = kvpdl::Model{{kvpdl::At(kvpdl::Box(0.2f, kHoopHeight, 0.2f), -postX, kHoopHeight / 2, 0),
                                kvpdl::At(kvpdl::Box(0.2f, kHoopHeight, 0.2f), postX, kHoopHeight / 2, 0)},
                               std::nullopt};
    // Built in the y-z plane with the posts along z, then turned a quarter about y.
    std::vector<gps::Triangle> mesh;
    Append(mesh, Placed(gps::Box(0.2f, kHoopHeight, 0.2f), 0, 0, kHoopHeight / 2, -postX));
    Append(mesh, Placed(gps::Box(0.2f, kHoopHeight, 0.2f), 0, 0, kHoopHeight / 2, postX));
    // The ring: sixteen short bars round the centre, each a little longer than its share so the
    // corners meet.
    constexpr int kSegments = 16;
    // For radius 2 a bar's share of the circle is about 0.82, lengthened by a tenth to 0.91.
    const float pi = 3.14159265f, arc = 2.0f * pi * (radius + 0.1f) / kSegments * 1.1f;
    for (int k = 0; k < kSegments; ++k) {
        // Turning each bar by the angle of its centre lays its long side, built along z, along the
        // circle's tangent.
        const float a = 2.0f * pi * (k + 0.5f) / kSegments;
        Append(mesh, Placed(gps::Box(0.2f, 0.2f, arc), a, 0, kHoopHeight + (radius + 0.1f) * std::cos(a),
                            (radius + 0.1f) * std::sin(a)));
    }
    for (gps::Triangle& t : mesh)
        for (gps::Vertex& v : t.v) {
            // The old z is saved because v.z is overwritten first. Taking x from z and z from -x
            // is a true rotation and not a mirroring, so the triangles keep their winding.
            const float z = v.z;
            v.z = -v.x;
            v.x = z;
        }
    p.fragility = 1.0f; // never damaged
    p.toughness = 1.0f;
    PartDesc hoop;
    hoop.subtype = kSubtypeHoopFire;
    hoop.panel = PanelDesc{};
    hoop.panel->flags = 0;
    hoop.panel->geometry = gps::ModelDesc{{{0, std::move(mesh)}}, 0};
    hoop.panel->sphere = p.sphere;
    p.parts.push_back(std::move(hoop));
    return p;
}

PropDesc Gate() {
    PropDesc p;
    p.mass = 60.0f;
    p.sphere = {0, kGatePostHeight / 2, 0, kGateHalfSpan + 0.5f};
    p.inertia = {40, 40, 40, 0};
    p.textures = OneColourSet(0x80204878u);
    // A single box covers the whole standing gate, 3.8 wide and 2.4 high; each panel also carries
    // a collision box of its own.
    p.collision = kvpdl::Model{{kvpdl::At(kvpdl::Box(2 * kGateHalfSpan + 0.2f, kGatePostHeight, 0.12f), 0, kGatePostHeight / 2, 0)},
                               std::nullopt};
    // Light enough that a car going through breaks it: a bar hit above ten times 0.02 of the
    // gate's mass comes off and takes the whole gate with it.
    p.fragility = 0.02f;
    p.toughness = 0.05f;
    const auto at = GatePanelPositions();
    for (int i = 0; i < 9; ++i) {
        // Must match the post entries in GatePanelPositions. Posts get flags 0 and so no morph
        // target, while the bars have bit 1 set and get one.
        const bool post = i == 6 || i == 8;
        PartDesc part = post ? GatePanel(0.2f, kGatePostHeight, at[i][0], at[i][1], 0, 12.0f)
                             : GatePanel(kGateBarLength, 0.12f, at[i][0], at[i][1], 1 | 2 | 16, 4.0f);
        // One part alone carries the fire subtype, the first bar.
        if (i == 0) part.subtype = kSubtypeGateFire;
        p.parts.push_back(std::move(part));
    }
    return p;
}

// Props are appended in line order, so the order of the lines gives the table indexes. Nothing is
// cleared first, and after a failure the props read so far remain in desc.
bool ParseDescription(const std::string& text, TableDesc& desc, std::string& error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Comments are cut off before parsing. A line left blank is skipped but still counted, so
        // error messages give the real line number.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        bool ok = true;
        if (word == "shared-texture") {
            std::string colour;
            ok = static_cast<bool>(words >> colour);
            char* end = nullptr;
            // Base 0 accepts hexadecimal with 0x as well as decimal. The end check refuses a word
            // with trailing characters, such as 12z.
            unsigned long value = ok ? std::strtoul(colour.c_str(), &end, 0) : 0;
            ok = ok && end && *end == 0;
            if (ok) desc.shared = OneColourSet(static_cast<uint32_t>(value));
        } else if (word == "crate") {
            float size = 0;
            ok = static_cast<bool>(words >> size) && size > 0;
            if (ok) desc.props.push_back(Crate(size));
        } else if (word == "cone") {
            float size = 0;
            ok = static_cast<bool>(words >> size) && size > 0;
            if (ok) desc.props.push_back(Cone(size));
        } else if (word == "fence") {
            float w = 0, h = 0;
            ok = static_cast<bool>(words >> w >> h) && w > 0 && h > 0;
            if (ok) desc.props.push_back(Fence(w, h));
        } else if (word == "hoop") {
            float r = 0;
            ok = static_cast<bool>(words >> r) && r > 0;
            if (ok) desc.props.push_back(Hoop(r));
        } else if (word == "blimp") {
            float l = 0, d = 0;
            ok = static_cast<bool>(words >> l >> d) && l > 0 && d > 0;
            if (ok) desc.props.push_back(Blimp(l, d));
        } else if (word == "gate") {
            desc.props.push_back(Gate());
        } else if (word == "empty") {
            // Holds a place in the numbering, so the props after it keep their indexes.
            desc.props.push_back(std::nullopt);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": not understood: " + line;
            return false;
        }
    }
    return true;
}

} // namespace kvprop

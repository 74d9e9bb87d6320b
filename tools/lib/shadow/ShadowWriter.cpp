/*
 * Builds small closed triangle meshes and writes them as shadow models: a header of counts and
 * offsets, then positions, one normal per face, the edges with the two faces that share each, and
 * for version 1 the faces themselves. Edges are worked out from the triangles, so the mesh must be
 * closed; normals come from the winding, which must be anticlockwise seen from outside.
 * WriteShadowFile puts a named file header before the model, and WriteBrokenShadowModel writes a
 * good model and then spoils one field. Offsets in a model count from the model's own start.
 */
#include "shadow/ShadowWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

namespace kvtools::shadow {

namespace {

using V = std::array<float, 3>;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void PutF(std::vector<uint8_t>& b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); }

// The cross product of two sides, scaled to length 1. The winding sets its direction: corners
// (0,0,0), (0,0,1), (0,1,1) give (-1,0,0). The triangle must have an area, or the length divided
// by is 0.
V FaceNormal(const Mesh& m, const std::array<uint16_t, 3>& t) {
    const V &a = m.positions[t[0]], &b = m.positions[t[1]], &c = m.positions[t[2]];
    V u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    V n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {n[0] / l, n[1] / l, n[2] / l};
}

// p1 and p2 are position indices, the smaller first; n1 and n2 are face numbers, which serve as
// normal indices because the normals are written one per triangle in the same order.
struct Edge {
    uint16_t p1, p2, n1, n2, flags;
};

// Finds each edge by its pair of corners, whichever way a face runs along it, and notes the two
// faces that use it. A box of 12 triangles has 12 * 3 / 2 = 18 edges. Throws std::invalid_argument
// when an edge has one face or more than two.
std::vector<Edge> Edges(const Mesh& m) {
    struct Half {
        int first = -1, second = -1;
        bool firstReversed = false;
    };
    std::map<std::pair<uint16_t, uint16_t>, Half> halves;
    // Keeps the order in which edges were first met; the map would give them sorted by corner.
    std::vector<std::pair<uint16_t, uint16_t>> order;
    for (size_t f = 0; f < m.triangles.size(); ++f) {
        const auto& t = m.triangles[f];
        for (int k = 0; k < 3; ++k) {
            uint16_t a = t[k], b = t[(k + 1) % 3];
            auto key = std::minmax(a, b);
            auto [it, fresh] = halves.try_emplace(key);
            if (fresh) order.push_back(key);
            if (it->second.first < 0) {
                it->second.first = static_cast<int>(f);
                it->second.firstReversed = a > b;
            } else if (it->second.second < 0) {
                it->second.second = static_cast<int>(f);
            } else {
                throw std::invalid_argument("the mesh is not closed: an edge has more than two faces");
            }
        }
    }
    std::vector<Edge> edges;
    for (const auto& key : order) {
        const Half& h = halves[key];
        if (h.second < 0) throw std::invalid_argument("the mesh is not closed: an edge has one face");
        // The builder turns an edge's side quad towards the sum of its two face normals unless
        // bit 0 says the quad faces the other way; on these closed, convex, outward-wound
        // shells that sum always points out of the volume, so the bit stays clear (the
        // shadow routine counts a face by its normal, which must point out).
        (void)h.firstReversed;
        edges.push_back({key.first, key.second, static_cast<uint16_t>(h.first), static_cast<uint16_t>(h.second), 0});
    }
    return edges;
}

size_t Up4(size_t x) { return (x + 3) & ~size_t{3}; }

} // namespace

Mesh Box(V lo, V hi) {
    Mesh m;
    // Bits 0, 1 and 2 of i choose hi for x, y and z: corner 5 is (hi, lo, hi).
    for (int i = 0; i < 8; ++i)
        m.positions.push_back({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
    // Faces wound anticlockwise seen from outside.
    const uint16_t quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& q : quads) {
        m.triangles.push_back({q[0], q[1], q[2]});
        m.triangles.push_back({q[0], q[2], q[3]});
    }
    return m;
}

Mesh Wedge(V lo, V hi) {
    Mesh m;
    // A box without its two upper front corners, so the slope falls from the top of the back wall
    // to the bottom front edge.
    m.positions = {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {lo[0], hi[1], lo[2]}, {hi[0], hi[1], lo[2]},
                   {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]}};
    m.triangles = {{0, 2, 3}, {0, 3, 1},            // back (z = lo), facing -z
                   {0, 1, 5}, {0, 5, 4},            // bottom, facing -y
                   {2, 4, 5}, {2, 5, 3},            // slope
                   {0, 4, 2}, {1, 3, 5}};           // the two triangular sides
    return m;
}

Mesh CarBody() {
    // One closed mesh: a body box; the cabin is a second closed box of the same mesh (the
    // builder treats each closed shell alike).
    Mesh body = Box({-0.9f, 0.3f, -2.1f}, {0.9f, 1.0f, 2.1f});
    Mesh cabin = Box({-0.8f, 1.0f, -1.0f}, {0.8f, 1.4f, 0.9f});
    // Taken before the cabin's corners go in, so it is 8 and cabin corner 0 becomes 8. The shells
    // share no corner numbers, which keeps each edge at two faces although they touch at y = 1.0.
    auto base = static_cast<uint16_t>(body.positions.size());
    body.positions.insert(body.positions.end(), cabin.positions.begin(), cabin.positions.end());
    for (auto t : cabin.triangles) body.triangles.push_back({static_cast<uint16_t>(t[0] + base),
                                                             static_cast<uint16_t>(t[1] + base),
                                                             static_cast<uint16_t>(t[2] + base)});
    return body;
}

std::vector<uint8_t> WriteShadowModel(const Mesh& mesh, int version) {
    std::vector<Edge> edges = Edges(mesh);
    size_t np = mesh.positions.size(), nn = mesh.triangles.size(), ne = edges.size();
    size_t npoly = version == 1 ? nn : 0;
    size_t positions = kShadowModelHeader, normals = positions + 12 * np, edgeAt = normals + 12 * nn;
    // An edge takes 10 bytes, so an odd number of them ends off a 4-byte boundary: 3 edges take 30
    // bytes and are padded to 32.
    size_t polys = Up4(edgeAt + 10 * ne), end = polys + 8 * npoly;
    std::vector<uint8_t> b(Up4(end), 0);
    Put16(b, 0, static_cast<uint16_t>(np));
    Put16(b, 2, static_cast<uint16_t>(version));
    Put32(b, 4, static_cast<uint32_t>(positions));
    Put32(b, 8, static_cast<uint32_t>(nn));
    Put32(b, 12, static_cast<uint32_t>(normals));
    Put32(b, 16, static_cast<uint32_t>(ne));
    Put32(b, 20, static_cast<uint32_t>(edgeAt));
    Put32(b, 24, static_cast<uint32_t>(npoly));
    Put32(b, 28, npoly ? static_cast<uint32_t>(polys) : 0);
    for (size_t i = 0; i < np; ++i)
        for (int k = 0; k < 3; ++k) PutF(b, positions + 12 * i + 4 * k, mesh.positions[i][k]);
    for (size_t i = 0; i < nn; ++i) {
        V n = FaceNormal(mesh, mesh.triangles[i]);
        for (int k = 0; k < 3; ++k) PutF(b, normals + 12 * i + 4 * k, n[k]);
    }
    for (size_t i = 0; i < ne; ++i) {
        const Edge& e = edges[i];
        uint16_t v[5] = {e.p1, e.p2, e.n1, e.n2, e.flags};
        for (int k = 0; k < 5; ++k) Put16(b, edgeAt + 10 * i + 2 * k, v[k]);
    }
    for (size_t i = 0; i < npoly; ++i) {
        for (int k = 0; k < 3; ++k) Put16(b, polys + 8 * i + 2 * k, mesh.triangles[i][k]);
        // The face's normal has the face's own number.
        Put16(b, polys + 8 * i + 6, static_cast<uint16_t>(i));
    }
    return b;
}

std::vector<uint8_t> WriteShadowFile(const Mesh& mesh, int version, const std::string& name) {
    std::vector<uint8_t> model = WriteShadowModel(mesh, version);
    // Pads the name so that the model starts on a multiple of 4; the length word at 12 counts the
    // NUL but not the padding.
    size_t at = Up4(kShadowFileHeaderBytes + name.size() + 1);
    std::vector<uint8_t> b(at, 0);
    std::memcpy(b.data(), "SHDW", 4);
    Put32(b, 4, 1);
    Put32(b, 8, static_cast<uint32_t>(at));
    Put32(b, 12, static_cast<uint32_t>(name.size() + 1));
    std::memcpy(b.data() + kShadowFileHeaderBytes, name.c_str(), name.size() + 1);
    b.insert(b.end(), model.begin(), model.end());
    return b;
}

std::vector<uint8_t> WriteBrokenShadowModel(const Mesh& mesh, Damage damage) {
    // Version 1, so that there is a poly table to spoil.
    std::vector<uint8_t> b = WriteShadowModel(mesh, 1);
    auto word = [&](size_t at) { uint32_t v; std::memcpy(&v, b.data() + at, 4); return v; };
    uint16_t np = static_cast<uint16_t>(mesh.positions.size()), nn = static_cast<uint16_t>(mesh.triangles.size());
    switch (damage) {
    // Valid positions run from 0 to np - 1, so np is the first bad one; + 2 is p2 of the first
    // edge.
    case Damage::EdgePositionOutOfRange: Put16(b, word(20) + 2, np); break;
    case Damage::EdgeNormalOutOfRange: Put16(b, word(20) + 6, nn); break;
    case Damage::PolyPositionOutOfRange: Put16(b, word(28) + 4, static_cast<uint16_t>(np + 100)); break;
    case Damage::TableOutside: Put32(b, 20, static_cast<uint32_t>(b.size())); break;
    case Damage::BadVersion: Put16(b, 2, 2); break;
    case Damage::Version0WithPolys: Put16(b, 2, 0); break;
    // Reads as -1 when taken as a signed number.
    case Damage::NegativeCount: Put32(b, 16, 0xFFFFFFFFu); break;
    case Damage::TableOverHeader: Put32(b, 20, 8); break; // inside the model, over its own header
    }
    return b;
}

} // namespace kvtools::shadow

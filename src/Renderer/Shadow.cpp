/*
 * Builds shadow volumes for casters and derives the settings for shadow brightness. A loaded file
 * first passes resolvePointers, which checks the tables and turns offsets into addresses; the
 * other functions then index those tables without checks. batchesRequired tells how large a volume
 * model must be, createShadowVolumeModel makes it, and makeShadow fills it with extruded
 * silhouette edges and caps. The scratch arrays are shared by all casters, so makeShadow handles
 * one at a time, and freeShadowCache gives them back.
 */
#include "Renderer/Shadow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "Renderer/ShadowPasses.h"
#include "System/Heap/Heap.h"

bool enableShadows = true;
// How far below the caster's lowest point makeShadow puts the plane that the volume reaches down
// to.
float shadowDepthHack_g = 7.0f;
int markEdgeLow = 0, markEdgeHigh = 0;

namespace {

char gs_szShadowError[160] = "";

// Returns false so that a check can refuse and leave in one statement. The text stays until the
// next refusal; a success does not clear it.
bool Refuse(const char* what) {
    std::snprintf(gs_szShadowError, sizeof gs_szShadowError, "%s", what);
    return false;
}

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Normalise(V3 a) {
    float l = std::sqrt(Dot(a, a));
    // A zero vector stays zero instead of becoming a division by zero.
    return l > 0.0f ? a * (1.0f / l) : V3{0, 0, 0};
}
V3 FromV4(const MAv4& v) { return {v.m_Vector[0], v.m_Vector[1], v.m_Vector[2]}; }

// M: the instance matrix with its first three rows scaled; a point is (p, 1) x M.
struct World {
    V3 row[3];
    V3 translation;
    V3 Point(V3 p) const { return row[0] * p.x + row[1] * p.y + row[2] * p.z + translation; }
    V3 Direction(V3 d) const { return row[0] * d.x + row[1] * d.y + row[2] * d.z; }
    // d x M3^-1, through the cofactors: the columns of the inverse are the cross products of rows.
    V3 InverseDirection(V3 d) const {
        V3 c0 = Cross(row[1], row[2]), c1 = Cross(row[2], row[0]), c2 = Cross(row[0], row[1]);
        float det = Dot(row[0], c0);
        // A matrix flattened by a zero scale has no inverse. The zero result makes all dot
        // products zero, which Silhouette rejects.
        if (det == 0.0f) return {0, 0, 0};
        return V3{Dot(d, c0), Dot(d, c1), Dot(d, c2)} * (1.0f / det);
    }
    // n x (M3^-1)^T: the normal matrix.
    V3 Normal(V3 n) const {
        V3 c0 = Cross(row[1], row[2]), c1 = Cross(row[2], row[0]), c2 = Cross(row[0], row[1]);
        float det = Dot(row[0], c0);
        if (det == 0.0f) return {0, 0, 0};
        // Keeps normals perpendicular to their faces under uneven scale: with scale (2, 1, 1) the
        // normal (1, 1, 0) becomes (0.5, 1, 0). The result is not of unit length.
        return (c0 * n.x + c1 * n.y + c2 * n.z) * (1.0f / det);
    }
};

World MakeWorld(const ShadowInstanceData* in) {
    World w;
    const auto& c = in->instanceToWorld.m_Matrix.col;
    // Scaling whole rows applies the scale along the model's own axes, before the instance's
    // rotation.
    for (int i = 0; i < 3; ++i) w.row[i] = FromV4(c[i]) * in->scale.m_Vector[i];
    w.translation = FromV4(c[3]);
    return w;
}

V3 Position(const ShadowModel* m, u32 i) {
    Vector3_32 p;
    std::memcpy(&p, shadowPositions(m) + i, sizeof p);
    return {p.x, p.y, p.z};
}
V3 Normal(const ShadowModel* m, u32 i) {
    Vector3_32 p;
    std::memcpy(&p, shadowNormals(m) + i, sizeof p);
    return {p.x, p.y, p.z};
}

// True when one face is turned to the light and the other is not: (-1, 0.5) and (-1, 0) count,
// while (0, 0), (0.5, 0) and (-1, -1) do not.
bool Silhouette(float d1, float d2) { return d1 * d2 <= 0.0f && (d1 < 0.0f || d2 < 0.0f); }

bool TableFits(u32 offset, u64 count, u32 size, u32 length) {
    // The offset is compared first so that the subtraction cannot wrap, and the 64-bit count keeps
    // the product from overflowing. Three 12-byte entries at offset 100 fit a length of 136
    // exactly.
    return offset % 4 == 0 && offset <= length && count * size <= length - offset;
}

// The scratch arrays, reused between casters.
V3* gs_pTransformedPositions = nullptr;
V3* gs_pTransformedNormals = nullptr;
float* gs_pDotProducts = nullptr;
u32 gs_uPositionsSize = 0, gs_uNormalsSize = 0;

// Arrays only grow, and their old contents are dropped, since makeShadow refills them for each
// caster. After a failed allocation the size is recorded as 0, so the next call tries again.
bool GrowCache(u32 positions, u32 normals) {
    if (positions > gs_uPositionsSize) {
        HeapFree(gs_pTransformedPositions);
        gs_pTransformedPositions = static_cast<V3*>(HeapAllocate(16 * positions, 16));
        gs_uPositionsSize = gs_pTransformedPositions ? positions : 0;
    }
    if (normals > gs_uNormalsSize) {
        HeapFree(gs_pTransformedNormals);
        HeapFree(gs_pDotProducts);
        gs_pTransformedNormals = static_cast<V3*>(HeapAllocate(16 * normals, 16));
        gs_pDotProducts = static_cast<float*>(HeapAllocate(4 * normals, 16));
        gs_uNormalsSize = gs_pTransformedNormals && gs_pDotProducts ? normals : 0;
    }
    return gs_uPositionsSize >= positions && gs_uNormalsSize >= normals;
}

void PutU16(unsigned char* p, u16 v) { std::memcpy(p, &v, 2); }

// The volume being written: the current batch and its count.
struct Writer {
    ModifiableGeometry* geometry = nullptr;
    u32 batch = 0, count = 0;
    bool full = false;
    V3 invScale{1, 1, 1}, translate{0, 0, 0};

    ShadowGps2Batch* Current() const { return static_cast<ShadowGps2Batch*>(geometry->batch_m[batch]); }
    // Room for n more vertices; false (and the volume full) when no batch is left.
    bool Reserve(u32 n) {
        if (full) return false;
        if (batch >= geometry->numBatches_m) return full = true, false;
        // Space is reserved for a whole quad or triangle, so none is split between batches. The
        // strict limit matches the count in batchesRequired; change both together.
        if (count + n >= kShadowBatchEntries || count + n > Current()->maxEntries_m) {
            if (batch + 1 >= geometry->numBatches_m) return full = true, false;
            ++batch;
            count = 0;
            // Clears the single placeholder entry that MarkUnused left in this batch.
            Current()->setNumEntries(0);
        }
        return true;
    }
    // A stored coordinate: clamped to the 16-bit range first, since a degenerate model (huge or
    // non-finite positions) must not reach an undefined float-to-int conversion.
    static u16 Quantise(float v) {
        // Only NaN differs from itself. It has to be caught before the clamp, where fmax would
        // turn it into the lower limit instead of 0.
        if (!(v == v)) v = 0.0f;
        v = std::fmin(std::fmax(v, -32768.0f), 32767.0f);
        // The bias moves the signed range to unsigned: -32768 is stored as 0, 0 as 32768 and 32767
        // as 65535.
        return static_cast<u16>(static_cast<int>(v) + 32768);
    }
    void Vertex(V3 p, V3 n, u16 flag) {
        ShadowGps2Batch* b = Current();
        float q[3] = {p.x * invScale.x + translate.x, p.y * invScale.y + translate.y, p.z * invScale.z + translate.z};
        float nn[3] = {n.x, n.y, n.z};
        for (int i = 0; i < 3; ++i) {
            PutU16(b->position(count) + 2 * i, Quantise(q[i]));
            PutU16(b->normal(count) + 2 * i, Quantise(nn[i] * 32767.0f));
        }
        // The flag takes the fourth 16-bit slot of the normal, after x, y and z.
        PutU16(b->normal(count) + 6, flag);
        b->setNumEntries(++count);
    }
};

// Leaves one vertex that does not kick, so the batch draws nothing.
void MarkUnused(ShadowGps2Batch* b) {
    b->setNumEntries(1);
    PutU16(b->normal(0) + 6, kShadowNoKick);
}

} // namespace

const char* shadowLastError() { return gs_szShadowError; }

const Vector3_32* shadowPositions(const ShadowModel* m) { return hw::ToHost<Vector3_32>(m->positionTable); }
const Vector3_32* shadowNormals(const ShadowModel* m) { return hw::ToHost<Vector3_32>(m->normalTable); }
const ShadowModel::Edge* shadowEdges(const ShadowModel* m) { return hw::ToHost<ShadowModel::Edge>(m->edgeTable); }
const ShadowModel::Poly* shadowPolys(const ShadowModel* m) { return hw::ToHost<ShadowModel::Poly>(m->polyTable); }
int getShadowModelEdgeCount(const ShadowModel* m) { return m->numEdgeTableEntries; }

// Does all its checks before it changes a word, so a refused model is left as it was. On success
// the table offsets have become addresses, so it must run once per loaded model.
bool resolvePointers(ShadowModel* m, unsigned int uLength) {
    if (uLength < sizeof(ShadowModel)) return Refuse("the shadow model is shorter than its header");
    if (m->version != 0 && m->version != 1) return Refuse("the shadow model's version is not 0 or 1");
    if (m->numPositionTableEntries < 0 || m->numNormalTableEntries < 0 || m->numEdgeTableEntries < 0 ||
        m->numPolyTableEntries < 0)
        return Refuse("a shadow model table has a negative count");
    if (m->version == 0 && (m->numPolyTableEntries != 0 || m->polyTable != 0))
        return Refuse("a version-0 shadow model has poly words");
    // Relocation rewrites the header's table words after these checks, so a table that overlaps
    // the header would change under the game's feet: tables start after it.
    const u32 header = sizeof(ShadowModel);
    if ((m->numPositionTableEntries && m->positionTable < header) ||
        (m->numNormalTableEntries && m->normalTable < header) || (m->numEdgeTableEntries && m->edgeTable < header) ||
        (m->numPolyTableEntries && m->polyTable < header))
        return Refuse("a shadow model table overlaps the model's header");
    if (!TableFits(m->positionTable, static_cast<u32>(m->numPositionTableEntries), 12, uLength) ||
        !TableFits(m->normalTable, static_cast<u32>(m->numNormalTableEntries), 12, uLength) ||
        m->edgeTable % 2 != 0 || m->edgeTable > uLength ||
        static_cast<u64>(m->numEdgeTableEntries) * 10 > uLength - m->edgeTable ||
        (m->numPolyTableEntries &&
         !TableFits(m->polyTable, static_cast<u32>(m->numPolyTableEntries), 8, uLength)))
        return Refuse("a shadow model table lies outside the model");
    const auto* base = reinterpret_cast<const unsigned char*>(m);
    u32 positions = static_cast<u32>(m->numPositionTableEntries), normals = static_cast<u32>(m->numNormalTableEntries);
    // Every index is checked here because makeShadow and batchesRequired use them directly.
    for (s32 i = 0; i < m->numEdgeTableEntries; ++i) {
        ShadowModel::Edge e;
        std::memcpy(&e, base + m->edgeTable + 10u * i, sizeof e);
        if (e.position1 >= positions || e.position2 >= positions || e.normal1 >= normals || e.normal2 >= normals)
            return Refuse("a shadow edge names a position or normal that does not exist");
    }
    for (s32 i = 0; i < m->numPolyTableEntries; ++i) {
        ShadowModel::Poly p;
        std::memcpy(&p, base + m->polyTable + 8u * i, sizeof p);
        if (p.positions[0] >= positions || p.positions[1] >= positions || p.positions[2] >= positions ||
            p.normal >= normals)
            return Refuse("a shadow poly names a position or normal that does not exist");
    }
    u32 self = hw::ToGuest(m);
    m->positionTable += self;
    m->normalTable += self;
    m->edgeTable += self;
    // A model without polys keeps 0 here rather than an address that names no table.
    m->polyTable = m->numPolyTableEntries ? m->polyTable + self : 0;
    return true;
}

bool resolvePointers(ShadowFile* f, unsigned int uLength) {
    if (uLength < kShadowFileHeader) return Refuse("the shadow file is shorter than its header");
    if (f->strLength < 0 || static_cast<u32>(f->strLength) > uLength - kShadowFileHeader)
        return Refuse("the shadow file's name runs past its end");
    u32 offset = f->model;
    // The order matters: uLength - offset is formed only once offset is known not to exceed
    // uLength.
    if (offset % 4 != 0 || offset < kShadowFileHeader || offset > uLength || uLength - offset < sizeof(ShadowModel))
        return Refuse("the shadow file's model lies outside it");
    auto* m = reinterpret_cast<ShadowModel*>(reinterpret_cast<unsigned char*>(f) + offset);
    // The model may use the rest of the file, counted from its own start. The file's own offset is
    // replaced only after the model has passed.
    if (!resolvePointers(m, uLength - offset)) return false;
    f->model = hw::ToGuest(m);
    return true;
}

int batchesRequired(const ShadowModel* model, const ShadowInstanceData* instance, MAv4 light) {
    World w = MakeWorld(instance);
    // Brings the light into model space once instead of transforming every normal. Apart from
    // rounding, the signs agree with those that makeShadow finds in world space.
    V3 l = Normalise(w.InverseDirection(FromV4(light)));
    int batches = 0;
    u32 count = 0;
    // Mirrors Writer::Reserve. If the limit were 10, two quads would use 8 entries and a third,
    // making 12, would open a new batch with 4.
    auto add = [&](u32 n) {
        if (count + n < kShadowBatchEntries) count += n;
        else ++batches, count = n;
    };
    const ShadowModel::Edge* edges = shadowEdges(model);
    for (s32 i = 0; i < model->numEdgeTableEntries; ++i) {
        ShadowModel::Edge e;
        std::memcpy(&e, edges + i, sizeof e);
        if (Silhouette(Dot(l, Normal(model, e.normal1)), Dot(l, Normal(model, e.normal2)))) add(4);
    }
    // Counts every poly, including those makeShadow skips for lying edge-on to the light, so the
    // result errs on the large side.
    for (s32 i = 0; i < model->numPolyTableEntries; ++i) add(3);
    // The batch still being filled counts too, so a model with no silhouette needs 1.
    return batches + 1;
}

ModifiableModel* createShadowVolumeModel(unsigned int numBatches) {
    static const MAv4 s_unitScale(1.0f, 1.0f, 1.0f, 0.0f);
    ModelBufferDescription buffer{shadowMaterial(), {numBatches * kShadowBatchEntries, SHADOWGPS2_FORMAT}};
    ModelDescription d{&s_unitScale, 1, &buffer};
    RendererModel* model = newModel(&d);
    if (!model) return nullptr;
    // The material's substance has no texture: the volumes sit in the shadow partition's clump.
    if (GeometryBuffer* g = model->buffer[0].geometry.get()) g->textureClump = shadowTextureClump();
    ModifiableModel* volume = newModifiableModel(model);
    // Until the wrapper exists nobody else owns the model, so it is deleted here; afterwards
    // deleteShadowVolumeModel frees both.
    if (!volume) deleteModel(model);
    return volume;
}

void deleteShadowVolumeModel(ModifiableModel* volume) {
    if (!volume) return;
    // Fetched before the wrapper is deleted, because the pointer lives inside it.
    RendererModel* model = volume->model_m;
    delete volume;
    deleteModel(model);
}

// Returns the number of batches used, or 0 when there is no volume. scale and translate are given
// neutral values first, so they are valid on the early returns too; they map the stored
// coordinates back to the world.
int makeShadow(ModifiableModel* volume, const ShadowModel* model, const ShadowInstanceData* instance, MAv4 light,
               MAv4* scale, MAv4* translate) {
    ++renderer_m().numDynamicShadows;
    *scale = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    *translate = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
    if (!volume || volume->numBuffers_m == 0) return 0;
    ModifiableGeometry* geometry = volume->buffer_m[0]->geometry_m;
    // Done before any early return, so that nothing from an earlier caster remains visible in
    // batches this one does not fill.
    for (u32 b = 0; b < geometry->numBatches_m; ++b) MarkUnused(static_cast<ShadowGps2Batch*>(geometry->batch_m[b]));
    V3 L = FromV4(light);
    u32 positions = static_cast<u32>(model->numPositionTableEntries), normals = static_cast<u32>(model->numNormalTableEntries);
    // A light that does not point down never meets the ground plane: no volume.
    if (!(L.y < 0.0f) || geometry->numBatches_m == 0 || !GrowCache(positions, normals)) return 0;

    World w = MakeWorld(instance);
    for (u32 i = 0; i < positions; ++i) gs_pTransformedPositions[i] = w.Point(Position(model, i));
    for (u32 i = 0; i < normals; ++i) {
        gs_pTransformedNormals[i] = Normalise(w.Normal(Normal(model, i)));
        gs_pDotProducts[i] = Dot(gs_pTransformedNormals[i], L);
    }

    const float kBig = 1e30f;
    V3 lo{kBig, kBig, kBig}, hi{-kBig, -kBig, -kBig}, ground{kBig, kBig, kBig};
    // 400 is also the cap in extrude, so a box around each point and its copy moved by E holds
    // every vertex of the volume.
    V3 E = L * 400.0f;
    auto extend = [](V3& a, V3& b, V3 p) {
        a = {std::fmin(a.x, p.x), std::fmin(a.y, p.y), std::fmin(a.z, p.z)};
        b = {std::fmax(b.x, p.x), std::fmax(b.y, p.y), std::fmax(b.z, p.z)};
    };
    // Only the minimum of the untouched points is wanted for the ground plane; their maximum goes
    // here and is ignored.
    V3 unused = hi;
    for (u32 i = 0; i < positions; ++i) {
        V3 p = gs_pTransformedPositions[i];
        extend(lo, hi, p);
        extend(lo, hi, p + E);
        extend(ground, unused, p);
    }
    if (positions == 0) lo = hi = ground = {0, 0, 0};
    float groundY = ground.y - shadowDepthHack_g;

    // A flat box (zero extent on an axis) must not divide by zero.
    auto extent = [](float a, float b) { return std::fmax(b - a, 1e-6f); };
    V3 ext{extent(lo.x, hi.x), extent(lo.y, hi.y), extent(lo.z, hi.z)};
    V3 s = ext * (1.0f / 64000.0f);
    // Maps the box to -32000..32000, inside the 16-bit range. For x from -10 to 30 the extent is
    // 40, the inverse scale 1600 and T -16000, so 30 becomes 32000 and -10 becomes -32000.
    V3 T{-32000.0f * (hi.x + lo.x) / ext.x, -32000.0f * (hi.y + lo.y) / ext.y, -32000.0f * (hi.z + lo.z) / ext.z};
    *scale = MAv4(s.x, s.y, s.z, 0.0f);
    *translate = MAv4(T.x, T.y, T.z, 0.0f);

    auto extrude = [&](V3 p) {
        // Distance along the light to the ground plane: from y = 10 to y = -7 with L.y = -0.5 it
        // is 34. The cap stops nearly level light from stretching the volume without end.
        float t = std::fmin((groundY - p.y) / L.y, 400.0f);
        return p + L * t;
    };

    Writer out;
    out.geometry = geometry;
    out.invScale = {1.0f / s.x, 1.0f / s.y, 1.0f / s.z};
    out.translate = T;
    // Batch 0 is opened here by hand; Reserve clears only the batches after it.
    static_cast<ShadowGps2Batch*>(geometry->batch_m[0])->setNumEntries(0);

    const ShadowModel::Edge* edges = shadowEdges(model);
    for (s32 i = 0; i < model->numEdgeTableEntries && !out.full; ++i) {
        ShadowModel::Edge e;
        std::memcpy(&e, edges + i, sizeof e);
        if (!Silhouette(gs_pDotProducts[e.normal1], gs_pDotProducts[e.normal2])) continue;
        if (!out.Reserve(4)) break;
        V3 p1 = gs_pTransformedPositions[e.position1], p2 = gs_pTransformedPositions[e.position2];
        V3 side = Normalise(Cross(p1 - p2, L));
        // The side should point the same way as its two faces' normals together; bit 0 of the
        // edge's flags reverses that choice.
        if ((Dot(side, gs_pTransformedNormals[e.normal1] + gs_pTransformedNormals[e.normal2]) < 0.0f) != ((e.flags & 1) != 0))
            side = side * -1.0f;
        // The four vertices form a strip: the first two only load, and the last two each complete
        // a triangle.
        out.Vertex(p1, side, kShadowNoKick);
        out.Vertex(extrude(p1), side, kShadowNoKick);
        out.Vertex(p2, side, 0);
        out.Vertex(extrude(p2), side, 0);
    }
    const ShadowModel::Poly* polys = shadowPolys(model);
    for (s32 i = 0; i < model->numPolyTableEntries && !out.full; ++i) {
        ShadowModel::Poly p;
        std::memcpy(&p, polys + i, sizeof p);
        float d = gs_pDotProducts[p.normal];
        // A face edge-on to the light needs no cap.
        if (d == 0.0f) continue;
        if (!out.Reserve(3)) break;
        V3 n = gs_pTransformedNormals[p.normal];
        for (int k = 0; k < 3; ++k) {
            V3 v = gs_pTransformedPositions[p.positions[k]];
            // A negative dot product means the face looks towards the light, so it closes the
            // volume in place; the others are pushed down to close the far end. Only the third
            // vertex kicks.
            out.Vertex(d < 0.0f ? v : extrude(v), n, k < 2 ? kShadowNoKick : 0);
        }
    }
    return static_cast<int>(out.batch + 1);
}

// Returns the centre in x, y, z and the radius in w, taken from the box around the points and
// their copies moved 7 along the light. The radius is half the diagonal: a 6 by 8 by 0 box gives
// 5.
MAv4 getShadowBoundingSphere(const ShadowModel* model, const ShadowInstanceData* instance, MAv4 light) {
    World w = MakeWorld(instance);
    V3 L = FromV4(light);
    V3 lo{1000000.0f, 1000000.0f, 1000000.0f}, hi{-1000000.0f, -1000000.0f, -1000000.0f};
    auto extend = [&](V3 p) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    };
    for (s32 i = 0; i < model->numPositionTableEntries; ++i) {
        V3 p = w.Point(Position(model, static_cast<u32>(i)));
        extend(p);
        extend(p + L * 7.0f);
    }
    V3 c = (lo + hi) * 0.5f, d = hi - lo;
    return MAv4(c.x, c.y, c.z, 0.5f * std::sqrt(Dot(d, d)));
}

void freeShadowCache() {
    HeapFree(gs_pTransformedPositions);
    HeapFree(gs_pTransformedNormals);
    HeapFree(gs_pDotProducts);
    gs_pTransformedPositions = gs_pTransformedNormals = nullptr;
    gs_pDotProducts = nullptr;
    // With the sizes at 0 the next caster allocates afresh instead of using freed memory.
    gs_uPositionsSize = gs_uNormalsSize = 0;
}

namespace {
u32 gs_uShadowAmbientAlpha = 40; // a after initialisation
} // namespace

void setShadowAmbient(MAv4 ambient) {
    float m = std::fmax(ambient.m_Vector[0], std::fmax(ambient.m_Vector[1], ambient.m_Vector[2]));
    // The brightest channel is scaled so that 1.0 is 128, cut to an even number and kept to 8
    // bits: 0.37 gives 47, then 46, while 2.0 wraps to 0.
    gs_uShadowAmbientAlpha = static_cast<u32>(static_cast<int>(m * 128.0f) & ~1) & 0xFF;
    updateShadowAmbientPacket();
}

u32 shadowAmbientAlpha() { return gs_uShadowAmbientAlpha; }

// TEXA: TA0 bits 0-7, AEM bit 15.
u64 shadowAmbientTexa() { return gs_uShadowAmbientAlpha | 1ull << 15; }

// TEST: ATE, ATST GREATER (6), AREF a / 2, AFAIL RGB_ONLY (3), ZTE, ZTST ALWAYS (1).
u64 shadowAmbientTest() {
    // With an alpha of 46 the reference is 23, so a pixel with alpha 24 passes and one with 23
    // fails. A failing pixel still writes its colour but leaves alpha and depth alone.
    return 1ull | 6ull << 1 | static_cast<u64>(gs_uShadowAmbientAlpha / 2) << 4 | 3ull << 12 | 1ull << 16 | 1ull << 17;
}

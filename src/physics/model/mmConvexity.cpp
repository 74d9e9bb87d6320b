/*
 * Turns a run of box and cylinder primitives into one triangle mesh in model space, and finds the
 * vertex lying furthest along a given direction. Building walks the primitives twice: the first
 * pass counts vertices and triangles so each array is allocated once, the second appends them
 * without bounds checks, so both passes must agree on the size of every shape. Edges, face planes
 * and the bounding radius are derived afterwards from the finished vertices and faces. The record
 * owns its arrays until they are released.
 */
#include "physics/model/mmConvexity.h"

#include "physics/model/mmBuilder.h"

#include <cstring>

namespace {

// Corners of a box: bit 0 picks +x, bit 1 +y, bit 2 +z. Each face as a loop of four corners.
const int kBoxQuads[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};

MAv3 ToModel(const PHprimitive& p, const MAv3& local)
{
    const MAm4& t = p.transform;
    return MAv3(t[0]) * local[0] + MAv3(t[1]) * local[1] + MAv3(t[2]) * local[2] + MAv3(t[3]);
}

// The two counters are the only write position, so one writer has to serve all primitives of a
// build; a fresh one would start again at index 0 and overwrite earlier shapes.
struct Writer {
    PHconvexity* record;
    int vertices = 0;
    int faces = 0;

    PHvertex* Vertex(const MAv3& position)
    {
        PHvertex* v = &record->vertices[vertices++];
        std::memset(static_cast<void*>(v), 0, sizeof *v);
        v->position = position;
        return v;
    }
    // Winds the triangle so that (B - A) x (C - B) points away from the solid's centre.
    void Face(PHvertex* a, PHvertex* b, PHvertex* c, const MAv3& centre)
    {
        // Callers may list corners in either order, because the sign of this normal against the
        // direction from the centre to a decides whether b and c are swapped. The test relies on
        // the solid being convex with its centre inside.
        const MAv3 n = (b->position - a->position).cross(c->position - b->position);
        PHface* f = &record->faces[faces++];
        std::memset(static_cast<void*>(f), 0, sizeof *f);
        f->a = a;
        if (n.dot(a->position - centre) >= 0.0f) {
            f->b = b;
            f->c = c;
        } else {
            f->b = c;
            f->c = b;
        }
    }
    void Quad(PHvertex* a, PHvertex* b, PHvertex* c, PHvertex* d, const MAv3& centre)
    {
        // Both triangles use the diagonal a-c, which therefore becomes one edge shared by the two.
        Face(a, b, c, centre);
        Face(a, c, d, centre);
    }
};

void WriteBox(Writer& w, const PHprimitive& p)
{
    const MAv3& h = p.dimensions;
    PHvertex* corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = w.Vertex(ToModel(p, MAv3((i & 1) ? h[0] : -h[0], (i & 2) ? h[1] : -h[1], (i & 4) ? h[2] : -h[2])));
    const MAv3 centre(p.transform[3]);
    for (const auto& q : kBoxQuads)
        w.Quad(corner[q[0]], corner[q[1]], corner[q[2]], corner[q[3]], centre);
}

void WriteCylinder(Writer& w, const PHprimitive& p)
{
    const float r = p.dimensions[0], h = p.dimensions[1];
    PHvertex* top[MM_CYLINDER_SEGMENTS];
    PHvertex* bottom[MM_CYLINDER_SEGMENTS];
    // With 24 segments the step is 15 degrees. The ring vertices lie on the true circle, so the
    // flat sides cut inside it: halfway along a segment the distance from the axis is r times cos
    // 7.5 degrees, about 0.991 r.
    for (int k = 0; k < MM_CYLINDER_SEGMENTS; ++k) {
        float s, c;
        mmSinCos(static_cast<float>(k) * (6.28318531f / static_cast<float>(MM_CYLINDER_SEGMENTS)), &s, &c);
        top[k] = w.Vertex(ToModel(p, MAv3(r * c, h, r * s)));
        bottom[k] = w.Vertex(ToModel(p, MAv3(r * c, -h, r * s)));
    }
    PHvertex* topCentre = w.Vertex(ToModel(p, MAv3(0.0f, h, 0.0f)));
    PHvertex* bottomCentre = w.Vertex(ToModel(p, MAv3(0.0f, -h, 0.0f)));
    const MAv3 centre(p.transform[3]);
    for (int k = 0; k < MM_CYLINDER_SEGMENTS; ++k) {
        // The last segment wraps back to vertex 0 instead of adding a duplicate, since edges are
        // matched by vertex address and a copy would leave the seam open.
        const int n = (k + 1) % MM_CYLINDER_SEGMENTS;
        w.Quad(top[k], top[n], bottom[n], bottom[k], centre);
        w.Face(topCentre, top[k], top[n], centre);
        w.Face(bottomCentre, bottom[n], bottom[k], centre);
    }
}

} // namespace

// Looks for the edge in either direction by linear search, so the neighbour that walks it the
// other way finds it and becomes its second face. A new edge is appended without comparing against
// edgeCapacity; the caller must have made room.
PHedge* ConvexityAddEdge(PHconvexity* record, PHface* face, PHvertex* a, PHvertex* b)
{
    for (int i = 0; i < record->edgeCount; ++i) {
        PHedge* e = &record->edges[i];
        if ((e->vertices[0] == a && e->vertices[1] == b) || (e->vertices[0] == b && e->vertices[1] == a)) {
            e->faces[1] = face;
            return e;
        }
    }
    PHedge* e = &record->edges[record->edgeCount++];
    e->vertices[0] = a;
    e->vertices[1] = b;
    e->faces[0] = face;
    e->faces[1] = nullptr;
    const MAv3 d = b->position - a->position;
    e->length = d.length();
    e->direction = e->length > 0.0f ? d / e->length : MAv3(0.0f, 0.0f, 0.0f);
    return e;
}

// Needs vertices, faces and room for edges in place. The edge count restarts at zero, so the
// derived data can be rebuilt after positions change.
void mmInitializeConvexity(PHconvexity* record)
{
    record->edgeCount = 0;
    for (int i = 0; i < record->faceCount; ++i) {
        PHface* f = &record->faces[i];
        f->edges[0] = ConvexityAddEdge(record, f, f->a, f->b);
        f->edges[1] = ConvexityAddEdge(record, f, f->b, f->c);
        f->edges[2] = ConvexityAddEdge(record, f, f->c, f->a);
        f->normal = (f->b->position - f->a->position).cross(f->c->position - f->b->position).getNormal();
        f->offset = -f->normal.dot(f->a->position);
    }
    float radius = 0.0f;
    for (int i = 0; i < record->vertexCount; ++i) {
        const float d = record->vertices[i].position.length();
        if (d > radius)
            radius = d;
    }
    record->boundingRadius = radius;
}

void convexityGJKsupportPointGet(MAv3** out, PHconvexity* record, MAv3* direction)
{
    if (record->vertexCount <= 0) {
        *out = nullptr;
        return;
    }
    // The direction need not be unit length, as only the order of the dot products matters. On a
    // tie the lowest index stays, and the answer points into the record's own vertex array.
    int best = 0;
    float bestDot = record->vertices[0].position.dot(*direction);
    for (int i = 1; i < record->vertexCount; ++i) {
        const float d = record->vertices[i].position.dot(*direction);
        if (d > bestDot) {
            bestDot = d;
            best = i;
        }
    }
    *out = &record->vertices[best].position;
}

int mmBuildConvexity(PHconvexity* record, PHprimitive* primitives, int first, int count,
                     void* (*allocate)(unsigned), void (*release)(void*))
{
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    int vertices = 0, faces = 0;
    // Here count is an end index, not a length: first 1 and count 3 take primitives 1 and 2.
    // Spheres add nothing, and a run without boxes or cylinders succeeds with an empty record.
    for (int i = first; i < count; ++i) {
        if (mmPrimitiveType(&primitives[i]) == MM_BOX) {
            vertices += 8;
            faces += 12;
        } else if (mmPrimitiveType(&primitives[i]) == MM_CYLINDER) {
            vertices += 2 * MM_CYLINDER_SEGMENTS + 2;
            faces += 4 * MM_CYLINDER_SEGMENTS;
        }
    }
    // In a closed triangle mesh each edge belongs to two triangles, hence three halves of the
    // faces: a box has 12 triangles and 18 edges, a cylinder 96 and 144.
    const int edges = faces * 3 / 2;
    if (vertices == 0)
        return 1;
    record->vertices = static_cast<PHvertex*>(allocate(static_cast<unsigned>(vertices) * sizeof(PHvertex)));
    record->faces = static_cast<PHface*>(allocate(static_cast<unsigned>(faces) * sizeof(PHface)));
    record->edges = static_cast<PHedge*>(allocate(static_cast<unsigned>(edges) * sizeof(PHedge)));
    // The record was cleared on entry, so an array that failed is null here and the release skips
    // it.
    if (record->vertices == nullptr || record->faces == nullptr || record->edges == nullptr) {
        mmReleaseConvexity(record, release);
        return 0;
    }
    record->vertexCount = vertices;
    record->faceCount = faces;
    record->edgeCapacity = edges;
    Writer w{record};
    for (int i = first; i < count; ++i) {
        if (mmPrimitiveType(&primitives[i]) == MM_BOX)
            WriteBox(w, primitives[i]);
        else if (mmPrimitiveType(&primitives[i]) == MM_CYLINDER)
            WriteCylinder(w, primitives[i]);
    }
    mmInitializeConvexity(record);
    return 1;
}

void mmReleaseConvexity(PHconvexity* record, void (*release)(void*))
{
    if (record->vertices != nullptr)
        release(record->vertices);
    if (record->faces != nullptr)
        release(record->faces);
    if (record->edges != nullptr)
        release(record->edges);
    // Clearing the pointers and counts makes a second release do nothing and a later support query
    // answer null.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
}

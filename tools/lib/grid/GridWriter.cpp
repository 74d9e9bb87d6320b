/*
 * Turns ground triangles into one binary grid section, and offers a slow search over the triangles
 * to check its answers against. Write runs a Builder: its constructor makes a face per triangle,
 * then Build clips the triangles to each top cell, and Cell ends with one face, halves the region
 * through Child, or hands it to Tree for dividing lines. These steps append to shared cell, leaf,
 * branch and face tables and refer to entries by index, so entries must never be reordered. Build
 * fixes the table offsets only once the tables are complete.
 */
#include "grid/GridWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kvgrid {
namespace {

using P = std::array<double, 2>;
using Poly = std::vector<P>;

// In cell units, the shortest edge and smallest area that still count; less is taken as rounding
// left by clipping.
constexpr double kEps = 1e-9;
// The top two bits of a cell's first word give its kind and the rest carry an index.
constexpr uint32_t kLeafTree = 0x40000000u, kSplitX = 0x80000000u, kSplitZ = 0xC0000000u;

// Keeps the part of poly where a x + b z + c >= 0 (front) or <= 0 (back).
Poly Clip(const Poly& poly, double a, double b, double c, bool front)
{
    // Points on the line count as inside for both sides, so a polygon that only touches it can
    // come back as a flat sliver. Within, Side and Tree therefore test the point count and area of
    // what they get.
    Poly out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const P& p = poly[i];
        const P& q = poly[(i + 1) % n];
        double dp = a * p[0] + b * p[1] + c, dq = a * q[0] + b * q[1] + c;
        if (!front)
            dp = -dp, dq = -dq;
        if (dp >= 0)
            out.push_back(p);
        if ((dp >= 0) != (dq >= 0)) {
            // The signs differ here, so dp - dq cannot be zero. With dp = 1 and dq = -3, t is
            // 0.25: the cut lies a quarter of the way from p to q.
            const double t = dp / (dp - dq);
            out.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
        }
    }
    return out;
}

double Area(const Poly& poly)
{
    // Shoelace sum; the absolute value makes the winding irrelevant, and fewer than three points
    // give 0.
    double s = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P& p = poly[i];
        const P& q = poly[(i + 1) % poly.size()];
        s += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(s) * 0.5;
}

// ClipToRect and Cell rely on this corner order: corner 0 has the lowest x and z, corner 2 the
// highest.
Poly Rect(double x0, double z0, double x1, double z1) { return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}; }

Poly ClipToRect(const Poly& poly, const Poly& rect)
{
    Poly out = poly;
    // The rectangle's four sides as half-planes.
    const double x0 = rect[0][0], z0 = rect[0][1], x1 = rect[2][0], z1 = rect[2][1];
    out = Clip(out, 1, 0, -x0, true);
    out = Clip(out, -1, 0, x1, true);
    out = Clip(out, 0, 1, -z0, true);
    out = Clip(out, 0, -1, z1, true);
    return out;
}

struct Line {
    int a, b, c;
};

// The line through p and q as signed bytes, exact when a multiple of it is integral.
std::optional<Line> Quantise(const P& p, const P& q)
{
    // (a, b) is the edge direction turned by a right angle and scaled so that its larger part is
    // 1; c then puts the line through p. The edge (0.5, 0) to (0.5, 1) gives 1, 0, -0.5, and k = 2
    // makes that 2, 0, -1.
    double a = q[1] - p[1], b = -(q[0] - p[0]);
    const double m = std::max(std::fabs(a), std::fabs(b));
    if (m < kEps)
        return std::nullopt;
    a /= m, b /= m;
    const double c = -(a * p[0] + b * p[1]);
    auto integral = [](double v) { return std::fabs(v - std::round(v)) < 1e-7; };
    // The larger of a and b becomes k itself, so k may not pass 127 if the result is to fit a
    // signed byte.
    for (int k = 1; k <= 127; ++k)
        if (integral(k * a) && integral(k * b) && integral(k * c) && std::fabs(k * c) <= 127.0)
            return Line{static_cast<int>(std::lround(k * a)), static_cast<int>(std::lround(k * b)),
                        static_cast<int>(std::lround(k * c))};
    // With no exact multiple, the largest scale at which c still fits is used and rounded. When
    // |c| is above 127, k is 0, a and b vanish and no line is returned.
    const double k = std::floor(127.0 / std::max(1.0, std::fabs(c)));
    Line l{static_cast<int>(std::lround(k * a)), static_cast<int>(std::lround(k * b)), static_cast<int>(std::lround(k * c))};
    if (l.a == 0 && l.b == 0)
        return std::nullopt;
    return l;
}

struct Face {
    float eq[4];
    int matRef;
};

// tri doubles as the face index, because the constructor adds the faces in triangle order before
// any other face.
struct Cand {
    size_t tri;
    Poly poly; // the triangle's part inside the current region
};

// Good for one Build call, since that call appends to the tables. The triangle list is held by
// reference and must outlive the object; the layout is copied.
class Builder {
public:
    Builder(const std::vector<Triangle>& tris, const Layout& layout) : m_tris(tris), m_layout(layout)
    {
        for (const Triangle& t : tris)
            m_faces.push_back(FaceOf(t));
        m_leaves.push_back(0); // the word at leaf index -1
    }

    std::vector<uint8_t> Build();

private:
    static Face FaceOf(const Triangle& t)
    {
        // A given plane is taken as it stands, neither normalised nor turned upward.
        if (t.plane)
            return {{(*t.plane)[0], (*t.plane)[1], (*t.plane)[2], (*t.plane)[3]}, t.material};
        const auto& v = t.v;
        double e1[3], e2[3], n[3];
        for (int i = 0; i < 3; ++i)
            e1[i] = v[1][i] - v[0][i], e2[i] = v[2][i] - v[0][i];
        // The cross product of two edges, turned below so that y is not negative whatever the
        // winding. A triangle without area keeps a zero normal, and the length test avoids
        // dividing by zero.
        n[0] = e1[1] * e2[2] - e1[2] * e2[1];
        n[1] = e1[2] * e2[0] - e1[0] * e2[2];
        n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        if (n[1] < 0)
            n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (len > 0)
            n[0] /= len, n[1] /= len, n[2] /= len;
        const double d = -(n[0] * v[0][0] + n[1] * v[0][1] + n[2] * v[0][2]);
        return {{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]), static_cast<float>(d)},
                t.material};
    }

    Poly Local(size_t tri, int column, int row) const
    {
        // Drops the height and maps x to columns and z to rows. With origin -40 and cell size 10,
        // x = -15 is 2.5, which is 0.5 in column 2. Corners may lie outside 0 to 1.
        Poly p;
        for (const auto& v : m_tris[tri].v)
            p.push_back({(v[0] - m_layout.originX) / m_layout.cellSize - column, (v[2] - m_layout.originZ) / m_layout.cellSize - row});
        return p;
    }

    uint32_t NoGround()
    {
        // Made on first use and shared by all gaps. The triangle faces are already in place by
        // then, so their indices do not move.
        if (!m_noGround) {
            m_noGround = static_cast<uint32_t>(m_faces.size());
            m_faces.push_back({{0, 1, 0, 0}, -1});
        }
        return *m_noGround;
    }

    uint32_t Leaf(uint32_t face)
    {
        // The index leaves out the extra word at the front: the first call makes the list two long
        // and returns 0. Build points the leaf table one word in to match.
        m_leaves.push_back(face);
        return static_cast<uint32_t>(m_leaves.size() - 2);
    }

    static std::vector<Cand> Within(const std::vector<Cand>& cands, const Poly& region)
    {
        std::vector<Cand> out;
        for (const Cand& c : cands) {
            Poly p = ClipToRect(c.poly, region);
            // Drops triangles that only touch the region, and upright ones, whose outline seen
            // from above has no area.
            if (p.size() >= 3 && Area(p) > kEps)
                out.push_back({c.tri, std::move(p)});
        }
        return out;
    }

    static std::vector<Cand> Side(const std::vector<Cand>& cands, const Line& l, bool front)
    {
        std::vector<Cand> out;
        for (const Cand& c : cands) {
            Poly p = Clip(c.poly, l.a, l.b, l.c, front);
            if (p.size() >= 3 && Area(p) > kEps)
                out.push_back({c.tri, std::move(p)});
        }
        return out;
    }

    // The faces a region needs: its triangles, and one more when part of it has no ground.
    static size_t Needed(const Poly& region, const std::vector<Cand>& cands)
    {
        // Areas are simply added, which presumes triangles that do not overlap seen from above. A
        // unit cell holding one triangle of area 0.5 needs 2 faces: the triangle and the no-ground
        // face.
        double covered = 0;
        for (const Cand& c : cands)
            covered += Area(c.poly);
        return cands.size() + (Area(region) - covered > 1e-7 ? 1 : 0);
    }

    uint32_t Largest(const std::vector<Cand>& cands)
    {
        if (cands.empty())
            return NoGround();
        // Where a region cannot be divided further, its biggest triangle stands for all of it; on
        // a tie the earlier one stays.
        const Cand* best = &cands[0];
        for (const Cand& c : cands)
            if (Area(c.poly) > Area(best->poly))
                best = &c;
        return static_cast<uint32_t>(best->tri);
    }

    // One node of a cell's branch tree; returns the child value (> 0 branch, <= 0 leaf).
    int Tree(const Poly& region, const std::vector<Cand>& cands, size_t root, uint32_t firstLeaf, int depth, int column, int row)
    {
        // Leaf children count from the cell's own first leaf and are negated: 0, -1, -2 and so on.
        auto leaf = [&](uint32_t face) { return -static_cast<int>(Leaf(face) - firstLeaf); };
        // Keeps child values within a signed byte. Each branch has two children, so 127 branches
        // have at most 128 leaves, and the values run from -127 to 126.
        const bool full = m_branches.size() - root >= 127 || m_leaves.size() - 1 - firstLeaf >= 126;
        const size_t needed = Needed(region, cands);
        if (needed <= 1 || depth >= 24 || full)
            return leaf(Largest(cands));
        std::optional<Line> best;
        // Starting from twice the need admits only lines that leave fewer faces on both sides, so
        // each level of the recursion makes progress.
        size_t bestScore = needed * 2;
        for (const Cand& c : cands) {
            // Uses the whole triangle, because edges of the clipped part may be region borders or
            // earlier dividers that separate nothing new.
            const Poly t = Local(c.tri, column, row);
            for (int e = 0; e < 3; ++e) {
                const std::optional<Line> l = Quantise(t[e], t[(e + 1) % 3]);
                if (!l)
                    continue;
                const Poly front = Clip(region, l->a, l->b, l->c, true), back = Clip(region, l->a, l->b, l->c, false);
                if (front.size() < 3 || back.size() < 3 || Area(front) < kEps || Area(back) < kEps)
                    continue;
                const size_t nf = Needed(front, Side(cands, *l, true)), nb = Needed(back, Side(cands, *l, false));
                if (nf >= needed && nb >= needed)
                    continue;
                // The worse side counts first, and a cut through a triangle breaks ties. From a
                // need of 3, sides of 2 and 1 score 4, while 2 and 2 score 5.
                const size_t score = std::max(nf, nb) * 2 + (nf + nb > needed ? 1 : 0);
                if (score < bestScore)
                    bestScore = score, best = l;
            }
        }
        if (!best)
            return leaf(Largest(cands));
        // The slot is reserved before the children are built, so the top branch sits at root and
        // child branches get values above 0. It is filled by index afterwards, as the recursion
        // may move the vector.
        const size_t index = m_branches.size();
        m_branches.push_back({});
        const int front = Tree(Clip(region, best->a, best->b, best->c, true), Side(cands, *best, true), root, firstLeaf,
                               depth + 1, column, row);
        const int back = Tree(Clip(region, best->a, best->b, best->c, false), Side(cands, *best, false), root, firstLeaf,
                              depth + 1, column, row);
        m_branches[index] = {static_cast<int8_t>(best->a), static_cast<int8_t>(best->b), static_cast<int8_t>(best->c),
                             static_cast<int8_t>(front), static_cast<int8_t>(back)};
        return static_cast<int>(index - root);
    }

    // The two words of a cell covering region (top-cell unit coordinates).
    std::pair<uint32_t, uint32_t> Cell(const Poly& region, const std::vector<Cand>& cands, int depth, int column, int row)
    {
        // An empty cell is written as a split whose two children are both 0, meaning none.
        if (cands.empty())
            return {kSplitX, 0};
        const size_t needed = Needed(region, cands);
        if (needed == 1)
            return {0, Leaf(static_cast<uint32_t>(cands[0].tri))};
        // Halving pays only above two faces; one dividing tree handles the rest. Even depths halve
        // x and odd ones z, so the unit cell first becomes x 0 to 0.5 and 0.5 to 1.
        if (depth < m_layout.maxDepth && needed > 2) {
            const bool acrossX = depth % 2 == 0;
            const double x0 = region[0][0], z0 = region[0][1], x1 = region[2][0], z1 = region[2][1];
            const Poly lower = acrossX ? Rect(x0, z0, (x0 + x1) / 2, z1) : Rect(x0, z0, x1, (z0 + z1) / 2);
            const Poly upper = acrossX ? Rect((x0 + x1) / 2, z0, x1, z1) : Rect(x0, (z0 + z1) / 2, x1, z1);
            const uint32_t lo = Child(lower, Within(cands, lower), depth + 1, column, row);
            const uint32_t hi = Child(upper, Within(cands, upper), depth + 1, column, row);
            const uint32_t kind = acrossX ? kSplitX : kSplitZ;
            return {kind | lo, hi};
        }
        // root and firstLeaf are the indices the next branch and leaf will get. Tree counts from
        // both, so a cell's entries must stay contiguous in the two tables.
        const size_t root = m_branches.size();
        const uint32_t firstLeaf = static_cast<uint32_t>(m_leaves.size() - 1);
        const int top = Tree(region, cands, root, firstLeaf, 0, column, row);
        if (m_branches.size() == root) // no divider helped: one face for the cell
            return {0, firstLeaf + static_cast<uint32_t>(-top)};
        return {kLeafTree | static_cast<uint32_t>(root), firstLeaf};
    }

    uint32_t Child(const Poly& region, const std::vector<Cand>& cands, int depth, int column, int row)
    {
        // 0 can stand for no child because Build has already given index 0 to a top cell.
        if (cands.empty())
            return 0;
        // Nested calls append to m_cells and may move it, so the slot is reserved first, the words
        // are computed into a local, and only then is the slot looked up again.
        const size_t index = m_cells.size();
        m_cells.push_back({});
        const auto words = Cell(region, cands, depth, column, row);
        m_cells[index] = words;
        return static_cast<uint32_t>(index);
    }

    const std::vector<Triangle>& m_tris;
    Layout m_layout;
    std::vector<Face> m_faces;
    std::optional<uint32_t> m_noGround;
    std::vector<uint32_t> m_leaves;
    std::vector<std::array<int8_t, 5>> m_branches;
    std::vector<std::pair<uint32_t, uint32_t>> m_cells;
};

// Copies the host's byte order without a bounds check, so the buffer must already have its full
// size.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }
void PutF(std::vector<uint8_t>& out, size_t at, float v) { std::memcpy(out.data() + at, &v, 4); }

std::vector<uint8_t> Builder::Build()
{
    const int columns = m_layout.columns, rows = m_layout.rows;
    // Written as a negation so that a NaN cell size is refused too.
    if (columns < 1 || rows < 1 || !(m_layout.cellSize > 0))
        throw std::runtime_error("grid: a grid needs at least one cell of positive size");
    // Top cells take the first slots, column by column; halved cells are appended behind them.
    m_cells.resize(static_cast<size_t>(columns) * rows);
    const Poly unit = Rect(0, 0, 1, 1);
    std::vector<std::array<double, 4>> boxes; // each triangle's extent in cell units: x0, z0, x1, z1
    for (size_t t = 0; t < m_tris.size(); ++t) {
        const Poly p = Local(t, 0, 0);
        std::array<double, 4> b{p[0][0], p[0][1], p[0][0], p[0][1]};
        for (const P& q : p)
            b = {std::min(b[0], q[0]), std::min(b[1], q[1]), std::max(b[2], q[0]), std::max(b[3], q[1])};
        boxes.push_back(b);
    }
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            std::vector<Cand> all;
            for (size_t t = 0; t < m_tris.size(); ++t) {
                // Far triangles are skipped before any clipping.
                const auto& box = boxes[t];
                // Strict comparisons leave out triangles that merely touch the cell's border.
                if (box[2] > c && box[0] < c + 1 && box[3] > r && box[1] < r + 1)
                    all.push_back({t, Local(t, c, r)});
            }
            // Cell may grow and move m_cells. Since C++17 the right side of an assignment is
            // evaluated first, so the slot is looked up only after that.
            m_cells[static_cast<size_t>(c) * rows + r] = Cell(unit, Within(all, unit), 0, c, r);
        }

    const size_t faceBytes = m_faces.size() * 20;
    // Offsets are handed out in storage order behind the 64-byte header. One cell with the faces
    // last gives cells at 64, columns at 72 and leaves at 84.
    size_t at = 64;
    const size_t faces0 = m_layout.facesFirst ? at : 0;
    if (m_layout.facesFirst)
        at += faceBytes;
    const size_t cells = at;
    at += m_cells.size() * 8;
    const size_t cols = at;
    at += static_cast<size_t>(columns) * 12;
    const size_t leaves = at;
    at += m_leaves.size() * 4;
    const size_t branches = at;
    at += m_branches.size() * 5;
    // Branches take 5 bytes each, so the end is rounded up to a multiple of 4: 105 becomes 108.
    at = (at + 3) & ~size_t(3);
    const size_t faces = m_layout.facesFirst ? faces0 : at;
    if (!m_layout.facesFirst)
        at += faceBytes;
    std::vector<uint8_t> out(at, 0);
    Put32(out, CellTable, static_cast<uint32_t>(cells));
    Put32(out, ColumnTable, static_cast<uint32_t>(cols));
    Put32(out, FaceTable, static_cast<uint32_t>(faces));
    Put32(out, TreeBranchTable, static_cast<uint32_t>(branches));
    Put32(out, TreeLeafTable, static_cast<uint32_t>(leaves + 4));
    Put32(out, NumColumns, static_cast<uint32_t>(columns));
    PutF(out, 24, m_layout.originX);
    PutF(out, 28, m_layout.originZ);
    PutF(out, 32, 1.0f / m_layout.cellSize);
    PutF(out, 36, 1.0f / m_layout.cellSize);
    Put32(out, 40, static_cast<uint32_t>(m_cells.size()));
    Put32(out, Size, static_cast<uint32_t>(out.size()));
    // Fifteen characters and the terminator fill the 16-byte field exactly.
    std::memcpy(out.data() + Version, "TC_001.000.001c", 16);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        Put32(out, cells + 8 * i, m_cells[i].first);
        Put32(out, cells + 8 * i + 4, m_cells[i].second);
    }
    // The last word is the index of the column's first cell: with 8 rows, column 2 starts at cell
    // 16.
    for (int c = 0; c < columns; ++c) {
        Put32(out, cols + 12 * c, 0);
        Put32(out, cols + 12 * c + 4, static_cast<uint32_t>(rows - 1));
        Put32(out, cols + 12 * c + 8, static_cast<uint32_t>(c * rows));
    }
    for (size_t i = 0; i < m_leaves.size(); ++i)
        Put32(out, leaves + 4 * i, m_leaves[i]);
    for (size_t i = 0; i < m_branches.size(); ++i)
        std::memcpy(out.data() + branches + 5 * i, m_branches[i].data(), 5);
    for (size_t i = 0; i < m_faces.size(); ++i) {
        std::memcpy(out.data() + faces + 20 * i, m_faces[i].eq, 16);
        Put32(out, faces + 20 * i + 16, static_cast<uint32_t>(m_faces[i].matRef));
    }
    return out;
}

} // namespace

std::vector<uint8_t> Write(const std::vector<Triangle>& triangles, const Layout& layout)
{
    return Builder(triangles, layout).Build();
}

void Quad(std::vector<Triangle>& out, float x0, float z0, float x1, float z1, float h00, float h10, float h01, float h11,
          int material)
{
    out.push_back({{{{x0, h00, z0}, {x1, h10, z0}, {x1, h11, z1}}}, material, std::nullopt});
    out.push_back({{{{x0, h00, z0}, {x1, h11, z1}, {x0, h01, z1}}}, material, std::nullopt});
}

std::vector<Ground> BruteForce(const std::vector<Triangle>& triangles, float x, float z)
{
    std::vector<Ground> found;
    for (const Triangle& t : triangles) {
        const auto& v = t.v;
        // Barycentric weights seen from above; dividing by det cancels the winding. For corners
        // (0, 0), (4, 0), (4, 4) and the point (3, 1), det is 16 and the weights are 0.25, 0.5,
        // 0.25, so heights 0, 8, 8 give 6.
        const double ax = v[0][0], az = v[0][2], bx = v[1][0], bz = v[1][2], cx = v[2][0], cz = v[2][2];
        const double det = (bx - ax) * (cz - az) - (cx - ax) * (bz - az);
        if (std::fabs(det) < 1e-12)
            continue;
        const double l1 = ((x - ax) * (cz - az) - (cx - ax) * (z - az)) / det;
        const double l2 = ((bx - ax) * (z - az) - (x - ax) * (bz - az)) / det;
        const double l0 = 1 - l1 - l2, tol = 1e-6;
        // The small tolerance lets a point on a shared edge count for both triangles.
        if (l0 < -tol || l1 < -tol || l2 < -tol)
            continue;
        double h;
        if (t.plane) {
            const auto& q = *t.plane;
            // A plane this close to upright has no single height over the point.
            if (std::fabs(q[1]) < 1e-6f)
                continue;
            h = -(q[0] * x + q[2] * z + q[3]) / q[1];
        } else {
            h = l0 * v[0][1] + l1 * v[1][1] + l2 * v[2][1];
        }
        found.push_back({static_cast<float>(h), t.material});
    }
    return found;
}

void SetWord(std::vector<uint8_t>& section, size_t offset, uint32_t value)
{
    // A word that does not fit is dropped silently, and GetWord answers 0 in the same case.
    if (offset + 4 <= section.size())
        std::memcpy(section.data() + offset, &value, 4);
}

uint32_t GetWord(const std::vector<uint8_t>& section, size_t offset)
{
    uint32_t v = 0;
    if (offset + 4 <= section.size())
        std::memcpy(&v, section.data() + offset, 4);
    return v;
}

void SetVersion(std::vector<uint8_t>& section, const char* version)
{
    // Longer text is cut at 16 bytes and then has no terminator.
    char field[16] = {};
    std::memcpy(field, version, std::min<size_t>(16, std::strlen(version)));
    if (section.size() >= Version + 16)
        std::memcpy(section.data() + Version, field, 16);
}

void MakeBranchCycle(std::vector<uint8_t>& section)
{
    // A record is a, b, c, front, back in five bytes, so the front child of branch 1 is byte 8 of
    // the table.
    const uint32_t branches = GetWord(section, TreeBranchTable);
    if (branches + 10 > section.size())
        throw std::runtime_error("grid: no second branch to loop");
    section[branches + 5 + 3] = 1; // branch 1's front child is branch 1
}

void Misorder(std::vector<uint8_t>& section)
{
    const uint32_t cells = GetWord(section, CellTable), columns = GetWord(section, ColumnTable);
    SetWord(section, CellTable, columns);
    SetWord(section, ColumnTable, cells);
}

std::vector<uint8_t> FlatSquare(float half, int material) {
    const std::array<float, 4> plane{0, 1, 0, 0};
    const std::vector<Triangle> tris{{{{{-half, 0, -half}, {half, 0, -half}, {half, 0, half}}}, material, plane},
                                     {{{{-half, 0, -half}, {half, 0, half}, {-half, 0, half}}}, material, plane}};
    Layout layout;
    layout.originX = layout.originZ = -half;
    layout.cellSize = half / 4.0f;
    layout.columns = layout.rows = 8;
    return Write(tris, layout);
}

} // namespace kvgrid

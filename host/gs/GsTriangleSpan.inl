// A triangle's rows eight pixels at a time, for one instruction set (GsTriangleRows.inl): the
// untextured rows whole, and the pixels of a textured row once GsTriangleTexels.inl has made its
// colours.

template <int kShape, bool kTested, bool kOpaque = false>
GS_VEC_APART uint64_t Rows(const TriangleJob& j, bool gouraud) {
    const TriangleSetup& t = *j.t;
    RowWalk walk(t);
    const QuickPlanLanes q = LanesOf(j.plan);
    uint8_t* const mem = j.mem;
    const Surface fsf = j.frame, zsf = j.depth;
    const bool zUsed = j.zUsed;
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7}, flat = Splat(t.flat);
    // Each plane as its value at x = 0 of the row, stepped from row to row, plus 16 gx a pixel:
    // colours modulo 2^32, where they fit, depth modulo 2^64.
    uint32_t rowColour[4], pixelColour[4], downColour[4];
    for (int ch = 0; ch < 4; ++ch) {
        const Plane& p = t.colour[ch];
        rowColour[ch] = uint32_t(p.At(t.Dx(0), t.Dy(t.py0)));
        pixelColour[ch] = uint32_t(16 * uint64_t(p.gx));
        downColour[ch] = uint32_t(16 * uint64_t(p.gy));
    }
    uint64_t rowZ = uint64_t(t.z.At(t.Dx(0), t.Dy(t.py0)));
    const uint64_t pixelZ = 16 * uint64_t(t.z.gx), downZ = 16 * uint64_t(t.z.gy);
    const U32 laneR = lane * pixelColour[0], laneG = lane * pixelColour[1], laneB = lane * pixelColour[2], laneA = lane * pixelColour[3];
    const U64 laneZLo = U64{0, 1, 2, 3} * pixelZ, laneZHi = U64{4, 5, 6, 7} * pixelZ;
    U32 written = Splat(0);
    for (int py = t.py0; py <= t.py1; ++py, walk.Next()) {
        int x0, x1;
        walk.Run(x0, x1);
        if (x0 > x1) {
            for (int ch = 0; ch < 4; ++ch) rowColour[ch] += downColour[ch];
            rowZ += downZ;
            continue;
        }
        const int gx0 = x0 & ~7;
        U32 r = Splat(rowColour[0] + uint32_t(gx0) * pixelColour[0]) + laneR;
        U32 g = Splat(rowColour[1] + uint32_t(gx0) * pixelColour[1]) + laneG;
        U32 b = Splat(rowColour[2] + uint32_t(gx0) * pixelColour[2]) + laneB;
        U32 a = Splat(rowColour[3] + uint32_t(gx0) * pixelColour[3]) + laneA;
        const uint64_t z0 = rowZ + uint64_t(gx0) * pixelZ;
        U64 zLo = (U64{} + z0) + laneZLo, zHi = (U64{} + z0) + laneZHi;
        for (int ch = 0; ch < 4; ++ch) rowColour[ch] += downColour[ch];
        rowZ += downZ;
        const uint32_t fRow = fsf.Row(uint32_t(py)), zRow = zsf.Row(uint32_t(py));
        const uint32_t odd = uint32_t(py) & 1, span = uint32_t(x1 - x0 + 1);
        for (int gx = gx0; gx <= x1; gx += 8) {
            const U32 active = Lt(lane + uint32_t(gx - x0), Splat(span));
            U32 col = flat;
            if (gouraud) {
                col = ColoursOf((I32)r, (I32)g, (I32)b, (I32)a);
                r += pixelColour[0] * 8;
                g += pixelColour[1] * 8;
                b += pixelColour[2] * 8;
                a += pixelColour[3] * 8;
            }
            const U32 z = DepthOf(zLo, zHi);
            zLo += pixelZ * 8;
            zHi += pixelZ * 8;
            uint8_t* const fColumn = mem + (fsf.AddrIn(fRow, uint32_t(gx)) - odd * 8);
            uint8_t* const zColumn = mem + (zUsed ? zsf.AddrIn(zRow, uint32_t(gx)) - odd * 8 : 0);
            written -= odd ? Group<kShape, kTested, true, QuickPlanLanes, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active)
                           : Group<kShape, kTested, false, QuickPlanLanes, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active);
        }
    }
    uint64_t n = 0;
    for (int i = 0; i < kLanes; ++i) n += written[i];
    return n;
}

template <int... kShape>
GS_VEC_FN uint64_t RowsOfShape(const TriangleJob& j, bool gouraud, std::integer_sequence<int, kShape...>) {
    uint64_t n = 0;
    const int shape = j.plan.shape;
    const bool tested = j.plan.tested;
    if (tested && j.plan.opaque) return Rows<0, true, true>(j, gouraud);
    ((shape == kShape ? (n = tested ? Rows<kShape, true>(j, gouraud) : Rows<kShape, false>(j, gouraud), 0) : 0), ...);
    return n;
}

GS_VEC_ENTRY uint64_t TriangleRows(const TriangleJob& j, bool gouraud) {
    return RowsOfShape(j, gouraud, std::make_integer_sequence<int, kShapes>());
}


// Rows' pixels through Quick, their colours from cols and their depths from the plane; returns
// the lanes written. The plan, the surfaces and the plane are copied into values: the pixels are
// stored as bytes, which may alias anything, and every field read through the job would be
// loaded again after each group's stores.
template <int kShape, bool kTested, bool kOpaque = false>
GS_VEC_APART U32 TexturedPixels(const TriangleJob& j, const TexturedRow* rows, int n, const uint32_t* cols) {
    const QuickPlanLanes q = LanesOf(j.plan);
    uint8_t* const mem = j.mem;
    const Surface fsf = j.frame, zsf = j.depth;
    const bool zUsed = j.zUsed;
    const Plane zPlane = j.t->z;
    const int64_t ox = j.t->v[0]->x, oy = j.t->v[0]->y;
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7};
    const uint64_t pixelZ = 16 * uint64_t(zPlane.gx);
    const U64 laneZLo = U64{0, 1, 2, 3} * pixelZ, laneZHi = U64{4, 5, 6, 7} * pixelZ;
    U32 written = Splat(0);
    for (int r = 0; r < n; ++r) {
        const int py = rows[r].py, x0 = rows[r].x0, x1 = rows[r].x1;
        const uint32_t* const rowCols = cols + rows[r].at;
        const int gx0 = x0 & ~7;
        const uint64_t z0 = uint64_t(zPlane.At(int64_t(gx0) * 16 - ox, int64_t(py) * 16 - oy));
        U64 zLo = (U64{} + z0) + laneZLo, zHi = (U64{} + z0) + laneZHi;
        const uint32_t fRow = fsf.Row(uint32_t(py)), zRow = zsf.Row(uint32_t(py));
        const uint32_t odd = uint32_t(py) & 1, span = uint32_t(x1 - x0 + 1);
        for (int gx = gx0; gx <= x1; gx += 8) {
            const U32 active = Lt(lane + uint32_t(gx - x0), Splat(span));
            const U32 col = Load(reinterpret_cast<const uint8_t*>(rowCols + (gx - gx0)));
            const U32 z = DepthOf(zLo, zHi);
            zLo += pixelZ * 8;
            zHi += pixelZ * 8;
            uint8_t* const fColumn = mem + (fsf.AddrIn(fRow, uint32_t(gx)) - odd * 8);
            uint8_t* const zColumn = mem + (zUsed ? zsf.AddrIn(zRow, uint32_t(gx)) - odd * 8 : 0);
            written -= odd ? Group<kShape, kTested, true, QuickPlanLanes, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active)
                           : Group<kShape, kTested, false, QuickPlanLanes, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active);
        }
    }
    return written;
}

template <int... kShape>
GS_VEC_FN U32 TexturedPixelsOfShape(const TriangleJob& j, const TexturedRow* rows, int n, const uint32_t* cols,
                                    std::integer_sequence<int, kShape...>) {
    U32 written = Splat(0);
    const int shape = j.plan.shape;
    const bool tested = j.plan.tested;
    if (tested && j.plan.opaque) return TexturedPixels<0, true, true>(j, rows, n, cols);
    ((shape == kShape ? (written = tested ? TexturedPixels<kShape, true>(j, rows, n, cols)
                                          : TexturedPixels<kShape, false>(j, rows, n, cols),
                         0)
                      : 0),
     ...);
    return written;
}

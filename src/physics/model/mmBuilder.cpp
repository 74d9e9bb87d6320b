/*
 * Builds collision models step by step against one current context, which holds the matrix,
 * material state, capability flags and first error. Solids added between begin and end are stamped
 * with that state and queued in a fixed batch; a full batch spills into the open model's own
 * array. Ending the model joins both parts in order, reserves slot 0 for a bounding primitive
 * where one is needed, and only then counts the entry as finished. mmInit must come first;
 * mmFixCoordFrame must run before mmEnd, which empties the queue; mmCopyModels then flattens the
 * finished models into one buffer.
 */
#include "physics/model/mmBuilder.h"
#include "physics/model/mmMass.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Null before mmInit and after mmDestroy. The public calls test it first, and without a context
// they do nothing or return a fixed result.
MMcontext* CC = nullptr;

void* DefaultAllocate(unsigned size) { return std::malloc(size); }
void DefaultRelease(void* p) { std::free(p); }

void* (*g_allocate)(unsigned) = DefaultAllocate;
void (*g_release)(void*) = DefaultRelease;

// A zero size yields null without calling the hook, so null means failure only when the size was
// not zero.
void* Allocate(unsigned size) { return size == 0 ? nullptr : g_allocate(size); }
void Release(void* p)
{
    if (p != nullptr)
        g_release(p);
}

void ClearPrimitive(PHprimitive* p)
{
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    // The zero fill leaves an all-zero matrix, which would collapse the primitive to a point, so
    // identity is set after it.
    p->transform.setId();
}

// Replaces an array by one with room for `capacity` entries, keeping the first `used`.
bool Grow(void** array, int used, int capacity, unsigned entry)
{
    // If this fails, the old array is untouched and still owned by the caller. On success the
    // entries past `used` are uninitialised, and __mmBegin zeroes them.
    void* bigger = Allocate(static_cast<unsigned>(capacity) * entry);
    if (bigger == nullptr)
        return false;
    if (used > 0)
        std::memcpy(bigger, *array, static_cast<size_t>(used) * entry);
    Release(*array);
    *array = bigger;
    return true;
}

// The half-sizes of a primitive's axis-aligned box in model space.
MAv3 ModelHalfSize(const PHprimitive* p)
{
    MAv3 e;
    const MAv3& d = p->dimensions;
    switch (mmPrimitiveType(p)) {
    case MM_CYLINDER: e = MAv3(d[0], d[1], d[0]); break;
    case MM_SPHERE: e = MAv3(d[0], d[0], d[0]); break;
    default: e = MAv3(d[0], d[1], d[2]); break;
    }
    // A sphere looks the same however it is turned, so its matrix rows are not consulted.
    if (mmPrimitiveType(p) == MM_SPHERE)
        return e;
    MAv3 h;
    // Each model axis collects the absolute share of the three local half-sizes. For a quarter
    // turn about z, half-sizes (1, 2, 3) become (2, 1, 3). A cylinder goes in as the box around
    // it, so its result can be larger than the tight one when tilted.
    for (int axis = 0; axis < 3; ++axis)
        h[axis] = std::fabs(p->transform[0][axis]) * e[0] + std::fabs(p->transform[1][axis]) * e[1] +
                  std::fabs(p->transform[2][axis]) * e[2];
    return h;
}

void AddSolid(MMcontext* cc, int type, float a, float b, float c)
{
    // With solids switched off the call is ignored without an error.
    if ((cc->flags & MM_FLAG_SOLIDS) == 0)
        return;
    // A solid outside a model would land in an entry past the finished ones.
    if ((cc->flags & MM_FLAG_INSIDE) == 0) {
        __mmSetError(cc, MM_INVALID_OPERATION);
        return;
    }
    MMbuildModel* model = &cc->models[cc->modelCount];
    // A full batch is moved to the model's array first, so the slot at pendingCount is free below.
    if (cc->pendingCount == MM_BATCH) {
        auto* merged = static_cast<PHprimitive*>(Allocate((model->count + MM_BATCH) * sizeof(PHprimitive)));
        // Nothing has been changed yet at this point: the model and the batch stay as they were
        // and only the new solid is dropped.
        if (merged == nullptr) {
            __mmSetError(cc, MM_OUT_OF_MEMORY);
            return;
        }
        if (model->count > 0)
            std::memcpy(static_cast<void*>(merged), model->primitives, model->count * sizeof(PHprimitive));
        std::memcpy(static_cast<void*>(merged + model->count), cc->pending, sizeof cc->pending);
        Release(model->primitives);
        model->primitives = merged;
        model->count += MM_BATCH;
        cc->pendingCount = 0;
    }
    PHprimitive* p = &cc->pending[cc->pendingCount];
    ClearPrimitive(p);
    p->transform = cc->current;
    p->material1 = cc->material1;
    p->material2 = cc->material2;
    p->material6 = cc->material6;
    // The type sits in the low bits and the material index starts at bit 8: index 3 adds 0x300.
    // mmPrimitiveProperty keeps the index within 0xFF, so it ends at bit 15.
    p->flags = static_cast<uint32_t>(type) | (cc->materialIndex << 8) | (cc->enabled == 0 ? MM_PRIMITIVE_DISABLED : 0u);
    cc->pendingDensity[cc->pendingCount] = cc->density;
    mmSetSolidDimensions(p, type, a, b, c);
    // Reads the transform, the type and the dimensions, so it must follow all three. The model
    // keeps the largest result, which stands as its final radius if no bounding primitive is
    // added.
    const float bound = __mmCalcBound(p);
    if (bound > model->boundingRadius)
        model->boundingRadius = bound;
    ++cc->pendingCount;
}

void SetBounding(MMcontext* cc, int type, float a, float b, float c)
{
    // The bounding shape must be set before mmBegin. It stays in the context for later models too,
    // and __mmEnd copies it only while the bounding capability is on.
    if ((cc->flags & MM_FLAG_INSIDE) != 0) {
        __mmSetError(cc, MM_INVALID_OPERATION);
        return;
    }
    if ((cc->flags & MM_FLAG_SOLIDS) == 0)
        return;
    PHprimitive* p = &cc->bounding;
    ClearPrimitive(p);
    mmSetSolidDimensions(p, type, a, b, c);
    p->transform = cc->current;
    p->material1 = cc->material1;
    p->material2 = cc->material2;
    p->material6 = cc->material6;
    p->flags = static_cast<uint32_t>(type);
    cc->flags |= MM_FLAG_HAS_BOUNDING;
}

// The box with identity rotation that encloses primitives first..count-1.
void EnclosingBox(PHprimitive* out, const PHprimitive* primitives, int first, int count)
{
    // The limits start inverted, so the first primitive replaces both. Spheres of radius 1 at x =
    // 0 and x = 4 give -1 and 5, hence centre 2 and half-size 3. An empty range would leave them
    // inverted; __mmEnd calls this only with at least two solids.
    MAv3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (int i = first; i < count; ++i) {
        const MAv3 h = ModelHalfSize(&primitives[i]);
        const MAv3 c(primitives[i].transform[3]);
        for (int axis = 0; axis < 3; ++axis) {
            if (c[axis] - h[axis] < lo[axis])
                lo[axis] = c[axis] - h[axis];
            if (c[axis] + h[axis] > hi[axis])
                hi[axis] = c[axis] + h[axis];
        }
    }
    // Cleared after the loop; __mmEnd passes slot 0 of the same array as `out` and starts reading
    // at slot 1.
    ClearPrimitive(out);
    out->transform = MAm4::CreateTranslation((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f);
    out->dimensions = MAv3((hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f);
}

unsigned FlagOf(unsigned capability)
{
    switch (capability) {
    case MM_CAP_SOLIDS: return MM_FLAG_SOLIDS;
    case MM_CAP_CONVEXITY: return MM_FLAG_CONVEXITY;
    case MM_CAP_BOUNDING: return MM_FLAG_BOUNDING;
    // Zero marks an unknown capability, which Toggle reports as an invalid enum.
    default: return 0;
    }
}

void Toggle(unsigned capability, bool on)
{
    if (CC == nullptr)
        return;
    // Capabilities are frozen while a model is open, so that AddSolid and __mmEnd act on the same
    // settings.
    if ((CC->flags & MM_FLAG_INSIDE) != 0) {
        __mmSetError(CC, MM_INVALID_OPERATION);
        return;
    }
    const unsigned flag = FlagOf(capability);
    if (flag == 0) {
        __mmSetError(CC, MM_INVALID_ENUM);
        return;
    }
    if (on)
        CC->flags |= flag;
    else
        CC->flags &= ~flag;
}

void ReleaseModels(MMcontext* cc)
{
    for (int i = 0; i < cc->convexityCount; ++i)
        mmReleaseConvexity(&cc->convexities[i], g_release);
    // The entry at modelCount itself is included, since an open model may already own an array
    // from a spilled batch. The capacity test matters when the table is exactly full.
    for (int i = 0; i <= cc->modelCount && i < cc->modelCapacity; ++i) {
        Release(cc->models[i].primitives);
        cc->models[i].primitives = nullptr;
        cc->models[i].count = 0;
    }
}

void Multiply(const MAm4& m)
{
    // A translate followed by a rotate therefore swings the moved solid round the origin instead
    // of turning it in place.
    if (CC != nullptr)
        CC->current = m * CC->current; // row-vector current x m: m applies after current
}

// Symmetric 3x3 tensor as rows.
struct Tensor {
    float a[3][3];
};

// Cyclic Jacobi iteration: each step turns one pair of axes so that their off-diagonal term
// vanishes. Afterwards the diagonal of t holds the eigenvalues, unsorted, and column k of v is the
// axis belonging to entry k. Because v starts as identity and only takes rotations, it never
// becomes a mirror image.
void Diagonalise(Tensor* t, float v[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1.0f : 0.0f;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const float off = std::fabs(t->a[0][1]) + std::fabs(t->a[0][2]) + std::fabs(t->a[1][2]);
        // Written as a negation so that a NaN also ends the loop.
        if (!(off > 1e-4f))
            break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                const float apq = t->a[p][q];
                // The limit is a third of the sweep's tolerance: if all three terms were under it,
                // their sum would already have passed the test above.
                if (!(std::fabs(apq) > 3.33333337e-5f))
                    continue;
                const float theta = (t->a[q][q] - t->a[p][p]) / (2.0f * apq);
                // The smaller root for the tangent, so the turn is at most 45 degrees. With
                // diagonal 1 and 3 and off-diagonal 1, theta is 1, tt is 0.414, and the diagonal
                // becomes 0.586 and 3.414.
                float tt = 1.0f / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
                if (theta < 0.0f)
                    tt = -tt;
                const float c = 1.0f / std::sqrt(tt * tt + 1.0f), s = tt * c;
                for (int k = 0; k < 3; ++k) { // columns p, q of A
                    // Both old values are read before either is overwritten, here and in the two
                    // loops below.
                    const float akp = t->a[k][p], akq = t->a[k][q];
                    t->a[k][p] = c * akp - s * akq;
                    t->a[k][q] = s * akp + c * akq;
                }
                // Works on the columns just updated; the two passes together keep the tensor
                // symmetric.
                for (int k = 0; k < 3; ++k) { // rows p, q
                    const float apk = t->a[p][k], aqk = t->a[q][k];
                    t->a[p][k] = c * apk - s * aqk;
                    t->a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) { // eigenvectors in the columns of v
                    const float vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
}

} // namespace

void mmSetAllocator(void* (*allocate)(unsigned), void (*release)(void*))
{
    // The current context's blocks must go back where they came from.
    if (CC != nullptr) {
        __mmSetError(CC, MM_INVALID_OPERATION);
        return;
    }
    // Each hook falls back to its default separately, so the caller must pass a pair that belongs
    // together.
    g_allocate = allocate != nullptr ? allocate : DefaultAllocate;
    g_release = release != nullptr ? release : DefaultRelease;
}

void mmSinCos(float x, float* s, float* c)
{
    const float pi = 3.14159265f;
    // Compares squares with pi squared, which covers both signs. For x = 4 one full turn is
    // removed, giving -2.283.
    if (x * x > 9.86960506f)
        x = x - 2.0f * pi * std::floor((x + pi) / (2.0f * pi));
    float sign = 1.0f;
    // Folds the angle into a quarter turn either side of zero, where the series is accurate. The
    // sine survives the fold and only the cosine changes sign: -2.283 becomes -0.858 with sign -1.
    if (x > 1.57079633f) {
        x = pi - x;
        sign = -1.0f;
    } else if (x < -1.57079633f) {
        x = -pi - x;
        sign = -1.0f;
    }
    // Nested Taylor series, the cosine up to the 12th power of x and the sine up to the 13th.
    const float x2 = x * x;
    *c = sign * (1.0f - x2 / 2.0f * (1.0f - x2 / 12.0f * (1.0f - x2 / 30.0f * (1.0f - x2 / 56.0f * (1.0f - x2 / 90.0f * (1.0f - x2 / 132.0f))))));
    *s = x * (1.0f - x2 / 6.0f * (1.0f - x2 / 20.0f * (1.0f - x2 / 42.0f * (1.0f - x2 / 72.0f * (1.0f - x2 / 110.0f * (1.0f - x2 / 156.0f))))));
}

// Radius about the model origin: the distance to the primitive's centre plus its own farthest
// reach, whatever its rotation. A sphere of radius 1 centred at (3, 4, 0) gives 6. An unknown type
// gives 0.
float __mmCalcBound(const PHprimitive* p)
{
    const float c = MAv3(p->transform[3]).length();
    const MAv3& d = p->dimensions;
    switch (mmPrimitiveType(p)) {
    case MM_BOX: return c + MAv3(d[0], d[1], d[2]).length();
    case MM_CYLINDER: return c + std::sqrt(d[0] * d[0] + d[1] * d[1]);
    case MM_SPHERE: return c + d[0];
    default: return 0.0f;
    }
}

void __mmSetError(MMcontext* context, unsigned code)
{
    // The first error is kept until mmGetError reads it, so later failures that follow from it do
    // not hide the cause.
    if (context != nullptr && context->error == MM_NO_ERROR)
        context->error = code;
}

unsigned mmInit()
{
    // A live context is left alone, and the error is only returned, not recorded in it.
    if (CC != nullptr)
        return MM_INVALID_OPERATION;
    auto* cc = static_cast<MMcontext*>(Allocate(sizeof(MMcontext)));
    if (cc == nullptr)
        return MM_OUT_OF_MEMORY;
    std::memset(static_cast<void*>(cc), 0, sizeof *cc);
    cc->models = static_cast<MMbuildModel*>(Allocate(MM_GROWTH * sizeof(MMbuildModel)));
    cc->convexities = static_cast<PHconvexity*>(Allocate(MM_GROWTH * sizeof(PHconvexity)));
    // Both allocations are tried before the test; Release ignores null, so one path frees
    // whichever succeeded.
    if (cc->models == nullptr || cc->convexities == nullptr) {
        Release(cc->models);
        Release(cc->convexities);
        Release(cc);
        return MM_OUT_OF_MEMORY;
    }
    std::memset(static_cast<void*>(cc->models), 0, MM_GROWTH * sizeof(MMbuildModel));
    std::memset(static_cast<void*>(cc->convexities), 0, MM_GROWTH * sizeof(PHconvexity));
    cc->modelCapacity = MM_GROWTH;
    cc->convexityCapacity = MM_GROWTH;
    for (PHprimitive& p : cc->pending)
        ClearPrimitive(&p);
    ClearPrimitive(&cc->bounding);
    // This default applies if the bounding capability is turned on before any bounding shape has
    // been given.
    cc->bounding.dimensions = MAv3(0.5f, 0.5f, 0.5f);
    cc->current.setId();
    cc->flags = MM_FLAG_SOLIDS;
    cc->material1 = 0.7f;
    cc->material6 = 1.0f;
    cc->material2 = 0.6f;
    cc->materialIndex = 0;
    cc->enabled = 1;
    cc->density = 500.0f;
    cc->error = MM_NO_ERROR;
    // Published last, so a failed mmInit leaves no half-built context behind.
    CC = cc;
    return MM_NO_ERROR;
}

void mmDestroy()
{
    if (CC == nullptr)
        return;
    // Must run before the two tables are freed, since it walks them to find the arrays they own.
    ReleaseModels(CC);
    Release(CC->convexities);
    Release(CC->models);
    Release(CC);
    CC = nullptr;
}

void mmReset()
{
    if (CC == nullptr)
        return;
    // Unlike mmClearModels this also drops the matrix, materials and capabilities. If mmInit then
    // fails, no context remains.
    mmDestroy();
    mmInit();
}

void mmClearModels()
{
    if (CC == nullptr)
        return;
    // Uses the counts as its limits, so it must run before they are zeroed. The tables keep their
    // capacity for reuse.
    ReleaseModels(CC);
    CC->pendingCount = 0;
    CC->modelCount = 0;
    CC->convexityCount = 0;
    // These two point at entries that have just been emptied.
    CC->currentModel = nullptr;
    CC->currentConvexity = nullptr;
}

unsigned mmGetError()
{
    if (CC == nullptr)
        return MM_INVALID_OPERATION;
    // Reading the error clears it, which lets the next one be recorded.
    const unsigned e = CC->error;
    CC->error = MM_NO_ERROR;
    return e;
}

MMcontext* mmCurrentContext() { return CC; }
// Points into the model table. Use it between mmEnd and the next mmBegin, which may move the
// table.
MMbuildModel* mmCurrentModel() { return CC != nullptr ? CC->currentModel : nullptr; }
PHconvexity* mmCurrentConvexity() { return CC != nullptr ? CC->currentConvexity : nullptr; }

void mmLoadIdentity()
{
    if (CC != nullptr)
        CC->current.setId();
}

void mmLoadMatrix(MAm4* m)
{
    if (CC != nullptr)
        CC->current = *m;
}

void mmMultMatrix(MAm4* m) { Multiply(*m); }
void mmTranslate(float x, float y, float z) { Multiply(MAm4::CreateTranslation(x, y, z)); }

void mmScale(float x, float y, float z)
{
    MAm4 s;
    s.setId();
    s[0][0] = x;
    s[1][1] = y;
    s[2][2] = z;
    Multiply(s);
}

void mmRotate(float degrees, float x, float y, float z)
{
    // The factor is pi / 360: degrees to radians and halved, as a quaternion needs. 90 degrees
    // gives 0.785, so s and c are both 0.707.
    const float half = degrees * 0.00872664712f;
    const float lengthSq = x * x + y * y + z * z;
    // A zero axis, or one with a NaN, leaves the matrix unchanged. Other axes need not be unit
    // length, since k scales them.
    if (!(lengthSq > 0.0f))
        return;
    const float k = 1.0f / std::sqrt(lengthSq);
    float s, c;
    mmSinCos(half, &s, &c);
    const MAq q(x * k * s, y * k * s, z * k * s, c);
    const MAm3 r(q);
    Multiply(MAm4(r, MAv4(0.0f, 0.0f, 0.0f, 1.0f)));
}

void mmPushMatrix()
{
    if (CC == nullptr)
        return;
    if (CC->depth == MM_STACK_DEPTH) {
        __mmSetError(CC, MM_STACK_OVERFLOW);
        return;
    }
    // depth is both the number saved and the next free slot. The current matrix itself is not
    // changed by a push.
    CC->saved[CC->depth++] = CC->current;
}

void mmPopMatrix()
{
    if (CC == nullptr)
        return;
    if (CC->depth == 0) {
        __mmSetError(CC, MM_STACK_UNDERFLOW);
        return;
    }
    CC->current = CC->saved[--CC->depth];
}

void __mmBegin(MMcontext* cc, unsigned mode)
{
    if ((cc->flags & MM_FLAG_INSIDE) != 0) {
        __mmSetError(cc, MM_INVALID_OPERATION);
        return;
    }
    if (mode != MM_MODE_SOLIDS) {
        __mmSetError(cc, MM_INVALID_ENUM); // and no model is opened
        return;
    }
    // Room for the entry being built (index = finished count) and its convexity record.
    if (cc->modelCount + 1 > cc->modelCapacity) {
        void* array = cc->models;
        if (!Grow(&array, cc->modelCapacity, cc->modelCapacity + MM_GROWTH, sizeof(MMbuildModel))) {
            __mmSetError(cc, MM_OUT_OF_MEMORY);
            return;
        }
        cc->models = static_cast<MMbuildModel*>(array);
        // The new entries must be zero because the code below releases whatever array pointer an
        // entry holds.
        std::memset(static_cast<void*>(cc->models + cc->modelCapacity), 0, MM_GROWTH * sizeof(MMbuildModel));
        cc->modelCapacity += MM_GROWTH;
    }
    // Room is reserved even with convexity off, so __mmEnd can write its record without having to
    // grow the table.
    if (cc->convexityCount + 1 > cc->convexityCapacity) {
        void* array = cc->convexities;
        if (!Grow(&array, cc->convexityCapacity, cc->convexityCapacity + MM_GROWTH, sizeof(PHconvexity))) {
            __mmSetError(cc, MM_OUT_OF_MEMORY);
            return;
        }
        cc->convexities = static_cast<PHconvexity*>(array);
        std::memset(static_cast<void*>(cc->convexities + cc->convexityCapacity), 0, MM_GROWTH * sizeof(PHconvexity));
        cc->convexityCapacity += MM_GROWTH;
    }
    // Set only once both tables have room; after a failed begin, solids are refused as lying
    // outside a model.
    cc->flags |= MM_FLAG_INSIDE;
    MMbuildModel* m = &cc->models[cc->modelCount];
    // The slot can still own an array when an earlier __mmEnd ran out of memory, because
    // modelCount was not advanced then.
    Release(m->primitives);
    m->count = 0;
    m->primitives = nullptr;
    m->boundingRadius = 0.0f;
    std::memcpy(m->pad, "Pad!", 4);
    cc->pendingCount = 0;
}

void __mmEnd(MMcontext* cc)
{
    if ((cc->flags & MM_FLAG_INSIDE) == 0) {
        __mmSetError(cc, MM_INVALID_OPERATION);
        return;
    }
    // Cleared before any early return, so the model is closed even when ending it fails.
    cc->flags &= ~MM_FLAG_INSIDE;
    MMbuildModel* model = &cc->models[cc->modelCount];
    cc->currentModel = nullptr;
    cc->currentConvexity = nullptr;
    if ((cc->flags & MM_FLAG_SOLIDS) == 0) {
        cc->pendingCount = 0;
        return;
    }
    const bool explicitBound = (cc->flags & MM_FLAG_BOUNDING) != 0;
    const unsigned pending = static_cast<unsigned>(cc->pendingCount);
    // A lone solid needs no separate bound: one solid gives total 1, two give total 3 with the
    // bound in slot 0.
    const unsigned extra = (explicitBound || model->count + pending >= 2) ? 1u : 0u;
    const unsigned total = model->count + pending + extra;
    PHprimitive* merged = nullptr;
    if (total > 0) {
        merged = static_cast<PHprimitive*>(Allocate(total * sizeof(PHprimitive)));
        if (merged == nullptr) {
            __mmSetError(cc, MM_OUT_OF_MEMORY);
            return;
        }
        // Spilled solids go first and the queued ones after them, which keeps the order in which
        // they were added.
        if (model->count > 0)
            std::memcpy(static_cast<void*>(merged + extra), model->primitives, model->count * sizeof(PHprimitive));
        if (pending > 0)
            std::memcpy(static_cast<void*>(merged + extra + model->count), cc->pending, pending * sizeof(PHprimitive));
    }
    Release(model->primitives);
    model->primitives = merged;
    model->count = total;
    std::memcpy(model->pad, "Pad!", 4);
    cc->pendingCount = 0;
    cc->currentModel = model;

    PHconvexity* convexity = nullptr;
    if ((cc->flags & MM_FLAG_CONVEXITY) != 0) {
        convexity = &cc->convexities[cc->convexityCount];
        // The range starts at `extra`, so slot 0, not yet filled at this point, is left out of the
        // hull's input.
        mmBuildConvexity(convexity, merged, static_cast<int>(extra), static_cast<int>(total), Allocate, g_release);
        cc->currentConvexity = convexity;
    }
    if (extra != 0) {
        if (explicitBound)
            merged[0] = cc->bounding;
        else
            EnclosingBox(&merged[0], merged, 1, static_cast<int>(total));
        // Replaces the running maximum from AddSolid. For spheres of radius 1 at x = 0 and 4 the
        // box gives 2 + sqrt(11), about 5.32, where the maximum was 5.
        model->boundingRadius = __mmCalcBound(&merged[0]);
    }
    // Advancing the count turns the slot into a finished model; the convexity count moves only
    // when a record was built, so the two can differ.
    ++cc->modelCount;
    if (convexity != nullptr)
        ++cc->convexityCount;
}

void __mmSolidBox(MMcontext* cc, float x, float y, float z) { AddSolid(cc, MM_BOX, x, y, z); }
void __mmSolidCylinder(MMcontext* cc, float radius, float height) { AddSolid(cc, MM_CYLINDER, radius, height, 0.0f); }
void __mmSolidSphere(MMcontext* cc, float radius) { AddSolid(cc, MM_SPHERE, radius, 0.0f, 0.0f); }
void __mmBoundingSphere(MMcontext* cc, float radius) { SetBounding(cc, MM_SPHERE, radius, 0.0f, 0.0f); }

// The plain entry points act on the current context, while the underscored ones take theirs as an
// argument and do not test it for null.
void mmBegin(unsigned mode)
{
    if (CC != nullptr)
        __mmBegin(CC, mode);
}
void mmEnd()
{
    if (CC != nullptr)
        __mmEnd(CC);
}
void mmSolidBox(float x, float y, float z)
{
    if (CC != nullptr)
        __mmSolidBox(CC, x, y, z);
}
void mmSolidCylinder(float radius, float height)
{
    if (CC != nullptr)
        __mmSolidCylinder(CC, radius, height);
}
void mmSolidSphere(float radius)
{
    if (CC != nullptr)
        __mmSolidSphere(CC, radius);
}
void mmBoundingBox(float x, float y, float z)
{
    if (CC != nullptr)
        SetBounding(CC, MM_BOX, x, y, z);
}
void mmBoundingCylinder(float radius, float height)
{
    if (CC != nullptr)
        SetBounding(CC, MM_CYLINDER, radius, height, 0.0f);
}
void mmBoundingSphere(float radius)
{
    if (CC != nullptr)
        __mmBoundingSphere(CC, radius);
}

void mmMaterial(unsigned name, float value)
{
    if (CC == nullptr)
        return;
    // Values are sticky: they apply to solids added afterwards and leave queued ones as they are.
    switch (name) {
    case MM_MATERIAL_1: CC->material1 = value; break;
    case MM_MATERIAL_2: CC->material2 = value; break;
    case MM_MATERIAL_6: CC->material6 = value; break;
    case MM_MATERIAL_DENSITY: CC->density = value; break;
    default: __mmSetError(CC, MM_INVALID_ENUM); break;
    }
}

void mmPrimitiveProperty(unsigned name, unsigned value)
{
    if (CC == nullptr)
        return;
    // An index above 0xFF falls through to the error, as it would spill past its eight bits in the
    // primitive's flags.
    if (name == MM_PROPERTY_MATERIAL && value <= 0xFFu)
        CC->materialIndex = value;
    else if (name == MM_PROPERTY_ENABLED)
        CC->enabled = value;
    else
        __mmSetError(CC, MM_INVALID_ENUM);
}

void mmEnable(unsigned capability) { Toggle(capability, true); }
void mmDisable(unsigned capability) { Toggle(capability, false); }

void mmMakeCylinderTensor(MAv3* out, float mass, float radius, float height)
{
    // Takes the full height, with y as the cylinder's axis. Mass 12, radius 1 and height 2 give 7
    // about x and z and 6 about y.
    const float side = mass * (3.0f * radius * radius + height * height) / 12.0f;
    *out = MAv3(side, 0.5f * mass * radius * radius, side);
}

void mmFixCoordFrame(MAm4* frame, MAv3* moments, float* mass, float density)
{
    if (CC == nullptr)
        return;
    MMcontext* cc = CC;
    Tensor total{};
    float totalMass = 0.0f;
    MAv3 weighted(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < cc->pendingCount; ++i) {
        const PHprimitive& p = cc->pending[i];
        // A density of zero selects the one each solid was added with.
        const float rho = density != 0.0f ? density : cc->pendingDensity[i];
        const float m = mmPrimitiveVolume(&p) * rho;
        mmPrimitiveAddInertia(&p, m, total.a);
        const MAv3 c(p.transform[3]);
        totalMass += m;
        weighted += c * m;
    }
    // Also true for an empty queue or a NaN mass. The outputs are still filled in, so the caller
    // never reads unset values.
    if (!(totalMass > 0.0f)) {
        // Nothing to weigh: the centre of mass is undefined.
        __mmSetError(cc, MM_INVALID_OPERATION);
        frame->setId();
        *moments = MAv3(0.0f, 0.0f, 0.0f);
        *mass = 5.0f;
        return;
    }
    const MAv3 com = weighted / totalMass;
    // Parallel-axis theorem, moving the tensor from the model origin to the centre of mass. Mass 2
    // centred at (3, 0, 0) takes 18 off the y and z moments and nothing off x.
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            total.a[r][s] -= totalMass * ((r == s ? com.dot(com) : 0.0f) - com[r] * com[s]);
    float v[3][3];
    Diagonalise(&total, v);
    // F takes a model point to principal-axis coordinates about the centre of mass: V^T (p - com).
    MAm4 f;
    for (int col = 0; col < 3; ++col)
        f[col] = MAv4(v[col][0], v[col][1], v[col][2], 0.0f);
    MAv3 t;
    // The centre of mass, expressed in the principal axes and negated, so that F sends it to the
    // origin.
    for (int k = 0; k < 3; ++k)
        t[k] = -(v[0][k] * com[0] + v[1][k] * com[1] + v[2][k] * com[2]);
    f[3] = MAv4(t[0], t[1], t[2], 1.0f);
    for (int i = 0; i < cc->pendingCount; ++i)
        cc->pending[i].transform = f * cc->pending[i].transform;
    // An explicit bound must move with the solids it encloses.
    if ((cc->flags & MM_FLAG_BOUNDING) != 0)
        cc->bounding.transform = f * cc->bounding.transform;
    MAv3 principal(total.a[0][0], total.a[1][1], total.a[2][2]);
    // Mass has a floor of 5. The moments grow by the same factor, so the ratio of inertia to mass
    // is kept: mass 2 scales them by 2.5.
    if (totalMass < 5.0f) {
        principal *= 5.0f / totalMass;
        totalMass = 5.0f;
    }
    *frame = f;
    *moments = principal;
    *mass = totalMass;
}

unsigned mmSizeOfModels()
{
    if (CC == nullptr)
        return 0;
    unsigned primitives = 0;
    for (int i = 0; i < CC->modelCount; ++i)
        primitives += CC->models[i].count;
    // Must match the layout mmCopyModels writes, as the caller sizes the buffer with it: a 32-byte
    // header, 16 bytes per model and 96 per primitive. One model with three primitives needs 336
    // bytes.
    return 32u + 16u * static_cast<unsigned>(CC->modelCount) + 96u * primitives;
}

void mmCopyModels(char* buffer, unsigned layout)
{
    if (CC == nullptr)
        return;
    if (layout < MM_LAYOUT_PC || layout > MM_LAYOUT_XBOX) {
        __mmSetError(CC, MM_INVALID_ENUM);
        return;
    }
    // The three layouts store matrices the same way: each conversion copies the 64 bytes.
    const uint32_t n = static_cast<uint32_t>(CC->modelCount);
    const uint32_t table = 32u, area = 32u + 16u * n;
    uint32_t total = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const MMbuildModel& m = CC->models[i];
        PHcollisionModel entry;
        entry.count = m.count;
        // The offset counts from the entry itself, while the header's offsets count from the
        // buffer start. With two models, the first holding three primitives, the entries store 32
        // and 304.
        entry.primitives = (area + 96u * total) - (table + 16u * i);
        entry.boundingRadius = m.boundingRadius;
        std::memcpy(entry.pad, "Pad!", 4);
        // Entries are built locally and copied bytewise, so the buffer needs no particular
        // alignment.
        std::memcpy(buffer + table + 16u * i, &entry, sizeof entry);
        if (m.count > 0)
            std::memcpy(buffer + area + 96u * total, m.primitives, m.count * sizeof(PHprimitive));
        total += m.count;
    }
    // Written last because the primitive total is known only after the loop.
    MMmodelList header;
    header.modelCount = n;
    header.primitiveCount = total;
    header.models = table;
    header.primitives = area;
    std::memcpy(header.version, MM_VERSION, sizeof MM_VERSION);
    std::memcpy(buffer, &header, sizeof header);
}

void mmCopyModels(char* buffer) { mmCopyModels(buffer, MM_LAYOUT_PS2); }

/*
 * Turns lists of primitive solids into the byte block the game's model builder makes, with helpers
 * to weigh, alter and load such blocks. Write opens a builder context, feeds each model's bounding
 * solid and solids through it, and copies the result out before the context closes. Load then
 * passes those bytes through CopyToArena to the resolver. The builder's calls act on a current
 * context and not on a handle, so their order in Write matters.
 */
#include "pdl/PdlWriter.h"

#include "hw/memory.h"
#include "physics/model/mmBuilder.h"
#include "physics/model/mmMass.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kvpdl {

namespace {

// Holds the builder open for one Write. When mmInit fails the constructor throws, so the
// destructor does not run and the context that was already current is not destroyed here.
struct Context {
    Context()
    {
        if (mmInit() != MM_NO_ERROR)
            throw std::runtime_error("pdl: a builder context is already current");
    }
    ~Context() { mmDestroy(); }
};

void Add(const Solid& s)
{
    MAm4 m = s.transform;
    mmLoadMatrix(&m);
    // Both properties are set for every solid, so neither carries over from the one added before.
    mmPrimitiveProperty(MM_PROPERTY_MATERIAL, static_cast<unsigned>(s.material));
    mmPrimitiveProperty(MM_PROPERTY_ENABLED, s.enabled ? 1u : 0u);
    switch (s.kind) {
    case Kind::Box: mmSolidBox(s.a, s.b, s.c); break;
    case Kind::Cylinder: mmSolidCylinder(s.a, s.b); break;
    case Kind::Sphere: mmSolidSphere(s.a); break;
    }
}

void Bound(const Solid& s)
{
    MAm4 m = s.transform;
    mmLoadMatrix(&m);
    switch (s.kind) {
    case Kind::Box: mmBoundingBox(s.a, s.b, s.c); break;
    case Kind::Cylinder: mmBoundingCylinder(s.a, s.b); break;
    case Kind::Sphere: mmBoundingSphere(s.a); break;
    }
}

} // namespace

Solid Box(float x, float y, float z, int material) { return Solid{Kind::Box, x, y, z, MAm4::CreateIdentity(), material, true}; }
Solid Cylinder(float radius, float height, int material)
{
    return Solid{Kind::Cylinder, radius, height, 0.0f, MAm4::CreateIdentity(), material, true};
}
Solid Sphere(float radius, int material) { return Solid{Kind::Sphere, radius, 0.0f, 0.0f, MAm4::CreateIdentity(), material, true}; }

MAv3 MassTensor(const Model& model, float mass)
{
    std::vector<PHprimitive> primitives(model.solids.size());
    for (size_t i = 0; i < model.solids.size(); ++i) {
        const Solid& s = model.solids[i];
        PHprimitive& p = primitives[i];
        const int type = s.kind == Kind::Box ? MM_BOX : s.kind == Kind::Cylinder ? MM_CYLINDER : MM_SPHERE;
        p.transform = s.transform;
        // The shape type shares the flags word with the disabled bit. A disabled solid is still
        // handed over, marked, and not dropped here.
        p.flags = static_cast<uint32_t>(type) | (s.enabled ? 0u : MM_PRIMITIVE_DISABLED);
        mmSetSolidDimensions(&p, type, s.a, s.b, s.c);
    }
    MAv3 t;
    if (!mmPrimitivesMassTensor(primitives.data(), static_cast<int>(primitives.size()), mass, &t))
        throw std::invalid_argument("pdl: solids without volume, or no positive mass, have no inertia");
    return t;
}

Solid At(Solid s, float x, float y, float z)
{
    // Only the translation row changes, so a rotation is kept and repeated calls add up: At(At(s,
    // 1, 0, 0), 2, 0, 0) moves s by 3 along x.
    s.transform[3] = s.transform[3] + MAv4(x, y, z, 0.0f);
    return s;
}

std::vector<uint8_t> Write(const std::vector<Model>& models)
{
    Context context;
    for (const Model& m : models) {
        // The capability is set one way or the other for each model, so a model without a bounding
        // solid does not inherit the setting of the one before.
        if (m.bounding) {
            Bound(*m.bounding);
            mmEnable(MM_CAP_BOUNDING);
        } else {
            mmDisable(MM_CAP_BOUNDING);
        }
        mmBegin(MM_MODE_SOLIDS);
        for (const Solid& s : m.solids)
            Add(s);
        mmEnd();
    }
    const unsigned error = mmGetError();
    if (error != MM_NO_ERROR)
        throw std::runtime_error(std::string("pdl: ") + mmErrorString(error));
    std::vector<uint8_t> block(mmSizeOfModels());
    // The builder writes quadword-aligned records; a scratch buffer of its own alignment.
    std::vector<MAv4> aligned((block.size() + 15) / 16);
    mmCopyModels(reinterpret_cast<char*>(aligned.data()));
    std::memcpy(block.data(), aligned.data(), block.size());
    return block;
}

void SetVersion(std::vector<uint8_t>& block, const char* version)
{
    char field[16] = {};
    std::memcpy(field, version, std::min(std::strlen(version), sizeof field)); // no terminator needed
    // The field fills bytes 16 to 31, so the block must hold at least 32 bytes.
    std::memcpy(block.data() + 16, field, sizeof field);
}

void SetWord(std::vector<uint8_t>& block, size_t offset, uint32_t value) { std::memcpy(block.data() + offset, &value, 4); }

uint32_t GetWord(const std::vector<uint8_t>& block, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, block.data() + offset, 4);
    return v;
}

char* CopyToArena(const std::vector<uint8_t>& block)
{
    // At least 16 bytes are asked for, so an empty block still gets storage.
    char* p = static_cast<char*>(hw::StaticAlloc(static_cast<uint32_t>(block.size() < 16 ? 16 : block.size()), 16, "pdl block"));
    std::memcpy(p, block.data(), block.size());
    return p;
}

MMmodelList* Load(const std::vector<Model>& models)
{
    const std::vector<uint8_t> bytes = Write(models);
    MMmodelList* list = nullptr;
    // The size passed is the block's own length, not the rounded-up reservation.
    const unsigned r = mmResolveModelsSized(CopyToArena(bytes), static_cast<unsigned>(bytes.size()), &list);
    if (list == nullptr)
        throw std::runtime_error(std::string("pdl: ") + mmErrorString(r));
    return list;
}

} // namespace kvpdl

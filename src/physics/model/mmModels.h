// Collision-model blocks: one contiguous, 16-byte aligned block holding a list of models, each a
// short run of 96-byte solid primitives. A block is relocated in place once (mmResolveModels): its
// stored offsets become 32-bit guest addresses and its version becomes "resolved". Every offset,
// index and count is checked against the block before anything is written, so a damaged block is
// refused whole and never read through.
#pragma once

#include "physics/interface/phTypes.h"

#include <cstdint>

enum MMresult : unsigned {
    MM_NO_ERROR = 4096,
    MM_INVALID_ENUM = 4097,
    MM_INVALID_VALUE = 4098,
    MM_INVALID_OPERATION = 4099,
    MM_STACK_OVERFLOW = 4100,
    MM_STACK_UNDERFLOW = 4101,
    MM_OUT_OF_MEMORY = 4102,
    MM_WARNING = 4103,
    MM_INCOMPATIBLE_VERSION = 4104,
    MM_OUT_OF_DATE_VERSION = 4105,
    MM_NOT_PHYSICS_DATA = 4106,
    MM_HEADER_MISMATCH = 4107,
};

enum { MM_BOX = 0, MM_CYLINDER = 1, MM_SPHERE = 2 };
enum { MM_CONTACT = 5, MM_NO_CONTACT = 6 };
enum : uint32_t { MM_PRIMITIVE_DISABLED = 0x80000000u };

// The library's and the public header's version strings (one constant: they cannot differ).
inline constexpr char MM_VERSION[16] = "PDL001.002.003a";
inline constexpr char MM_RESOLVED[9] = "resolved";

struct alignas(16) PHprimitive {
    MAv3 dimensions; // box: half-extents; cylinder: radius, half-height; sphere: radius
    MAm4 transform;  // primitive to model: quadwords 0-2 its axes, 3 its centre
    uint32_t flags;  // bits 0-7 type, 8-15 material, bit 31 disabled
    float material1;
    float material2;
    float material6;
};
static_assert(sizeof(PHprimitive) == 96);

struct PHcollisionModel {
    uint32_t count;
    uint32_t primitives; // stored: offset from this entry; resolved: guest address
    float boundingRadius;
    char pad[4];         // "Pad!"
};
static_assert(sizeof(PHcollisionModel) == 16);

struct MMmodelList {
    uint32_t modelCount;
    uint32_t primitiveCount;
    uint32_t models;     // stored: 32; resolved: guest address of the model table
    uint32_t primitives; // stored: 32 + 16 N; resolved: guest address of the primitive area
    char version[16];
};
static_assert(sizeof(MMmodelList) == 32);

// The version check of a 16-byte version field: 4096, 4104, 4105 or 4106.
unsigned mmCheckVersion(const char field[16]);

// Relocates a block in place; *out is the model list, or null when the block is refused.
// The block must lie in main memory. The sized form is the loader of files and packages: it also
// refuses a block whose header claims more bytes than size.
unsigned mmResolveModels(char* block, MMmodelList** out);
unsigned mmResolveModelsSized(char* block, unsigned size, MMmodelList** out);
// The checks mmResolveModelsSized makes on a stored block of size bytes, changing nothing and
// asking nothing of where the block lies (a loader checks a whole file before relocating any of
// it): MM_NO_ERROR or MM_OUT_OF_DATE_VERSION when the block would resolve, else the refusal. A
// block already resolved is refused: a stored file never holds one.
unsigned mmCheckModelsSized(const char* block, unsigned size);

PHcollisionModel* mmGetModel(MMmodelList* list, int i);
int mmModelsCount(MMmodelList* list);
int mmSizeOfPHcollisionModel();
const char* mmErrorString(unsigned code);

// Accessors over resolved models and their primitives.
int phCMGetCount(PHcollisionModel* model);
int phCMSizeof();
int phCMSizeofPrimitive();
void phCMCopy(PHcollisionModel* dst, PHcollisionModel* src);
void phCMSetSinglePrimitive(PHcollisionModel* model);
PHprimitive* phCMGetPrimitive(PHcollisionModel* model, int i);
void phCMCopyPrimitive(PHprimitive* dst, PHprimitive* src);
void phCMPrimitiveGetTransform(PHprimitive* p, MAm4* out);
void phCMPrimitiveGetBox(PHprimitive* p, MAv3* out);
float phCMPrimitiveGetCylinderRadius(PHprimitive* p);
float phCMPrimitiveGetCylinderHeight(PHprimitive* p);
int phCMPrimitiveGetMaterial(PHprimitive* p);
void phCMPrimitiveSetMaterial(PHprimitive* p, unsigned char material);

inline int mmPrimitiveType(const PHprimitive* p) { return static_cast<int>(p->flags & 0xFFu); }
inline bool mmPrimitiveDisabled(const PHprimitive* p) { return (p->flags & MM_PRIMITIVE_DISABLED) != 0; }

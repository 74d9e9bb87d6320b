// Shadow volumes: each caster carries a shadow model (positions, face normals, edges and cap
// triangles); for a light the builder extrudes the silhouette down to a ground plane under the
// caster and writes the volume as quantised ShadowGps2 vertices into an editable model. The
// design choice: a stored model is checked whole (table bounds and every index) when it is
// relocated, and the builder never writes past the batches the volume was made with, so a bad
// package or an undersized volume costs a shadow, never memory.
#pragma once

#include "Renderer/ModifiableModel.h"
#include "system/Maths.h"
#include "system/Types.h"

struct ShadowModel {
    struct Edge { u16 position1, position2, normal1, normal2, flags; };
    struct Poly { u16 positions[3]; u16 normal; };
    s16 numPositionTableEntries;
    s16 version;
    u32 positionTable; // offsets from the model until resolved, then guest addresses
    s32 numNormalTableEntries;
    u32 normalTable;
    s32 numEdgeTableEntries;
    u32 edgeTable;
    s32 numPolyTableEntries;
    u32 polyTable;
};
static_assert(sizeof(ShadowModel) == 32);
static_assert(sizeof(ShadowModel::Edge) == 10 && sizeof(ShadowModel::Poly) == 8);

struct ShadowFile {
    char id[4];
    s32 version;
    u32 model; // offset from the file, then the guest address of its ShadowModel
    s32 strLength;
    char objectName[1];
};
constexpr u32 kShadowFileHeader = 16;

struct ShadowInstanceData {
    MAm4 instanceToWorld;
    MAv4 scale;
};

// Relocates a model of uLength bytes in place; false (the reason in shadowLastError) when a
// table lies outside it, a count is negative, the version is not 0 or 1, a version-0 model has
// poly words, or an edge or poly names a position or normal that does not exist.
bool resolvePointers(ShadowModel* model, unsigned int uLength);
// The same for a stand-alone file: its model offset first, then the model.
bool resolvePointers(ShadowFile* file, unsigned int uLength);
const char* shadowLastError();

const Vector3_32* shadowPositions(const ShadowModel* m);
const Vector3_32* shadowNormals(const ShadowModel* m);
const ShadowModel::Edge* shadowEdges(const ShadowModel* m);
const ShadowModel::Poly* shadowPolys(const ShadowModel* m);
int getShadowModelEdgeCount(const ShadowModel* m);

int batchesRequired(const ShadowModel* model, const ShadowInstanceData* instance, MAv4 light);
ModifiableModel* createShadowVolumeModel(unsigned int numBatches);
void deleteShadowVolumeModel(ModifiableModel* volume);
// Fills the volume; returns the batches used and the dequantisation scale and translation. A
// light that does not point down (y >= 0) leaves an empty volume; a volume too small for the
// shadow gets as much of it as fits.
int makeShadow(ModifiableModel* volume, const ShadowModel* model, const ShadowInstanceData* instance, MAv4 light,
               MAv4* scale, MAv4* translate);
MAv4 getShadowBoundingSphere(const ShadowModel* model, const ShadowInstanceData* instance, MAv4 light);
void freeShadowCache();

constexpr u32 kShadowBatchEntries = 42;
constexpr u16 kShadowNoKick = 0x80;
extern bool enableShadows;
extern float shadowDepthHack_g;
extern int markEdgeLow, markEdgeHigh;

// The stencil step's ambient: a = (int)(max(ambient.x, y, z) x 128) with bit 0 cleared; TEXA
// takes TA0 = a with AEM set and TEST passes alpha GREATER than a / 2 (failing pixels write
// colour only) with depth ALWAYS; the post-shadow packet's stencil step is rewritten with both.
void setShadowAmbient(MAv4 ambient);
u32 shadowAmbientAlpha();
u64 shadowAmbientTexa();
u64 shadowAmbientTest();

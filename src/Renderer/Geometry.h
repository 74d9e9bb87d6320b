// Run-time geometry: models made of buffers whose raw geometry is already laid out as VIF1
// upload batches (header, set-up templates, vertex streams, reset, footer) in one of four
// encoding formats, either built here (newModel) or relocated from stored blocks. The design
// choice: a stored block is checked whole against its length and the material table before any
// offset becomes a pointer, so a damaged block is refused and never half-relocated.
#pragma once

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Model.h"
#include "system/Maths.h"
#include "system/Types.h"

class IStream;

struct ConvertedGeometry {
    u32 numRendererModels;
    hw::GPtr<RendererModel> model[1];
};

enum EncodingFormat : u8 { GPS2_FORMAT = 0, PPS2_FORMAT = 3, HIGPS2_FORMAT = 4, SHADOWGPS2_FORMAT = 5 };

// Entries per batch of each format (0 for the formats that do not exist).
u32 entriesPerBatch(unsigned char format);
// Bytes of one batch of k entries.
u32 batchSize(unsigned char format, u32 k);

struct GeometryDescription {
    u32 numEntries;
    u8 encodingFormat;
};
struct ModelBufferDescription {
    Material* material;
    GeometryDescription geometry;
};
struct ModelDescription {
    const MAv4* scale;
    u32 numBuffers;
    const ModelBufferDescription* buffer;
};

// Bytes of the batches of n entries (without the padding to 16 bytes).
unsigned int rawGeometrySize(unsigned char format, unsigned int numEntries);
// Heap block (alignment 128, padded to 16 bytes) with every batch's templates written and its
// data zero; null for formats 1, 2 and above 5 or for 0 entries.
unsigned char* newRawGeometry(unsigned char format, unsigned int numEntries);
unsigned char* newRawPps2Geometry(unsigned int numEntries);
void deleteRawGeometry(unsigned char* raw, unsigned char format);
// Writes the templates of one batch of k entries at p (the data stays as it is).
void writeBatchTemplates(unsigned char format, unsigned char* p, u32 k);

GeometryBuffer* newGeometryBuffer(const GeometryDescription* d, TextureClump* clump, GeometryBuffer* b);
void initialiseModelBuffer(ModelBuffer* m, const ModelBufferDescription* d, GeometryBuffer* g);
RendererModel* newModel(const ModelDescription* d);
void deleteModel(RendererModel* model);

// Relocates a stored geometry block of uLength bytes in place against a material table; false
// (and the reason in geometryLastError) when the table is empty or any offset, index, format or
// size does not fit.
bool resolvePointers(ConvertedGeometry* g, const Tsm* t, unsigned int uLength);
bool resolvePointers(ConvertedGeometry* g, const SCompiledTsdHeader* h, unsigned int uLength);
const char* geometryLastError();
// The checks resolvePointers makes on a stored block (all but the material table), changing
// nothing; false with the reason in geometryLastError.
bool checkGeometry(const ConvertedGeometry* g, unsigned int uLength);

// The exporter writes three kinds of geometry file (Gps2 ".gps", Cps2 and Kps2) in one container:
// an exporter header whose only words read are at byte 12, past the block it sizes, and the
// geometry offset 264 bytes further; the ConvertedGeometry lies 16 bytes into the section at
// that offset + 4. Each loader reads its file and returns the first model, or null when the file
// is missing, damaged or names no model; the reason, after the file's name, is printed and kept
// in geometryLastError. The block stays allocated for the run.
RendererModel* loadLod0FromGps2(const char* pszPath, const SCompiledTsdHeader* h);
RendererModel* loadLod0FromGps2(const char* pszPath, const Tsm* t);
RendererModel* loadLod0FromCps2(const char* pszPath, const SCompiledTsdHeader* h);
RendererModel* loadLod0FromCps2(const char* pszPath, const Tsm* t);
RendererModel* loadLod0FromKps2(const char* pszPath, const SCompiledTsdHeader* h);
RendererModel* loadLod0FromKps2(const char* pszPath, const Tsm* t);
// The one reading of the container, from a stream already open (the loaders above, kvcheck and
// the fuzz target); *ppBlock (when given) receives the block it allocated. The reason of a
// refusal is kept in geometryLastError without a file name.
RendererModel* loadLod0FromExport(IStream* pStream, const Tsm* t, void** ppBlock = nullptr);
inline RendererModel* loadLod0FromGps2(IStream* pStream, const Tsm* t, void** ppBlock = nullptr) {
    return loadLod0FromExport(pStream, t, ppBlock);
}

// Offsets in an exported geometry file.
constexpr u32 kGpsSkipOffset = 12, kGpsSkippedBlock = 264, kGpsGeometryStart = 16;

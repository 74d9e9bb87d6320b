/*
 * Builds and loads models whose vertex data is stored as ready-made VIF1 batches. On the building
 * side a format and an entry count give a size, a zeroed heap block of that size, and templates
 * written batch by batch, leaving gaps for the vertex streams. On the loading side a stored block
 * is read from a stream, checked whole, relocated in place, and its first model returned. Both
 * sides rely on the same per-format size formulas, which must match the templates byte for byte.
 * Failures on the loading side put their reason in one shared text buffer, which the next load or
 * check overwrites.
 */
#include "Renderer/Geometry.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Renderer/RelocationClaims.h"
#include "System/File.h"
#include "System/Heap/Heap.h"
#include "System/IStream.h"

namespace {

char gs_szGeometryError[320] = "";

// Returns false so that a check can record its reason and fail in one statement; pointer functions
// add ", nullptr" after the call. The format may hold at most one conversion, %llu, because just
// one value is passed. Text longer than the buffer is cut and still terminated.
bool Refuse(const char* pszFormat, unsigned long long a = 0) {
    std::snprintf(gs_szGeometryError, sizeof gs_szGeometryError, pszFormat, a);
    return false;
}

constexpr u32 Up4(u32 x) { return (x + 3) & ~3u; }

// VIF codes of the batch templates.
constexpr u32 kNop = 0, kStmodNormal = 0x05000000, kStmodOffset = 0x05000001, kStrow = 0x30000000,
              kMscnt = 0x17000000, kStcycl11 = 0x01000101, kStcycl31 = 0x01000103, kStcycl41 = 0x01000104,
              kStcycl42 = 0x01000204;
constexpr u32 kV3_16 = 0x69, kV3_32 = 0x68, kV4_8 = 0x6E, kV4_16 = 0x6D, kV2_16 = 0x65;
// kTwoTo23 and kStFloat are the bit patterns of 8388608.0 and 2048.0. Adding a 16-bit integer n to
// those bits yields the float 8388608 + n or 2048 + n/4096, so the VIF converts integers while
// unpacking, with no work for the microprogram.
constexpr u32 kQuantisedW = 0x4B007F82, kTwoTo23 = 0x4B000000, kStFloat = 0x45000000;

// The bits 0xC000 make the address relative to TOPS, the current half of the double buffer, and
// make narrow data zero-extended. The count field has 8 bits; the largest count used is 50, for
// the two V4-16 vectors of each of 25 particles.
constexpr u32 Unpack(u32 code, u32 count, u32 address) {
    return code << 24 | (count & 0xFF) << 16 | 0xC000 | address;
}

// Write cursor over one batch. It does no bounds check, so the caller must provide batchSize
// bytes. Skip leaves the bytes it passes untouched, which is where the vertex data goes.
class CWords {
public:
    explicit CWords(unsigned char* p) : m_p(p) {}
    void Put(u32 w) {
        std::memcpy(m_p, &w, 4);
        m_p += 4;
    }
    void Skip(u32 bytes) { m_p += bytes; }
    // STROW is followed by four data words, one per component, so x and y get no offset and just z
    // and w are shifted.
    void Row(u32 z, u32 w) {
        Put(kStrow);
        Put(0);
        Put(0);
        Put(z);
        Put(w);
    }

private:
    unsigned char* m_p;
};

} // namespace

// The 0 for an unknown format doubles as the validity test for the size, free and checking code. A
// full batch takes one header quadword plus three per entry (1 + 3 * 42 = 127), or four per
// particle (1 + 4 * 25 = 101).
u32 entriesPerBatch(unsigned char format) {
    switch (format) {
    case GPS2_FORMAT: case HIGPS2_FORMAT: case SHADOWGPS2_FORMAT: return 42;
    case PPS2_FORMAT: return 25;
    default: return 0;
    }
}

// The constant part counts the template words and the rest the streams, so any change to
// writeBatchTemplates must be matched here. Three 16-bit values take 6 bytes per entry, and an odd
// k needs 2 bytes of padding because VIF codes sit on word boundaries: a GPS2 batch of 1 entry is
// 80 + 8 + 8 = 96 bytes.
u32 batchSize(unsigned char format, u32 k) {
    switch (format) {
    case GPS2_FORMAT: return 80 + Up4(6 * k) + 8 * k;
    case PPS2_FORMAT: return 36 + 32 * k;
    case HIGPS2_FORMAT: return 80 + 20 * k;
    case SHADOWGPS2_FORMAT: return 60 + Up4(6 * k) + 8 * k;
    default: return 0;
    }
}

// Full batches plus one shorter batch for the remainder. For 43 GPS2 entries that is one batch of
// 42 (80 + 252 + 336 = 668 bytes) and one of 1 (96 bytes), 764 in all. The early return also keeps
// an unknown format from dividing by zero.
unsigned int rawGeometrySize(unsigned char format, unsigned int numEntries) {
    u32 per = entriesPerBatch(format);
    if (!per) return 0;
    u32 full = numEntries / per, rest = numEntries % per;
    return full * batchSize(format, per) + (rest ? batchSize(format, rest) : 0);
}

// The VIF keeps its cycle, mode and row settings from one code to the next, so the order of the
// words matters and each batch must leave the settings as the next batch's header expects them.
void writeBatchTemplates(unsigned char format, unsigned char* p, u32 k) {
    CWords w(p);
    w.Put(Unpack(kV4_8, 1, 0));
    w.Put(k & 0xFF); // the V4-8 data: k, 0, 0, 0
    switch (format) {
    case GPS2_FORMAT:
    case SHADOWGPS2_FORMAT:
        w.Put(kStmodOffset);
        w.Put(kStcycl31);
        w.Row(kTwoTo23, kQuantisedW);
        w.Put(Unpack(kV3_16, k, 1));
        w.Skip(Up4(6 * k));
        if (format == GPS2_FORMAT) {
            w.Put(Unpack(kV4_8, k, 2));
            w.Skip(4 * k);
            // Replaces the row before the third stream; with the first row still loaded, z and w
            // would get the wrong offsets.
            w.Row(0, kStFloat);
            w.Put(Unpack(kV2_16, k, 3));
            w.Skip(4 * k);
        } else {
            w.Put(Unpack(kV4_16, k, 2));
            w.Skip(8 * k);
            // The shadow format carries no texture coordinates: an UNPACK here would swallow
            // the words after it as data, so its place holds a NOP.
            w.Put(kNop);
        }
        w.Put(kMscnt);
        // Back to plain unpacking, otherwise the row would also be added to the header of the next
        // batch.
        w.Put(kStmodNormal);
        break;
    case HIGPS2_FORMAT:
        // The 32-bit positions are unpacked before offset mode is switched on, so they arrive
        // unchanged; the row applies to the two later streams.
        w.Put(kStcycl31);
        w.Put(Unpack(kV3_32, k, 1));
        w.Skip(12 * k);
        w.Put(kStmodOffset);
        w.Row(kTwoTo23, kQuantisedW);
        w.Put(Unpack(kV4_8, k, 2));
        w.Skip(4 * k);
        w.Row(0, kStFloat);
        w.Put(Unpack(kV2_16, k, 3));
        w.Skip(4 * k);
        w.Put(kMscnt);
        w.Put(kStmodNormal);
        break;
    case PPS2_FORMAT:
        // Colours go right after the positions, while CL 4 WL 1 still spaces them one particle
        // (four quadwords) apart; under CL 4 WL 2 they would land two to a particle.
        w.Put(kStcycl41);
        w.Put(Unpack(kV3_32, k, 1));
        w.Skip(12 * k);
        w.Put(Unpack(kV4_8, k, 4));
        w.Skip(4 * k);
        // From here two quadwords are written and two skipped, so the 2k vectors fill quadwords 2
        // and 3 of each particle, between its position at 1 and its colour at 4.
        w.Put(kStcycl42);
        w.Put(Unpack(kV4_16, 2 * k, 2));
        w.Skip(16 * k);
        w.Put(kMscnt);
        break;
    default: return;
    }
    // Restores one-to-one writing for whatever is unpacked next, the header of the following batch
    // included.
    w.Put(kStcycl11);
}

unsigned char* newRawGeometry(unsigned char format, unsigned int numEntries) {
    u32 size = rawGeometrySize(format, numEntries);
    if (!size) return nullptr;
    u32 padded = (size + 15) & ~15u;
    auto* raw = static_cast<unsigned char*>(HeapAllocate(padded, 128));
    if (!raw) return nullptr;
    // Clears the whole padded block first: the templates skip over the stream areas, and the zero
    // words of the final padding read as VIF NOPs when they are sent.
    std::memset(raw, 0, padded);
    u32 per = entriesPerBatch(format);
    unsigned char* p = raw;
    for (u32 left = numEntries; left; ) {
        u32 k = left < per ? left : per;
        writeBatchTemplates(format, p, k);
        p += batchSize(format, k);
        left -= k;
    }
    return raw;
}

unsigned char* newRawPps2Geometry(unsigned int numEntries) { return newRawGeometry(PPS2_FORMAT, numEntries); }

void deleteRawGeometry(unsigned char* raw, unsigned char format) {
    if (entriesPerBatch(format)) HeapFree(raw);
}

// Fills b in place and returns it; the raw block is a separate allocation owned by the buffer. For
// 43 GPS2 entries the 764 bytes round up to 48 quadwords.
GeometryBuffer* newGeometryBuffer(const GeometryDescription* d, TextureClump* clump, GeometryBuffer* b) {
    b->rawGeometry = newRawGeometry(d->encodingFormat, d->numEntries);
    b->numEntries = d->numEntries;
    b->textureClump = clump;
    b->encodingFormat = d->encodingFormat;
    // Rounded up: the padding belongs to the block, and the last batch's footer must be sent.
    b->quadwordSize = static_cast<u16>((rawGeometrySize(d->encodingFormat, d->numEntries) + 15) / 16);
    b->previousInstance.tag = nullptr;
    b->previousInstance.frame = 0xFFFFFFFFu;
    b->previousInstance.ITOP = nullptr;
    b->instanceDataSize = 0;
    return b;
}

void initialiseModelBuffer(ModelBuffer* m, const ModelBufferDescription* d, GeometryBuffer* g) {
    m->material = d->material;
    m->geometry = newGeometryBuffer(&d->geometry, textureClump(d->material), g);
}

// One allocation holds the 20-byte model header, n 8-byte model buffers and then n 28-byte
// geometry buffers: for n = 2 it is 92 bytes, with the geometry buffers starting at 36. Each raw
// geometry block is allocated separately.
RendererModel* newModel(const ModelDescription* d) {
    u32 n = d->numBuffers;
    auto* model = static_cast<RendererModel*>(HeapAllocate(20 + 36 * n, 16));
    if (!model) return nullptr;
    std::memset(static_cast<void*>(model), 0, 20 + 36 * n);
    const float* v = d->scale->m_Vector;
    model->scale = UnalignedVector{v[0], v[1], v[2], v[3]};
    model->numBuffers = static_cast<u16>(n);
    model->objectFlags = 0;
    auto* geometry = reinterpret_cast<GeometryBuffer*>(reinterpret_cast<unsigned char*>(model) + 20 + 8 * n);
    for (u32 i = 0; i < n; ++i) initialiseModelBuffer(&model->buffer[i], &d->buffer[i], &geometry[i]);
    return model;
}

// Only for models from newModel. A model from a stored block lies inside that block, so it is not
// a heap allocation of its own. The raw blocks go first, since their pointers are kept in the
// memory freed last.
void deleteModel(RendererModel* model) {
    if (!model) return;
    for (u32 i = 0; i < model->numBuffers; ++i) {
        GeometryBuffer* g = model->buffer[i].geometry.get();
        if (g) deleteRawGeometry(g->rawGeometry.get(), g->encodingFormat);
    }
    HeapFree(model);
}

const char* geometryLastError() { return gs_szGeometryError; }

namespace {

// Compares size with what remains after offset, rather than adding the two, so a huge value cannot
// wrap round and pass.
bool Fits(u64 offset, u64 size, u32 length, u32 align) {
    return offset <= length && size <= length - offset && offset % align == 0;
}
u32 Word(const ConvertedGeometry* g, u64 offset) {
    u32 v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(g) + offset, 4);
    return v;
}

// Works on offsets relative to g and changes nothing. Each record is range-checked before its
// fields are read, and the claims refuse records that overlap. A block with 0 models passes; the
// loader rejects that case itself.
bool CheckGeometry(const ConvertedGeometry* g, u32 uLength) {
    if (!Fits(0, 4, uLength, 4)) return Refuse("the block is shorter than its model count");
    u32 n = g->numRendererModels;
    if (!Fits(4, 4ull * n, uLength, 4)) return Refuse("%llu models run past the block", n);
    CRelocationClaims claims(uLength);
    if (!claims.Ready()) return Refuse("no memory to check the block");
    claims.Claim(0, 4 + 4ull * n);
    // Both ends carry on across models, so the buffers of a later model must also lie after those
    // of the earlier ones.
    u64 uModelEnd = 0, uBufferEnd = 0;
    for (u32 i = 0; i < n; ++i) {
        u64 m = Word(g, 4 + 4ull * i);
        if (!Fits(m, 20, uLength, 4)) return Refuse("model %llu lies outside the block", i);
        u32 uBuffers = Word(g, m + 16) & 0xFFFF;
        if (!Fits(m, 20 + 8ull * uBuffers, uLength, 4)) return Refuse("model %llu runs past the block", i);
        // Models and geometry buffers are stored in order, each once, so none is relocated twice.
        if ((i > 0 && m < uModelEnd) || !claims.Claim(m, 20 + 8ull * uBuffers))
            return Refuse("model %llu overlaps another record", i);
        uModelEnd = m + 20 + 8ull * uBuffers;
        for (u32 k = 0; k < uBuffers; ++k) {
            u64 b = Word(g, m + 20 + 8ull * k);
            if (!Fits(b, sizeof(GeometryBuffer), uLength, 4))
                return Refuse("a geometry buffer of model %llu lies outside the block", i);
            if ((uBufferEnd && b < uBufferEnd) || !claims.Claim(b, sizeof(GeometryBuffer)))
                return Refuse("a geometry buffer of model %llu is shared or overlaps another record", i);
            uBufferEnd = b + sizeof(GeometryBuffer);
            u32 uRaw = Word(g, b), uEntries = Word(g, b + 4);
            const auto* stored = reinterpret_cast<const GeometryBuffer*>(reinterpret_cast<const unsigned char*>(g) + b);
            u8 format = stored->encodingFormat;
            if (!entriesPerBatch(format)) return Refuse("a geometry buffer of model %llu has an unknown format", i);
            // Keeps the 32-bit size arithmetic from overflowing: at this limit the largest format,
            // PPS2, needs about 671,088 batches of 836 bytes, some 561 million bytes.
            if (uEntries > 0xFFFFFF) return Refuse("a geometry buffer of model %llu has too many entries", i);
            u64 uBytes = 16ull * stored->quadwordSize;
            if (uBytes < rawGeometrySize(format, uEntries) || !Fits(uRaw, uBytes, uLength, 16))
                return Refuse("the raw geometry of model %llu lies outside the block", i);
        }
    }
    return true;
}

} // namespace

bool checkGeometry(const ConvertedGeometry* g, unsigned int uLength) {
    gs_szGeometryError[0] = 0;
    return g && CheckGeometry(g, uLength);
}

// Call it once per block: afterwards the fields hold addresses, which a second call would take for
// offsets. The empty-table test comes first because the material lookup divides by the number of
// materials.
bool resolvePointers(ConvertedGeometry* g, const Tsm* t, unsigned int uLength) {
    gs_szGeometryError[0] = 0;
    if (!t || t->numMaterials == 0) return Refuse("the material table is empty");
    if (!g || !CheckGeometry(g, uLength)) return false;
    u32 base = hw::ToGuest(g);
    for (u32 i = 0; i < g->numRendererModels; ++i) {
        // The model pointer must be relocated before its buffers can be reached, and likewise each
        // buffer before its raw geometry.
        g->model[i] = hw::GPtr<RendererModel>::FromGuest(base + g->model[i].guest());
        RendererModel* m = g->model[i].get();
        for (u32 k = 0; k < m->numBuffers; ++k) {
            ModelBuffer& mb = m->buffer[k];
            mb.geometry = hw::GPtr<GeometryBuffer>::FromGuest(base + mb.geometry.guest());
            // Until now the field holds an index, which wraps round the table: index 6 with 4
            // materials picks material 2.
            mb.material = t->material[mb.material.guest() % t->numMaterials];
            GeometryBuffer* gb = mb.geometry.get();
            gb->rawGeometry = hw::GPtr<unsigned char>::FromGuest(base + gb->rawGeometry.guest());
            // A material without a textured substance draws from no clump.
            gb->textureClump = textureClump(mb.material.get());
        }
    }
    return true;
}

bool resolvePointers(ConvertedGeometry* g, const SCompiledTsdHeader* h, unsigned int uLength) {
    return resolvePointers(g, h ? tsm(h) : nullptr, uLength);
}

// The caller gets the block through ppBlock and must free that, not the returned model, which lies
// inside it. On failure the block is freed here and ppBlock stays null.
RendererModel* loadLod0FromExport(IStream* s, const Tsm* t, void** ppBlock) {
    gs_szGeometryError[0] = 0;
    if (ppBlock) *ppBlock = nullptr;
    u64 uLength = s->GetLength();
    u32 a = 0, o = 0;
    if (uLength < kGpsSkipOffset + 4) return Refuse("the file is shorter than its header"), nullptr;
    s->MoveTo(kGpsSkipOffset);
    if (s->Read(&a, 4) != 4) return Refuse("the file is shorter than its header"), nullptr;
    // Computed in 64 bits so that a damaged length word cannot wrap. With a = 100 the geometry
    // offset is read at 12 + 4 + 100 + 4 + 264 = 384.
    u64 uAt = kGpsSkipOffset + 4ull + a + 4 + kGpsSkippedBlock;
    if (uAt + 4 > uLength) return Refuse("the geometry offset lies past the end of the file"), nullptr;
    s->MoveTo(static_cast<unsigned>(uAt));
    if (s->Read(&o, 4) != 4) return Refuse("the geometry offset cannot be read"), nullptr;
    u64 uStart = static_cast<u64>(o) + 4;
    if (uStart + kGpsGeometryStart + 4 > uLength)
        return Refuse("the geometry block (offset %llu) lies past the end of the file", o), nullptr;
    u32 uBlock = static_cast<u32>(uLength - uStart);
    void* p = HeapAllocate(uBlock, 128);
    if (!p) return Refuse("the geometry block (%llu bytes) does not fit in the heap", uBlock), nullptr;
    s->MoveTo(static_cast<unsigned>(uStart));
    // The block is aligned to 128 and g starts 16 bytes in, so raw geometry whose offset from g is
    // a multiple of 16 is also quadword-aligned in memory, as DMA requires.
    auto* g = reinterpret_cast<ConvertedGeometry*>(static_cast<unsigned char*>(p) + kGpsGeometryStart);
    bool bOk = s->Read(p, uBlock) == uBlock;
    if (!bOk) Refuse("the geometry block cannot be read");
    else if (!resolvePointers(g, t, uBlock - kGpsGeometryStart)) bOk = false;
    else if (g->numRendererModels == 0) bOk = Refuse("the file holds no model");
    if (!bOk) {
        HeapFree(p);
        return nullptr;
    }
    if (ppBlock) *ppBlock = p;
    return g->model[0].get();
}

namespace {

// The reason of a refusal after the file's name, so that whoever reads geometryLastError (or the
// log) knows which file to mend.
RendererModel* LoadExport(const char* pszPath, const Tsm* t) {
    RendererModel* m = nullptr;
    CFile file;
    if (!file.Open(pszPath, CFILE_READ)) {
        Refuse("the file does not open");
    } else {
        m = loadLod0FromExport(&file, t);
        file.Close();
    }
    if (!m) {
        // Assembled in a local buffer because the reason is itself read from gs_szGeometryError,
        // and writing the path there first would destroy it. The loop keeps one byte for the
        // terminator, so a very long path shortens or displaces the reason.
        char szText[sizeof gs_szGeometryError];
        size_t uAt = 0;
        for (const char* pszPart : {pszPath, ": ", static_cast<const char*>(gs_szGeometryError)})
            for (const char* c = pszPart; *c && uAt + 1 < sizeof szText; ++c) szText[uAt++] = *c;
        szText[uAt] = 0;
        std::memcpy(gs_szGeometryError, szText, uAt + 1);
        std::printf("%s\n", gs_szGeometryError);
    }
    return m;
}

} // namespace

RendererModel* loadLod0FromGps2(const char* pszPath, const Tsm* t) { return LoadExport(pszPath, t); }
RendererModel* loadLod0FromCps2(const char* pszPath, const Tsm* t) { return LoadExport(pszPath, t); }
RendererModel* loadLod0FromKps2(const char* pszPath, const Tsm* t) { return LoadExport(pszPath, t); }

// A null header becomes a null table, which is refused as empty once the file's own header has
// been read.
RendererModel* loadLod0FromGps2(const char* pszPath, const SCompiledTsdHeader* h) {
    return LoadExport(pszPath, h ? tsm(h) : nullptr);
}
RendererModel* loadLod0FromCps2(const char* pszPath, const SCompiledTsdHeader* h) {
    return LoadExport(pszPath, h ? tsm(h) : nullptr);
}
RendererModel* loadLod0FromKps2(const char* pszPath, const SCompiledTsdHeader* h) {
    return LoadExport(pszPath, h ? tsm(h) : nullptr);
}

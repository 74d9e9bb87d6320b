/*
 * Turns successive wheel samples into quads in two vertex stores. Update joins a sample to the one
 * before it and offers the segment to both queues; Render empties one queue into the model of the
 * same index through AddSkidMark, submits that model and switches to the other. A segment is thus
 * written to the two models on different Render calls, and each model's ring advances separately.
 */
#include "Sfx/SfxSkidmark.h"

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Sfx/SfxLog.h"
#include "Sfx/SfxModelVertices.h"

using sfxv::HiGps2;

RendererModel* CSkidmark::CreateNewRenderModel(unsigned int numEntries, unsigned int material, SCompiledTsdHeader* tsc) {
    const MAv4 scale(1.0f, 1.0f, 1.0f, 0.0f);
    // Without the set (the disc lacks it, which the renderer has reported) no material is looked up.
    const ModelBufferDescription buffer{tsc ? materialFromTsc(tsc, material) : nullptr, {numEntries, HIGPS2_FORMAT}};
    const ModelDescription d{&scale, 1, &buffer};
    return newModel(&d);
}

CSkidmark::CSkidmark(SCompiledTsdHeader* tsc, unsigned int material) : m_pTsc(tsc) {
    for (u32 b = 0; b < 2; ++b) {
        m_pRendererModel[b] = CreateNewRenderModel(kVertices, material, tsc);
        if (m_pRendererModel[b]) m_pModifiableModel[b] = newModifiableModel(m_pRendererModel[b]);
        // The vertices start with the skip flag set, so the strip draws nothing until marks are
        // written. The colour bytes are set only here: AddSkidMark changes just the fourth byte.
        for (u32 i = 0; i < kVertices; ++i) {
            unsigned char* raw = BatchOf(b, i);
            if (!raw) break;
            const u32 e = i % sfxv::kBatchEntries;
            sfxv::PutFloats(HiGps2::Position(raw, e), 0.0f, 1000.0f, 0.0f);
            unsigned char* n = HiGps2::Normal(raw, e);
            n[0] = sfxv::kNeutral[0], n[1] = sfxv::kNeutral[1], n[2] = sfxv::kNeutral[2], n[3] = sfxv::kAdcSet;
            sfxv::PutU16(HiGps2::St(raw, e), 0, 0);
        }
    }
}

CSkidmark::~CSkidmark() {
    for (u32 b = 0; b < 2; ++b) delete m_pModifiableModel[b];
    for (u32 b = 0; b < 2; ++b) deleteModel(m_pRendererModel[b]);
}

// Gives the start of the batch that holds vertex i; callers still take i % kBatchEntries to find
// the entry in it.
unsigned char* CSkidmark::BatchOf(u32 b, u32 i) const { return b < 2 ? sfxv::Batch(m_pModifiableModel[b], i) : nullptr; }

void CSkidmark::Update(const Vector3_32& position, const Vector3_32& axis, bool onGround) {
    // A segment needs ground contact at both ends, so the first sample after landing only sets the
    // start point.
    const bool bMarking = m_bDrawing && m_bLastPositionIsOnTheGround && onGround;
    // Model units are thousandths of a world unit.
    if (bMarking && !m_bMarking) SfxLogEffect(m_pszLogName, position.x * 0.001f, position.y * 0.001f, position.z * 0.001f);
    m_bMarking = bMarking;
    if (bMarking) {
        // Each queue is emptied on every second Render, so its 10 places allow five marking
        // updates per Render before segments are dropped.
        for (tCSkidmarkQueue& q : m_Queue) {
            // A full queue drops the segment: a gap in that model's marks only.
            if (q.NumberOfElements >= kQueueSize) continue;
            tCSkidmarkQueueElement& e = q.Elements[q.NumberOfElements++];
            e.Position[0] = m_vLastPosition;
            e.Axis[0] = m_vLastAxis;
            e.Position[1] = position;
            e.Axis[1] = axis;
        }
    }
    // Stored even when nothing is marked, so that marking starts from the latest sample and not
    // from a stale one.
    m_vLastPosition = position;
    m_vLastAxis = axis;
    m_bLastPositionIsOnTheGround = onGround;
}

u32 CSkidmark::GetNewVertex(u32 b) {
    u32& v = m_uiCurrentVertex[b & 1];
    // The position moves on before use: the first segment lands at 4, and position 0 is filled
    // after the wrap from 1396. Position 40 maps to vertex 42, so the last two entries of a
    // 42-entry batch are passed over and keep their skip flag.
    v += 4;
    if (v >= kRingSize) v = 0;
    return VertexOfRingPosition(v);
}

void CSkidmark::AddSkidMark(const Vector3_32& p0, const Vector3_32& a0, const Vector3_32& p1, const Vector3_32& a1) {
    const float h = static_cast<float>(m_uiMarkWidth >> 1);
    const u32 b = m_uiDrawBuffer & 1;
    const u32 n = GetNewVertex(b);
    struct Corner {
        const Vector3_32& p;
        const Vector3_32& a;
        float sign;
        u16 s, t;
        u8 adc;
    };
    // The flag on the first two corners keeps the strip from joining this quad to the one before;
    // the third and fourth corners each complete a triangle.
    const Corner corners[4] = {{p0, a0, -1.0f, 0, 0, sfxv::kAdcSet},
                               {p0, a0, 1.0f, 4096, 0, sfxv::kAdcSet},
                               {p1, a1, -1.0f, 0, 4096, sfxv::kAdcClear},
                               {p1, a1, 1.0f, 4096, 4096, sfxv::kAdcClear}};
    for (u32 k = 0; k < 4; ++k) {
        unsigned char* raw = BatchOf(b, n + k);
        if (!raw) return;
        const u32 e = (n + k) % sfxv::kBatchEntries;
        const Corner& c = corners[k];
        const float s = c.sign * h;
        sfxv::PutFloats(HiGps2::Position(raw, e), c.p.x + s * c.a.x, c.p.y + s * c.a.y, c.p.z + s * c.a.z);
        sfxv::PutU16(HiGps2::St(raw, e), c.s, c.t);
        HiGps2::Normal(raw, e)[3] = c.adc;
    }
}

void CSkidmark::Render() {
    const u32 q = m_uiDrawBuffer & 1;
    tCSkidmarkQueue& queue = m_Queue[q];
    for (u32 i = 0; i < queue.NumberOfElements; ++i) {
        const tCSkidmarkQueueElement& e = queue.Elements[i];
        AddSkidMark(e.Position[0], e.Axis[0], e.Position[1], e.Axis[1]);
    }
    queue.NumberOfElements = 0;
    // Submitted even when the queue was empty, so that older marks stay visible.
    if (m_pRendererModel[q]) {
        static const MAm4 s_identity = MAm4::CreateIdentity();
        static const MAv4 s_scale(0.001f, 0.001f, 0.001f, 0.0f);
        const NormalInstanceData data{&s_identity, &s_scale, 0.0f, 1};
        addNormalInstance_renderer(m_pRendererModel[q], &data);
    }
    m_uiDrawBuffer = 1 - q;
}

Vector3_32 CSkidmark::position(u32 b, u32 i) const {
    unsigned char* raw = BatchOf(b, i);
    if (!raw) return Vector3_32(0.0f, 0.0f, 0.0f);
    float p[3];
    sfxv::GetFloats(HiGps2::Position(raw, i % sfxv::kBatchEntries), p);
    return Vector3_32(p[0], p[1], p[2]);
}

u8 CSkidmark::adc(u32 b, u32 i) const {
    unsigned char* raw = BatchOf(b, i);
    return raw ? HiGps2::Normal(raw, i % sfxv::kBatchEntries)[3] : 0;
}

void CSkidmark::st(u32 b, u32 i, u16* out) const {
    unsigned char* raw = BatchOf(b, i);
    out[0] = raw ? sfxv::GetU16(HiGps2::St(raw, i % sfxv::kBatchEntries), 0) : 0;
    out[1] = raw ? sfxv::GetU16(HiGps2::St(raw, i % sfxv::kBatchEntries), 1) : 0;
}

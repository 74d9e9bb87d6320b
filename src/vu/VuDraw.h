// What the drawing routines share: reading a batch's vertices out of data memory, the frame's
// transforms and lights, and building the triangle-strip GIF packet they kick. The design
// choice: a routine first turns every vertex of the batch into a DrawVertex (world position,
// colour, texture coordinate, strip flag), then either emits the strip as it stands (the
// unclipped routines) or walks its triangles through the clipper; both paths end in the same
// vertex emitter, so a triangle inside the frustum reaches the GS as the same three quadwords.
#pragma once

#include <cstdint>
#include <vector>

#include "hw/vu1.h"

namespace vu {

struct Vec4 {
    float v[4];
    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};

struct DrawVertex {
    Vec4 world;       // w = 1
    float rgba[4];    // 0-255 colour after lighting, alpha as written to the GIF
    float s, t;       // 1.0 = one texture width / height
    bool noKick;      // starts a strip (ADC)
};

hw::vu1::Quadword* Qw(uint32_t q);
const float* QwF(uint32_t q);

// The record of a drawing block starts one quadword after its header.
inline uint32_t Record(uint32_t block) { return block + 1; }

// Point (row vector) times a 4x4 matrix stored as four row quadwords.
Vec4 Transform(const float* m, const Vec4& p);

// The Gps2 vertices of the batch at top: positions dequantised by scale and put in the world by
// the instance-to-world matrix; colour, alpha and texture coordinate as stored. `positionSet`
// 1 reads the second position set of a morph batch.
uint32_t BatchVertexCount(uint32_t top);
Vec4 BatchPosition(uint32_t top, uint32_t i, uint32_t positionSet, const float* scale);
void ReadBatch(uint32_t top, const float* instanceToWorld, const float* scale, std::vector<DrawVertex>& out);
// Morph batches (routine 24, preprocess 2): positions A x (1 - morph) + B x morph for the next
// ReadBatch; a negative value reads set A alone.
void SetMorph(float morph);
// Skinned batches (preprocess 4): the next ReadBatch poses each vertex by the matrix of its joint
// from the preprocess block at quadword `block` (0 = none).
void SetPalette(uint32_t block);

// The unit model-up axis in the world (row 1 of the instance-to-world matrix).
Vec4 ModelUp(const float* instanceToWorld);
// The lighting equation of the frame's global light (routines 6/8/10/12/24): colour x (ambient
// + level x light colour) and alpha 0x61 + level x 30, with the level N.L held at 0 for a model
// turned away from the light, which so keeps the ambient and the alpha of an unlit face.
void LightGlobal(std::vector<DrawVertex>& v, const Vec4& normal, bool alwaysLit);
// Routine 14's three lights of its own (record quadwords: colours 0-2, ambient 3, directions
// 4-6, all colours in 0-128 units), each level held at 0 the same way; the alpha takes the sum of
// the levels, at most 1.
void LightThree(std::vector<DrawVertex>& v, uint32_t record, const Vec4& normal);

// Sends the substance GIF packet at quadword q (tag and its A+D data).
void KickSubstance(uint32_t q);
// Quadwords of the GIF packet at quadword q, its tag included.
uint32_t GifPacketQwords(uint32_t q);

// Builds one GIF packet of strips (ST, RGBAQ, XYZF2 per vertex).
class StripEmitter {
public:
    void Begin();
    void Add(const DrawVertex& v, bool noKick);
    void Triangle(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c);
    void Send();
    // Routine 20 writes the depth of the inverted Z buffer (16777215 - Z).
    void SetInvertDepth(bool on) { m_bInvertDepth = on; }

private:
    std::vector<hw::vu1::Quadword> m_data;
    bool m_bInvertDepth = false;
};

// Cuts a triangle against the five clipping planes (world-space quadwords: the near plane, then
// the sides of the GS coordinate range) and sends what is left as a fan; a triangle inside them
// all goes out unchanged. The sides are cut too, not left to the scissor: a vertex beyond the
// coordinate range would be clamped by the position conversion and bend the face, which then
// shows across the screen with the wrong depths.
void ClipTriangle(const DrawVertex* tri, const float* planes, StripEmitter& out);
// The clipping routines' walk over a strip: each triangle through ClipTriangle.
void EmitClipped(const std::vector<DrawVertex>& v, const float* planes, StripEmitter& out);
void EmitUnclipped(const std::vector<DrawVertex>& v, StripEmitter& out);

} // namespace vu

// The contract between the vector-unit-1 microcode and everything that feeds it: the geometry
// writers in tools/, the renderer's packet writers and the routines in this folder all follow
// this header. The design choice: the microcode reads only what VIF1 has put into its data
// memory (no pointers into main memory), so each routine is a pure function of that memory and
// emits GIF packets (PACKED mode, path 1) that a reader of this header can predict exactly.
//
// DATA MEMORY (quadword addresses, 1,024 quadwords)
//   0-47     per-frame data, unpacked by the frame's packet and read by vuGlobalPreprocessor:
//     0-3    world-to-camera matrix (row vectors: point x matrix; row 3 is the translation)
//     4-7    camera-to-screen matrix (rows as calculateCameraToScreen writes them)
//     8-12   clipping frustum planes: near, left, right, top, bottom (x, y, z, d; a point p is
//            inside when p.xyz . n + d > 0)
//     13     clipping scale, 14 clipping translation: a GS point (x, y) maps to the clipping
//            square -1..1 as ((x, y) + translation) x scale; scale (1/2048, 1/2048, 1, 1) and
//            translation (-2048, -2048, 0, 0)
//            (0-14 are laid out exactly like VuContextRestorerData, so a context switch or
//            restore copies its 15 quadwords there unchanged)
//     15     ambient light colour (0-1 per channel; the tinted context writes ambient x tint x 128
//            and the routines then read it in 0-128 units: see the lighting equation)
//     16     global light colour, 17 global light direction (world space, towards the scene)
//     18-31  reserved for the shadow and lighting passes (zero)
//     32-47  restore data: a GIF packet kicked by vuGlobalPreprocessor and after every context
//            restore (NLOOP 5 A+D: ALPHA_1, CLAMP_1, TEX1_1, FBA_1, TEXA, then the wireframe
//            cheat's one-register packets)
//   48-255   the instance blocks of the current batch (at most 208 quadwords)
//   256-639, 640-1023   the two geometry buffers (BASE 0x100, OFFSET 0x180)
//
// INSTANCE BLOCKS (from quadword 48; ITOP = number of blocks)
//   header word 0: routine number | kVuAlwaysLit (0x4000) | kVuNoContextSwitch (0x8000)
//   header word 3: size of the block in quadwords, header included; the walker steps by it
//   routine 22 (context switch / restore): word 1 = destination quadword of the VU data in the
//     per-frame area (0 for the 15-quadword camera record, 15 for the two tint colours), word 2 =
//     the GIF packet's size; then a quadword whose word 0 is the VU data size n; n quadwords of
//     VU data; the GIF packet (size = n + gif + 2)
//   routine 0: the record is the GIF packet (block size = packet + 3; the 2 spare quadwords after
//     the header are zero); the routine kicks it unchanged
//   drawing routines 6/8/10/12/14/18/20/24: the records of the renderer's VuInstanceData
//     (offsets from the second quadword), ending with the substance GIF packet
//   preprocess 2: morph, 1 - morph; preprocess 4: scale then 4 quadwords per matrix from qw 16
//
// GEOMETRY STREAMS (batch k vertices at TOPS; TOPS+0 word 0 (x of the V4-8 header) = k)
//   Gps2: vertex i at TOPS+1+3i position, +2+3i colour, +3+3i texture coordinate.
//     Position: V3-16 unsigned in offset mode with ROW (0, 0, 0x4B000000, 0x4B007F82): x and y
//     arrive as the integers 0-65535, z as the float 2^23 + z (the integer added to the bits of
//     8388608.0f), so z = f - 8388608.0 needs no conversion; w is not written by a V3 unpack
//     and the routines never read it. The writers store q = round(p / s) + 32768 per component,
//     and the routine dequantises p = (q - 32768) x the block's scaleAndSubstanceAlpha.xyz (the
//     instance scale x model scale x grow, so s is the model's scale).
//     Colour: V4-8 unsigned, still in offset mode (STMOD stays offset until resetVif), so r and
//     g arrive as integers, b as 0x4B000000 + b and a as 0x4B007F82 + a; the routines subtract
//     the row. r, g, b (0-255 vertex colour) and a = 0-127 vertex alpha (bit 7: see
//     PRIMITIVES); for lit
//     routines (r, g, b) is the vertex colour and the normal is not carried (Gps2 normals are
//     the lighting pass's job; see LIGHTING).
//     Texture coordinate: V2-16 unsigned, still in offset mode with ROW (0, 0, 0, 0x45000000):
//     s and t arrive as the integers 0-65535 in 1/4096 of the texture (4096 = one width, so
//     coordinates run 0-16 widths); z and w are not written (the ROW's w is never added).
//   HiGps2: as Gps2 but positions V3-32 floats in model units x the model scale; the colour
//     unpack runs in offset mode: r and g read as integers, b as the float 2^23 + b and a as
//     the bits 0x4B007F82 + a.
//   Pps2 (routine 18): particle i at TOPS+1+4i position (3 floats), +2/+3 size and UV (V4-16:
//     width, height, u0, v0 / u1, v1, 0, 0), +4 colour (V4-8).
//   ShadowGps2 (routine 20): V3-16 positions as Gps2; stream 2 is V4-16 with word 3 bit 7
//     (0x80) = "no drawing kick" (XYZ3); position = (u16 - 32768 - T) x s.
//   Skinned (preprocess 4, then routine 6 or 8): a Gps2 batch whose colour alpha byte carries
//     the vertex's joint index in bits 0-3 (bit 7 still starts a strip); the vertex is drawn at
//     full vertex alpha 128. Positions are stored in the space of their joint. The preprocess
//     record holds the model's scale (qw 0) and one matrix per joint (4 quadwords each, from qw
//     1; the block's size gives their number); the drawing record's scale is the instance scale
//     x the model's. A vertex is dequantised by the model's scale, posed by its joint's matrix
//     (a joint without a matrix is left as stored), multiplied per component by the instance
//     scale (drawing scale / model scale) and then put in the world by instanceToWorld.
//   Morph (routine 24, preprocess 2): a batch carries 2k positions; position set B follows set
//     A (vertex i of set B at TOPS+1+3(k+i)); p = A x (1 - morph) + B x morph.
//
// LIGHTING (routines 6/8/10/12/24): colour = vertex colour x (ambient + max(0, -(direction .
//   normal)) x light colour) with the normal taken as the model's up axis, clamped to 255;
//   always-lit blocks (0x4000) use the vertex colour unchanged. The vertex alpha written to the
//   GIF is min(127, 0x61 + light level x 30) for lit vertices, so the frame alpha passes the
//   drawing TEST (GREATER 0x60) and its low 7 bits index the lighting CLUT; translucent
//   substances (substance alpha < 0x61) fail it and keep the frame alpha (RGB_ONLY).
//   Routine 14 uses the record's three lights and ambient instead, all in 0-128 units:
//   colour = vertex colour x (ambient + sum of max(0, -(direction_i . normal)) x colour_i) / 128,
//   so an ambient of 96 and no lights draws a vertex colour of 128 at a flat 96; its alpha
//   takes the summed light level (at most 1).
//
// PRIMITIVES: every batch is emitted as one triangle strip (PRIM from the substance packet),
//   ST (s/w, t/w, 1/w), RGBAQ and XYZF2 per vertex (ST first: the packed ST latches the Q
//   that the packed RGBAQ then carries); a vertex whose colour alpha has bit 7 set
//   starts a new strip (ADC: XYZF3, no drawing kick) .
// DAMAGE (routine 8): a block that carries a second GIF packet after the substance's (the
//   block's size says so) draws its triangles a second time with it, at vertex alpha 128 x the
//   damage amount (0-1) from the scale quadword's w.
// CLIPPING (routines 8/12/14/18/20): triangles wholly outside one clipping plane are dropped;
//   triangles crossing the near plane are clipped against it (Sutherland-Hodgman) and re-emitted
//   as a fan; the other planes are left to the GS scissor (the clipping frustum is the GS
//   coordinate range, so nothing inside it overflows).
// SHADOW VOLUMES (routine 20): the record carries the volume's ShadowVolumeInstanceData (scale,
//   translate, clip); a vertex is p = (q - 32768 - translate) x scale per component (q the
//   stored u16), then world-to-camera and camera-to-screen as for Gps2. Depth: the pre-shadow
//   pass has inverted the Z buffer (16777215 - Z, greater Z being nearer) and the volume state
//   tests GEQUAL with Z writes masked, so the routine writes the inverted depth 16777215 - Z of
//   each vertex: a face then passes exactly where Z(face) <= Z(visible surface), i.e. where it
//   lies BEHIND the visible surface (what the near and far caps expect, and what keeps the
//   count right with the camera inside a volume). No face culling: front and back faces both add
//   the drawing colour (128, 0, 0) in red; the additive blend without colour clamp wraps it
//   modulo 256, and the post-shadow subtraction of 128 leaves the net count. The stream-2 word 3
//   flag 0x80 gives XYZ3 (no kick), 0 gives XYZ2 (the triangle with the two before it); the
//   normal (u16 - 32768) / 32767 is carried for the contract but the count does not read it.
//   Clipping: as the other drawing routines (near-plane clipping; the rest to the scissor).
// PARTICLES (routine 18): per particle the centre is projected; the sprite's half extent is
//   (width, height) / 2 x (camera-to-screen x scale) / camera depth, in GS units; a sprite whose
//   screen width exceeds maxX or whose height exceeds maxY is dropped (0 = no limit, read as
//   0x7FFFFFFF); a particle behind the near plane is dropped. Emitted with the record's
//   primGiftag and prim as SPRITE: RGBAQ from the colour, UV (u0, v0) then (u1, v1) and the two
//   corners' XYZ2 at the centre's depth.
// ENVIRONMENT MAP (routines 10/12): second pass with envMapTex0; s, t = 0.5 + 0.5 x the x and y
//   of the camera-space reflection of the view vector about the normal (normalToWorld).
#pragma once

#include <cstdint>

namespace vu {

constexpr uint32_t kFrameDataQwords = 48;
constexpr uint32_t kWorldToCamera = 0, kCameraToScreen = 4, kClipPlanes = 8, kClippingScale = 13,
                   kClippingTranslate = 14, kAmbient = 15, kLightColour = 16, kLightDirection = 17,
                   kRestoreData = 32;
constexpr uint32_t kInstanceData = 48, kMaxInstanceQwords = 208;
constexpr uint32_t kGeometryBase = 0x100, kGeometryOffset = 0x180;

constexpr uint32_t kVuAlwaysLit = 0x4000, kVuNoContextSwitch = 0x8000, kVuRoutineMask = 0x3FFF;
constexpr uint32_t kContextRestorerQwords = 15; // quadwords 0-14
constexpr uint32_t kTintDestination = kAmbient;

// Microcode entry points (VU code addresses in bytes).
constexpr uint32_t kGlobalPreprocessor = 0x270, kTransformPreprocessor = 0x2A0;
// Size of the uploaded code image.
constexpr uint32_t kCodeBytes = 0x3840;

} // namespace vu

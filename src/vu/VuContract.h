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
//     15     ambient light colour (0-1 per channel, as the routines read it)
//     16     global light colour, 17 global light direction (world space, unit, pointing from the
//            scene towards the light: the sun direction as GetSunDirection gives it, y up; the
//            shadow passes negate it to get the direction the light travels)
//     18-19  the frame's own ambient and light colour, kept here by vuGlobalPreprocessor: a
//            tinted instance's context switch overwrites 15-16, and its restore puts these back,
//            so the tint stays with the one instance that asked for it
//     20-31  reserved for the shadow and lighting passes (zero)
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
//     VU data; the GIF packet (size = n + gif + 2). The tint's ambient arrives in 0-128 units
//     (frame ambient x tint x 128) and is stored back in the routines' 0-1; a restore of the
//     camera record also puts back the frame's lights (18-19 into 15-16) and its drawing state.
//     In a batch that draws, the context blocks take effect in block order with the drawing
//     blocks at each geometry batch, so each instance is drawn in its own context.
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
// LIGHTING (routines 6/8/10/12/24): colour = vertex colour x (ambient + max(0, direction .
//   normal) x light colour) with the normal taken as the model's up axis, clamped to 255;
//   always-lit blocks (0x4000) use the vertex colour unchanged. The vertex alpha written to the
//   GIF is min(127, 0x61 + light level x 30) for lit vertices, so the frame alpha passes the
//   drawing TEST (GREATER 0x60) and its low 7 bits index the lighting CLUT; translucent
//   substances (substance alpha < 0x61) fail it and keep the frame alpha (RGB_ONLY).
//   Routine 14 uses the record's three lights and ambient instead, all in 0-128 units:
//   colour = vertex colour x (ambient + sum of max(0, direction_i . normal) x colour_i) / 128
//   (directions towards each light, as for the global light),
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
// CLIPPING (routines 8/12/14): triangles wholly outside one clipping plane are dropped;
//   triangles crossing the near plane are clipped against it (Sutherland-Hodgman) and re-emitted
//   as a fan; the other planes are left to the GS scissor (the clipping frustum is the GS
//   coordinate range, so nothing inside it overflows).
// SHADOW VOLUMES (routine 20): record translate (0), camera position (1), two spare
//   quadwords, scale (4), the five clipping planes in the world (5-9), the shadow instance GIF
//   packet (10). The volume is built in the world: p = (q - 32768 - translate) x scale per
//   component (q the stored u16), then world-to-camera and camera-to-screen as for Gps2.
//   Stream 2 (V4-16) is unpacked while STMOD offset is still on, so the routine takes the ROW
//   off first: nx, ny as they are, nz - 0x4B000000, flag word - 0x4B007F82; normal = (u16 -
//   32768) / 32767, the flag's bit 7 (0x80) gives XYZ3 (no kick), 0 gives XYZ2.
//   Depth: the pre-shadow pass has inverted the Z buffer (16777215 - Z) and the volume state
//   tests GEQUAL with Z writes masked, so the routine writes the inverted depth 16777215 - Z:
//   a face passes exactly where it lies at or behind the visible surface.
//   Front and back: a face whose outward normal points at the camera (normal . (camera - p) >
//   0) draws red 255 (minus one, the additive blend wrapping without colour clamp), any other
//   face red 1. Counting only the faces behind the surface, a surface point inside a closed
//   volume ends at +1 and any other at 0, wherever the camera is, inside a volume included.
//   Clipping: every triangle is cut against all five clipping planes (not only the near one),
//   so that no vertex leaves the GS coordinate range and every face covers exactly its pixels.
// PARTICLES (routine 18): record maxX, maxY (words 0 and 1 of its first quadword; 0 = no
//   limit is written as 0x7FFFFFFF), a spare quadword, the substance GIF packet (2). Particle i
//   at TOPS+1+4i centre (3 floats), +2+4i size (V4-16: width, height in 1/16 of a world unit),
//   +3+4i texture coordinates (V4-16: u0, v0, u1, v1 in 1/16 texel, the UV register's units),
//   +4+4i colour (V4-8). Pps2 batches unpack positions and colours under STCYCL 4,1 and sizes
//   with coordinates under STCYCL 4,2, in that order. The centre is projected; the sprite's
//   half extent is (width, height) / 2 x (camera-to-screen x and y scale) / camera depth; a
//   sprite wider than maxX or taller than maxY pixels, or whose centre is not in front of the
//   near plane, is dropped. Emitted as one A+D packet: PRIM sprite | TME | ABE | FST, then per
//   sprite RGBAQ, UV (u0, v0), XYZ2 of the top-left corner, UV (u1, v1), XYZ2 of the bottom-
//   right corner, both at the centre's depth.
// ENVIRONMENT MAP (routines 10/12): after the model's own pass, when envMapTex0 (record bytes
//   88-95) is not zero, a second pass of the same triangles with the substance's packet in which
//   TEX0_1 becomes envMapTex0 and PRIM gets alpha blending; every vertex at the record's alpha
//   (bytes 108-111, kEnvMapAlpha) and s, t = 0.5 + 0.5 x the x and y of the camera-space
//   reflection of the view vector (camera to vertex, unit) about the normal, the model's up axis
//   turned by normalToWorld (record bytes 128-175, three axes). The renderer fills envMapTex0
//   with the 64 x 64 map at envMapAddr_g.
#pragma once

#include <cstdint>

namespace vu {

constexpr uint32_t kFrameDataQwords = 48;
constexpr uint32_t kWorldToCamera = 0, kCameraToScreen = 4, kClipPlanes = 8, kClippingScale = 13,
                   kClippingTranslate = 14, kAmbient = 15, kLightColour = 16, kLightDirection = 17,
                   kRestoreData = 32;
constexpr uint32_t kInstanceData = 48, kMaxInstanceQwords = 208;
constexpr uint32_t kGeometryBase = 0x100, kGeometryOffset = 0x180;

// Weight of the environment map's pass (0-128), the record's alpha word.
constexpr uint32_t kEnvMapAlpha = 32;
constexpr uint32_t kVuAlwaysLit = 0x4000, kVuNoContextSwitch = 0x8000, kVuRoutineMask = 0x3FFF;
constexpr uint32_t kContextRestorerQwords = 15; // quadwords 0-14
constexpr uint32_t kTintDestination = kAmbient;
// The frame's ambient and light colour as its packet brought them (two quadwords).
constexpr uint32_t kFrameLights = 18;
// The tint's ambient is frame ambient x tint x this; the routines read ambient x tint.
constexpr float kTintAmbientUnit = 128.0f;

// Microcode entry points (VU code addresses in bytes).
constexpr uint32_t kGlobalPreprocessor = 0x270, kTransformPreprocessor = 0x2A0;
// Size of the uploaded code image.
constexpr uint32_t kCodeBytes = 0x3840;

} // namespace vu

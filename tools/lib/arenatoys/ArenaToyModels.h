// The stunt arena's toy models as props of the prop-table writer: ramps a car drives up and leaves
// from their lip, landings, loops, the start podium, the car launcher's house and plain blocks,
// beside the prop writer's own crates, hoops, gates and blimp. Every toy is drawn on a panel that
// takes no damage, so the editor's tints (a damageable panel is drawn morphing, untinted) show on
// it. Each toy stands on its origin at the floor and faces +z, the way the arena turns a toy to its
// heading; the ramps' lips lie on their origin, where the arena puts a ramp's gate.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "prop/PropWriter.h"

namespace kvarenatoys {

// The collision slab under a ramp's slope: thick enough that a wheel's ray never passes it.
constexpr float kSlabThickness = 0.5f;
// Ramps and landings are painted a pale blue (0xAABBGGRR), which stands out from the sand floor.
constexpr uint32_t kRampColour = 0x80D08040u;

// A take-off ramp: its slope rises along +z from the floor at z = -length to `height` at its lip
// on z = 0, `width` across. Static: a slab along the slope.
kvprop::PropDesc Ramp(float width, float height, float length, uint32_t rgba = kRampColour);
// A landing: the take-off ramp turned about: its high edge on z = 0, down to the floor at +length.
kvprop::PropDesc Landing(float width, float height, float length, uint32_t rgba = kRampColour);
// A loop: one turn of a ribbon `width` across on the inside of a cylinder of radius
// `centreHeight` lying across the heading, a car's way round it. The way in climbs from the floor
// along +z, goes over the top and comes back down beside it, `width` + kLoopClearance further along
// the cylinder's axis, so that a car entering does not meet the way out. The ribbon is the
// cylinder's geodesic through the foot (a car driving straight on the inside of a cylinder
// follows one, so it goes round without steering): its axis is turned from x by the small angle
// that makes the ribbon's tangent at the foot +z. The ring's middle stands over the origin, where
// the arena sets the loop's two trigger halves on a plane through it turned a little from the
// heading, and so the way in (at +x) and the way out (at -x) lie either side. `segments` slabs of
// the ribbon, and a flat apron flush with the floor before the way in and after the way out.
kvprop::PropDesc Loop(float centreHeight, float width, int segments = 40);
// The gap between a loop's way in and way out.
constexpr float kLoopClearance = 1.0f;
// The length of a loop's aprons, flush with the floor before the way in and after the way out.
constexpr float kLoopApron = 3.0f;
// The middle of a loop's riding surface `turn` of the way round (0 the foot of the way in, 1 the
// foot of the way out), in the loop's own frame.
std::array<float, 3> LoopTrackPoint(float centreHeight, float width, float turn);
// The start podium: a turntable disc of the given radius flush with the floor, drawn only (the
// car starts above it and settles on the floor, and the car choice shows the car standing on it).
kvprop::PropDesc Podium(float radius);
// The car launcher's house round a car parked on its origin facing +z: a bed under the car's
// wheels (its top `bed` below the origin), two walls, a back and a roof; the front stays open.
kvprop::PropDesc LauncherHouse(float bed);
// A plain block of w x h x d standing on its origin, tinted with the colour (0xAABBGGRR).
kvprop::PropDesc Block(float w, float h, float d, uint32_t rgba = 0x80406080u);
// The same block centred on its origin (a toy the arena places by its middle).
kvprop::PropDesc CentredBlock(float w, float h, float d, uint32_t rgba = 0x80406080u);
// A crate of the given size centred on its origin, on a panel that takes no damage (it can be
// tinted); it is knocked about like the prop writer's crate.
kvprop::PropDesc TintableCrate(float size, uint32_t rgba = 0x80306090u);
// The burning gate's look as the editor shows it: its bars and posts, unlit, on panels that take
// no damage.
kvprop::PropDesc GateFrame();
// A toy car shown as a prop (in the editor, where toys are never cars): a car's body, centred on
// its origin, scaled to `length` along z.
kvprop::PropDesc ToyCar(float length, uint32_t rgba = 0x802030A0u);

// The arena toys' readable description, one prop a statement, "#" comments:
//   ramp WIDTH HEIGHT LENGTH | landing WIDTH HEIGHT LENGTH | loop CENTRE-HEIGHT WIDTH
//   podium RADIUS | launcher BED | block W H D | box W H D | crate SIZE | car LENGTH
//   hoop RADIUS | gate | gate-frame | blimp LENGTH DIAMETER | empty
// false with the line's number and reason when a line is not understood.
bool ParseDescription(const std::string& text, kvprop::TableDesc& desc, std::string& error);

} // namespace kvarenatoys

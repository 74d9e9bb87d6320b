// The stunt arena's toy models as props of the prop-table writer: ramps a car drives up and leaves
// from their lip, landings, loops, the start podium, the car launcher's house and plain blocks,
// beside the prop writer's own crates, hoops, gates and blimp. Every toy is drawn on a panel that
// takes no damage, so the editor's tints (a damageable panel is drawn morphing, untinted) show on
// it. Each toy stands on its origin at the floor and faces +z, the way the arena turns a toy to its
// heading; the ramps' lips lie on their origin, where the arena puts a ramp's gate.
#pragma once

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
// A loop: a ring of `segments` slabs `width` across, standing in the local y-z plane round the
// point `centreHeight` up, its inner face `centreHeight` from the centre so that its foot meets
// the floor.
kvprop::PropDesc Loop(float centreHeight, float width, int segments = 16);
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

// The bursts' emitter tunings, one row per emitter in creation order.
#include "Sfx/SfxBursts.h"
#include "Sfx/SfxTuning.h"

namespace {
// Keeps the rows short; the snow line is the one row here that names its type in full.
constexpr tParticlesEmitterType P = PARTICLES_EMITTER_POINT;
} // namespace

// clang-format off
const SSfxEmitterTuning CSfxDustImpact::s_Tuning[2] = {
    {20, 3, P, {0.1f, 0, 0.1f}, -0.002f, 0, 360, 90, 15, 0.15f, 0.025f, 0.12f, 0.02f, 0.1f, 0.01f, 0.05f, 1.5f, 0.075f, 0.75f,
     {113, 101, 83, 150}, {0, 0, 0}, 20, 30, {153, 142, 117, 0}, {0, 0, 0}, 20, 0, 5, 1, 20, 10},
    {40, 0, P, {0.1f, 0, 0.1f}, -0.0002f, 0, 360, 90, 30, 0.06f, 0.02f, 0.06f, 0.02f, 0.1f, 0.01f, 0.05f, 1, 0.01f, 0.05f,
     {185, 165, 130, 60}, {5, 5, 5}, 50, 0, {207, 193, 163, 0}, {5, 5, 5}, 40, 0, 3, 1, 50, 10},
};
// The dust impact's rows with other colours: neutral greys replace the browns and all the other
// numbers are equal, so a change to the motion or size of one probably belongs in both.
const SSfxEmitterTuning CSfxRoadImpact::s_Tuning[2] = {
    {20, 3, P, {0.1f, 0, 0.1f}, -0.002f, 0, 360, 90, 15, 0.15f, 0.025f, 0.12f, 0.02f, 0.1f, 0.01f, 0.05f, 1.5f, 0.075f, 0.75f,
     {120, 120, 120, 150}, {0, 0, 0}, 20, 30, {150, 150, 150, 0}, {0, 0, 0}, 20, 0, 5, 1, 20, 10},
    {40, 0, P, {0.1f, 0, 0.1f}, -0.0002f, 0, 360, 90, 30, 0.06f, 0.02f, 0.06f, 0.02f, 0.1f, 0.01f, 0.05f, 1, 0.01f, 0.05f,
     {130, 130, 130, 60}, {5, 5, 5}, 50, 0, {200, 200, 200, 0}, {5, 5, 5}, 40, 0, 3, 1, 50, 10},
};
// The road impact with red, green and blue halved at both ends, such as 120 to 60 and 200 to 100.
// Alpha and the colour variations are not halved.
const SSfxEmitterTuning CSfxRoadImpactDark::s_Tuning[2] = {
    {20, 3, P, {0.1f, 0, 0.1f}, -0.002f, 0, 360, 90, 15, 0.15f, 0.025f, 0.12f, 0.02f, 0.1f, 0.01f, 0.05f, 1.5f, 0.075f, 0.75f,
     {60, 60, 60, 150}, {0, 0, 0}, 20, 30, {75, 75, 75, 0}, {0, 0, 0}, 20, 0, 5, 1, 20, 10},
    {40, 0, P, {0.1f, 0, 0.1f}, -0.0002f, 0, 360, 90, 30, 0.06f, 0.02f, 0.06f, 0.02f, 0.1f, 0.01f, 0.05f, 1, 0.01f, 0.05f,
     {65, 65, 65, 60}, {5, 5, 5}, 50, 0, {100, 100, 100, 0}, {5, 5, 5}, 40, 0, 3, 1, 50, 10},
};
// Start and end share the same red, green and blue, so the snow changes over its life by fading
// out, not by shifting colour.
const SSfxEmitterTuning CSfxSnowImpact::s_Tuning[2] = {
    {20, 3, P, {0.1f, 0, 0.1f}, -0.002f, 0, 360, 90, 15, 0.15f, 0.025f, 0.12f, 0.02f, 0.1f, 0.01f, 0.05f, 1.5f, 0.075f, 0.75f,
     {200, 200, 190, 200}, {0, 0, 0}, 20, 10, {200, 200, 190, 0}, {0, 0, 0}, 20, 0, 5, 1, 20, 10},
    {40, 0, P, {0.1f, 0, 0.1f}, -0.0002f, 0, 360, 90, 30, 0.06f, 0.02f, 0.06f, 0.02f, 0.1f, 0.01f, 0.05f, 1, 0.01f, 0.05f,
     {200, 200, 190, 110}, {0, 0, 0}, 20, 10, {200, 200, 190, 0}, {0, 0, 0}, 20, 0, 3, 1, 50, 10},
};
// The first row gives 40 births a frame with lives of 40 +- 10, so 160 slots fill in four frames,
// before the earliest particle can die; births beyond that are lost.
const SSfxEmitterTuning CSfxSplash::s_Tuning[2] = {
    {160, 3, P, {0.1f, 0, 0.1f}, -0.002f, 0, 360, 30, 10, 0.09f, 0.025f, 0.075f, 0.02f, 0.1f, 0.01f, 0.05f, 2, 0.1f, 1,
     {230, 230, 230, 80}, {0, 0, 0}, 0, 30, {80, 100, 120, 0}, {0, 0, 0}, 0, 0, 40, 0, 40, 10},
    {160, 0, P, {0.1f, 0, 0.1f}, -0.0002f, 0, 360, 40, 20, 0.1f, 0.03f, 0.1f, 0.01f, 0.1f, 0.01f, 0.05f, 4, 0.02f, 0.1f,
     {250, 250, 250, 15}, {0, 0, 0}, 0, 10, {250, 250, 250, 0}, {0, 0, 0}, 0, 0, 10, 5, 50, 30},
};
// The positive 0.0002 makes the smoke drift upwards, where the impacts above use negative values
// and sink.
const SSfxEmitterTuning CSfxDebrisSmoke::s_Tuning =
    {100, 0, P, {0.2f, 0.2f, 0.2f}, 0.0002f, 0, 360, 0, 360, 0.02f, 0, 0.005f, 0, 0.1f, 0.01f, 0.05f, 1, 0.1f, 0.5f,
     {113, 101, 83, 30}, {0, 0, 0}, 10, 20, {153, 142, 117, 0}, {0, 0, 0}, 10, 0, 20, 5, 40, 10};
// Speed goes from 0.06 to 0 while size grows from 0.1 to 4, so the cloud spreads quickly at first
// and then hangs. Its angles are in degrees, while the emitter's own are in radians.
const SSfxEmitterTuning CSfxDustCloud::s_Tuning =
    {200, 0, P, {1, 0, 1}, 0.0001f, 0, 360, 45, 30, 0.06f, 0.04f, 0, 0, 0.1f, 0.01f, 0.05f, 4, 0.5f, 2,
     {185, 165, 130, 60}, {5, 5, 5}, 50, 0, {207, 193, 163, 0}, {5, 5, 5}, 40, 0, 20, 5, 150, 10};
// The vertical acceleration is 0, so this cloud neither rises nor sinks once it has slowed. A
// start colour of 240 leaves just 15 before the byte wraps.
const SSfxEmitterTuning CSfxSmokeCloud::s_Tuning =
    {200, 0, P, {1, 0, 1}, 0, 0, 360, 0, 90, 0.06f, 0.04f, 0, 0, 0.1f, 0.01f, 0.05f, 4, 0.5f, 2,
     {240, 240, 240, 60}, {0, 0, 0}, 10, 0, {180, 180, 180, 0}, {0, 0, 0}, 10, 0, 20, 5, 150, 10};
// The dust cloud's aim and rise with lower speeds, and an end size of 2 instead of 4.
const SSfxEmitterTuning CSfxSnowCloud::s_Tuning =
    {200, 0, P, {1, 0, 1}, 0.0001f, 0, 360, 45, 30, 0.04f, 0.03f, 0, 0, 0.1f, 0.01f, 0.05f, 2, 0.5f, 2,
     {200, 200, 190, 110}, {0, 0, 0}, 20, 10, {200, 200, 190, 0}, {0, 0, 0}, 20, 0, 20, 5, 150, 10};
// The snow cloud spread along a line: it is faster, grows to 6 instead of 2 and lives 200 frames
// instead of 150. Both ends of the line must be set before it emits.
const SSfxEmitterTuning CSfxSnowCloudLine::s_Tuning =
    {200, 0, PARTICLES_EMITTER_LINE, {1, 0, 1}, 0.0001f, 0, 360, 45, 30, 0.06f, 0.04f, 0, 0, 0.1f, 0.01f, 0.05f, 6, 0.75f, 3,
     {200, 200, 190, 110}, {0, 0, 0}, 20, 10, {200, 200, 190, 0}, {0, 0, 0}, 20, 0, 20, 5, 200, 10};
// The sparks' tuning is not in the effect tables this game was built from (only their aim and
// speeds, set by each Booom). Chosen here after the sparks of the burning props: material 2,
// falling at 0.002, small (0.15 to 0.1), dark red turning yellow-white as they fade, 12 +- 2 a
// frame for the five frames of a burst, life 30 +- 15; the aim varies by +-30 degrees.
const SSfxEmitterTuning CSfxSparks::s_Tuning =
    {60, 2, P, {0.05f, 0.05f, 0.05f}, -0.002f, 0, 30, 0, 30, 0, 0, 0, 0, 0.15f, 0.01f, 0.02f, 0.1f, 0.01f, 0.02f,
     {40, 10, 10, 150}, {0, 0, 0}, 10, 20, {220, 220, 100, 10}, {0, 0, 0}, 20, 0, 12, 2, 30, 15};
// clang-format on

// Car control: a pad scan becomes a four-byte control packet (MakeScan), the packet becomes the
// car's control state (ProcessCarPad, ComputeWheelspin), and the control state becomes the
// body-level forces of the tyre pass (AddTyreForces). The quantities are coarse on purpose:
// signed bytes and integer wheelspin percentages, so a recorded pad plays back identically.
#pragma once

#include "system/Types.h"

struct SCarControlPacket {
    u8 padData;      // bit 0 handbrake, bit 7 horn
    s8 steerAngle;   // -126..126 after the curve
    s8 acceleration; // throttle (positive) or reverse (negative)
    s8 brake;
};
static_assert(sizeof(SCarControlPacket) == 4);

extern float __steerDropoff;
extern int steerSlewRate;
extern float player__steerStart;
extern float player__steerDropoff;
extern int player__steerSlewRate;
extern float ffscale;
extern float rfscale;
extern int useAnalogue;

// e^x by its fifth-order polynomial above -1, and by the reciprocal at -x below.
float fastExp(float x);

// The steering curve of MakeScan: c (|c| <= 126) to the packet's steerAngle.
int SteerCurve(int c);

// The code of the debris a spinning car throws, by model index.
int SpinDebrisCode(u32 model);

// The projected shadows of cars, their wheels and panels, and of the breakable props: each
// caster owns two shadow volumes, used by turns on even and odd rendered frames so that the
// volume being rebuilt is never the one the frame in flight still draws.
#pragma once

#include "system/Maths.h"

class ModifiableModel;
struct ShadowModel;

// Draws the shadow of pModel at P with the volume of the render frame's parity: rebuilt for the
// sun first while iCounter >= 0, then queued unless the render frame counter is 0. Nothing
// without a model, without that volume or when P is not finite.
void RenderShadow(const MAm4& P, const ShadowModel* pModel, ModifiableModel* const* ppVolumes, MAv4* pScales,
                  MAv4* pTranslates, int iCounter);

// The batches each of a caster's two volumes is made with: half as many again as the model
// needs at rest under a level light, so that a turned caster rarely runs out; 0 without a model.
int ShadowVolumeBatches(const ShadowModel* pModel);
// Makes both volumes, or neither when one cannot be had; frees them (null is ignored).
void CreateShadowVolumePair(const ShadowModel* pModel, ModifiableModel* (&volumes)[2]);
void DeleteShadowVolumePair(ModifiableModel* (&volumes)[2]);

// Whether a loose part's body moves enough for its shadow to be rebuilt (false without one).
struct OBobject;
bool ShadowBodyMoving(OBobject* pBody);

// The car's rebuild counter after a frame drawn with it: 2 while the car moves, else one less,
// back to 2 below -60, so that a car at rest rebuilds on 3 rendered frames out of every 63.
int NextCarShadowCounter(int iCounter, bool bMoving);

// Cars nearer than this draw their projected shadow (the player's always), the others a blob
// shadow up to kCarBlobShadowRange and none beyond.
constexpr float kCarShadowRange = 30.0f, kCarBlobShadowRange = 100.0f;
// The blob shadow's ground search below the car, its lift off the ground and its size over the
// body's collision box.
constexpr float kCarBlobShadowProbe = 10.0f, kCarBlobShadowLift = 0.06f;
extern float carShadowSizeCorrection;

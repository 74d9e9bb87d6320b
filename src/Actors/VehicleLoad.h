// Loading of a vehicle image: the 16-byte file header, then the body relocated in place. The
// design choice: every offset, count and record of the body is checked against the block before
// it becomes an address, so a damaged file is refused with a reason and never read or written
// outside its block. The vehicle manager, the mission's embedded non-player cars, kvcheck and
// the fuzz target all go through these functions.
#pragma once

#include "Actors/Vehicle.h"

class IStream;

constexpr u32 kVanHeaderBytes = 16, kVanVersion = 5;
constexpr float kWheelMaxExtension = 0.073f, kWheelCompressionRange = 0.3f, kWheelHeightBase = 0.327f;

// Checks a file header: magic "VAN*" (ver 0) or "GUNV" (ver 1), version 5, and, for a body to be
// relocated where it lies, a size that its block holds (uFileLength: the block's bytes from the
// header on; 0 for a body read into a block of its own). False with the reason in vehicleLastError.
bool vehicleCheckHeader(const u8 header[16], u32 uFileLength, int* pVer, u32* pBodySize);

// Relocates a body of uSize bytes in place (the file flavour does not change the layout). False,
// with the reason in vehicleLastError, when any record, offset, type or count does not fit;
// the block is then only fit to be freed.
bool vehicleResolvePointers(VEHICLE* vehicle, u32 uSize, int ver);

// Reads a whole vehicle file from the stream into a new 16-byte-aligned heap block of the body's
// stored size (what the file lacks of it left zero) and relocates it; null (the block freed, the
// reason in vehicleLastError) on any fault.
VEHICLE* vehicleLoadFromStream(IStream* pStream, int* pVer);
// Frees a block that vehicleLoadFromStream returned (its texture set released first).
void vehicleFree(VEHICLE* vehicle);

// A loose part's mass and diagonal tensor made sound: where they are not positive numbers the
// part is weighed from the solids of its collision model (the loader does this to a file's
// records; a part's body is made with the same rule).
struct PHcollisionModel;
void vehicleWeighLoosePart(float& mass, float moments[4], PHcollisionModel* model);

const char* vehicleLastError();

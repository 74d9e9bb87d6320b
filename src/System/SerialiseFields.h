// Fields of snapshots with explicit stored widths. A snapshot is the fields' bytes in call order;
// these helpers fix each field's width whatever the host type's size: bool and BOOL are 4 bytes,
// an MAv3 or MAv4 16, a matrix 64. Each returns the bytes moved (fewer means the stream ran out)
// and, when reading, leaves the field unchanged if its bytes were not all there.
#pragma once

#include "System/Serialise.h"
#include "system/Maths.h"
#include "system/Types.h"

unsigned Serialise(ISerialise& s, u32& v);
unsigned Serialise(ISerialise& s, s32& v);
unsigned Serialise(ISerialise& s, u16& v);
unsigned Serialise(ISerialise& s, s16& v);
unsigned Serialise(ISerialise& s, u8& v);
unsigned Serialise(ISerialise& s, float& v);
unsigned Serialise(ISerialise& s, bool& v);   // 4 bytes, 0 or 1
unsigned SerialiseBOOL(ISerialise& s, BOOL& v); // 4 bytes (BOOL is int: named apart from s32)
unsigned Serialise(ISerialise& s, MAv3& v);   // 16 bytes: x, y, z and the fourth lane
unsigned Serialise(ISerialise& s, MAv4& v);   // 16 bytes
unsigned Serialise(ISerialise& s, MAm4& m);   // 64 bytes in storage order
// uBytes of zeros when writing; skipped when reading. Pointer slots of stored records use it.
unsigned SerialisePad(ISerialise& s, unsigned uBytes);

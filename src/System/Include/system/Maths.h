// The maths layer shared by the whole game: vectors, quaternions and matrices in 16-byte
// quadwords, single precision throughout. Vectors are columns; A*B applies B first; +Y is up.
#pragma once

#include "system/MathsVector.h"
#include "system/MathsQuaternion.h"
#include "system/MathsMatrix.h"
#include "system/MathsFunctions.h"

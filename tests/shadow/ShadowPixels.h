// Constants of more than one of the shadow and particle pixel tests, kept here once: a unity
// build compiles the tests as one file.
#pragma once

#include <cstdint>

namespace kvtest::shadow {

constexpr float kFov = 1.04719758f; // 60 degrees
constexpr uint32_t kBackground = 0x302010;
constexpr uint32_t kTexel = 0x80507AA0u; // opaque (alpha 0x80): the lit floor's one colour
constexpr uint32_t kPsmct32 = 0x00, kPsmz24 = 0x31;

} // namespace kvtest::shadow

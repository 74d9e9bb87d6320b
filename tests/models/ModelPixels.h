// What more than one of the models' pixel tests uses, kept here once: a unity build compiles the
// tests as one file.
#pragma once

#include <cstdint>

#include "Renderer/Renderer.h"

namespace kvtest {

constexpr uint32_t kBackground = 0x302010;
constexpr float kFov = 60.0f;

// A renderer with no global light but a white ambient one, so texels are drawn as they are.
class FlatLight : public CRenderer {
public:
    void PrepareGlobalLighting(MAv4* d, MAv4* c, MAv4* a) override {
        *d = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *c = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *a = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    }
};

} // namespace kvtest

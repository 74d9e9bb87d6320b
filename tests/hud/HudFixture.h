// Shared set-up of the head-up display tests: a fresh game heap, an overlay texture set with the
// first n materials (so a test can leave the later ones missing), a task-icon set, and a recorder
// in place of the renderer that keeps every sprite, quad and register change in sixteenths.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Actors/Car.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Substance.h"
#include "System/InputStream.h"
#include "doubles/PadScanStream.h"
#include "System/Serialise.h"
#include "sound/SoundProbe.h"

namespace kvtest {

struct GsRegisterCall {
    Material* material;
    uint64_t address, value;
};

struct HudRecord {
    std::vector<Sprite> sprites;
    std::vector<Quad> quads;
    std::vector<GsRegisterCall> registers;
    // The countdown's beeps: the sound objects it put on the sound layer's update list.
    struct Beep {
        int bank, sample;
        float volume, pitch;
        bool voiceBus, selfDeleting;
    };
    std::vector<Beep> beeps;
    void Clear() { *this = HudRecord{}; }
};
extern HudRecord g_Hud;

// The frame's colour behind the pixel tests' drawing. One copy for the folder: a unity build
// compiles the tests as one file.
constexpr uint32_t kBackground = 0x302010;

class HudTest : public ::testing::Test {
public:
    static Material* Overlay(unsigned i);

protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the overlay group with a set of materials 0 ... n - 1.
    void LoadOverlays(unsigned nMaterials);
    void LoadTaskIcons(unsigned nMaterials);

private:
    SCompiledTsdHeader* MakeSet(unsigned nMaterials);
    std::vector<void*> m_blocks;
    std::unique_ptr<SoundProbe> m_pSound; // the countdown's beeps start the sound driver
};

// The player's car as the head-up display sees it: a car actor without a model, whose speed and
// pedals a test sets, and which is driven by an input stream only when the test says so. While it
// lives it is gs_pPlayerCar.
class HudCar {
public:
    HudCar() { gs_pPlayerCar = &car; }
    ~HudCar() {
        if (gs_pPlayerCar == &car) gs_pPlayerCar = nullptr;
    }
    HudCar(const HudCar&) = delete;
    HudCar& operator=(const HudCar&) = delete;
    void SetSpeed(float fMetresPerSecond) { car.cp.speedAsSeenByDriveshaft = fMetresPerSecond; }
    void SetInput(bool bOn) { car.pInput = bOn ? &input : nullptr; }
    // Pedal positions that the car reports as these bar values (0 ... 1).
    void SetBars(float fBrake, float fAccelerator) {
        car.m_BarCrud_brake = Pedal(fBrake);
        car.m_BarCrud_accel = Pedal(fAccelerator);
    }
    Car car;

private:
    static float Pedal(float fBar) { return fBar >= 1.0f ? 2.0f : fBar / 1.1111112f + 0.1f; }
    kvtest::PadScanStream input;
};

// Pixel edges of a recorded sprite (sixteenths back to pixels) and its texture rectangle.
struct Rect {
    int x0, y0, x1, y1;
    bool operator==(const Rect&) const = default;
};
inline Rect PixelsOf(const Sprite& s) {
    return {s.vertex[0].xyz.x / 16, s.vertex[0].xyz.y / 16, s.vertex[1].xyz.x / 16, s.vertex[1].xyz.y / 16};
}
inline void PrintTo(const Rect& r, std::ostream* os) { *os << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")"; }

// A serialiser that keeps what it is given.
class SerialiseRecorder : public ISerialise {
public:
    BOOL IsReading() override { return 0; }
    BOOL IsWriting() override { return 1; }
    IStream* GetStream() override { return nullptr; }
    unsigned Serialise(void* p, unsigned n) override {
        sizes.push_back(n);
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return n;
    }
    std::vector<unsigned> sizes;
    std::vector<uint8_t> bytes;
};

} // namespace kvtest

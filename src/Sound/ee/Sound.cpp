// TEMPORARY: see Sound.h.
#include "Sound/ee/Sound.h"

#include <cstdio>
#include <string>

#include "hw/trace.h"

namespace {
float gs_fBusVolume[4] = {1.0f, 1.0f, 1.0f, 1.0f};
}

bool Updateable::paused = false;

void Sound::bus_set_vol(int iBus, float fVolume) {
    if (iBus < 0 || iBus > 3) return;
    if (fVolume < 0.0f) fVolume = 0.0f;
    if (fVolume > 1.0f) fVolume = 1.0f;
    gs_fBusVolume[iBus] = fVolume;
    char text[48];
    std::snprintf(text, sizeof text, "bus_set_vol(%d,%.2f)", iBus, fVolume);
    hw::trace::Record(text);
}

float Sound::bus_get_vol(int iBus) { return iBus >= 0 && iBus <= 3 ? gs_fBusVolume[iBus] : 0.0f; }

void Sound::state_push() { hw::trace::Record("Sound::state_push"); }
void Sound::state_pop() { hw::trace::Record("Sound::state_pop"); }

void Sound::bank_load(int iSlot, int iBlock, int iEntry) {
    hw::trace::Record("bank_load(" + std::to_string(iSlot) + "," + std::to_string(iBlock) + "," + std::to_string(iEntry) + ")");
}

void Sound::bank_clear(int iSlot) { hw::trace::Record("bank_clear(" + std::to_string(iSlot) + ")"); }

SoundFrameUpdate::SoundFrameUpdate() = default;
SoundFrameUpdate::~SoundFrameUpdate() = default;

void SoundFrameUpdate::operator()(HOBJECT hCamera) {
    hw::trace::Record(hCamera ? "SoundFrameUpdate(camera)" : "SoundFrameUpdate(0)");
}

void LoadPermanentSamples() { hw::trace::Record("LoadPermanentSamples"); }

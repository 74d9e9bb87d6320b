// TEMPORARY: see FEMusicSound.h.
#include "SoundObj/FEMusicSound.h"

#include <cstdio>
#include <string>

#include "hw/trace.h"

// Keeps the slot and volume; iEntry and uFlags go into the trace line and nowhere else.
FEMusicSound::FEMusicSound(int iSlot, int iEntry, float fVolume, unsigned uFlags) : m_iSlot(iSlot), m_fVolume(fVolume) {
    char text[64];
    // Left wins when both side flags are set. snprintf cuts the text at 63 characters, so long
    // values cannot overrun it.
    std::snprintf(text, sizeof text, "FEMusicSound(%d,%d,%.3f,%s)", iSlot, iEntry, fVolume,
                  uFlags & SF_LEFTONLY ? "left" : uFlags & SF_RIGHTONLY ? "right" : "both");
    hw::trace::Record(text);
}

FEMusicSound::~FEMusicSound() { hw::trace::Record("~FEMusicSound(" + std::to_string(m_iSlot) + ")"); }

void FEMusicSound::SetVolume(float fVolume) {
    m_fVolume = fVolume;
    char text[48];
    std::snprintf(text, sizeof text, "FEMusicSound(%d)::SetVolume(%.3f)", m_iSlot, fVolume);
    hw::trace::Record(text);
}

// TEMPORARY: see XAVStr.h.
#include "xavstr/ee/XAVStr.h"

#include <cstdio>
#include <string>

#include "hw/trace.h"

XAVStr::XAVStr(int iDriveMode, int iDisplayMode) : m_pVStateCallback(nullptr), m_bVideoOn(false) {
    hw::trace::Record("XAVStr(" + std::to_string(iDriveMode) + "," + std::to_string(iDisplayMode) + ")");
}

XAVStr::~XAVStr() = default;

void XAVStr::update() { hw::trace::Record("XAVStr::update"); }

void XAVStr::video(bool bOn) {
    hw::trace::Record(std::string("XAVStr::video(") + (bOn ? "1" : "0") + ")");
    m_bVideoOn = bOn;
    if (m_pVStateCallback) m_pVStateCallback(bOn);
}

XAVStr::vstate_cback XAVStr::set_vstate_cback(vstate_cback pCallback) {
    hw::trace::Record("XAVStr::set_vstate_cback");
    vstate_cback pOld = m_pVStateCallback;
    m_pVStateCallback = pCallback;
    return pOld;
}

bool XAVStr::playing(bool* pbPaused) {
    if (pbPaused) *pbPaused = false;
    return false;
}

void XAVStr::OhMyGod() {}

void XAVStr::stop() { hw::trace::Record("XAVStr::stop"); }

void XAVStr::set_vol(float fVolume) {
    m_fVolume = fVolume;
    char text[40];
    std::snprintf(text, sizeof text, "XAVStr::set_vol(%.3f)", fVolume);
    hw::trace::Record(text);
}

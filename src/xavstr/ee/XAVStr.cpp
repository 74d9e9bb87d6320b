// TEMPORARY: see XAVStr.h.
#include "xavstr/ee/XAVStr.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "hw/trace.h"

XAVStr::XAVStr(int iDriveMode, int iDisplayMode) : m_pVStateCallback(nullptr), m_bVideoOn(false) {
    hw::trace::Record("XAVStr(" + std::to_string(iDriveMode) + "," + std::to_string(iDisplayMode) + ")");
}

XAVStr::~XAVStr() = default;

namespace {
struct PlayLength {
    std::string name;
    int updates;
};
std::vector<PlayLength>& PlayLengths() {
    static std::vector<PlayLength> lengths;
    return lengths;
}
int FindPlayLength(const char* pszName) {
    for (const PlayLength& p : PlayLengths())
        if (strcasecmp(p.name.c_str(), pszName) == 0) return p.updates;
    return 0;
}
} // namespace

void XAVStr::SetPlayLength(const char* pszName, int iUpdates) {
    auto& lengths = PlayLengths();
    for (auto it = lengths.begin(); it != lengths.end(); ++it)
        if (strcasecmp(it->name.c_str(), pszName) == 0) {
            lengths.erase(it);
            break;
        }
    if (iUpdates > 0) lengths.push_back({pszName, iUpdates});
}

void XAVStr::ClearPlayLengths() { PlayLengths().clear(); }

void XAVStr::update() {
    hw::trace::Record("XAVStr::update");
    m_bAdvanced = false;
    if (!m_bPlaying || m_bPaused) return;
    if (m_iRemaining > 0) {
        --m_iRemaining;
        m_bAdvanced = true;
    }
    if (m_iRemaining == 0) m_bPlaying = false;
}

bool XAVStr::set_file(const char* pszName, int iAudioStream, int) {
    hw::trace::Record(std::string("XAVStr::set_file(") + (pszName ? pszName : "") + "," + std::to_string(iAudioStream) + ")");
    m_bPlaying = false;
    m_iRemaining = pszName ? FindPlayLength(pszName) : 0;
    if (m_iRemaining <= 0) {
        m_szFile[0] = 0;
        return false;
    }
    std::snprintf(m_szFile, sizeof m_szFile, "%s", pszName);
    return true;
}

void XAVStr::set_vol(float fVolume) {
    char text[48];
    std::snprintf(text, sizeof text, "XAVStr::set_vol(%.2f)", fVolume);
    hw::trace::Record(text);
    m_fVolume = fVolume;
}

void XAVStr::set_audio_stream(int iStream) {
    hw::trace::Record("XAVStr::set_audio_stream(" + std::to_string(iStream) + ")");
    m_iAudioStream = iStream;
}

void XAVStr::play() {
    hw::trace::Record("XAVStr::play");
    m_bPlaying = m_szFile[0] != 0 && m_iRemaining > 0;
}

void XAVStr::stop() {
    hw::trace::Record("XAVStr::stop");
    m_bPlaying = false;
    m_bPaused = false;
}

void XAVStr::pause(bool bPause) {
    hw::trace::Record(std::string("XAVStr::pause(") + (bPause ? "1" : "0") + ")");
    m_bPaused = bPause;
}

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

bool XAVStr::playing(bool* pbActually) {
    if (pbActually) *pbActually = m_bPlaying && m_bAdvanced;
    return m_bPlaying;
}

void XAVStr::OhMyGod() {}

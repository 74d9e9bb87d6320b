/*
 * Logs calls as text in one list shared by all objects, and judges a subtitle file by its length
 * and leading version number alone.
 */
#include "Game/SubtitlesStandIn.h"

#include <cstring>

#include "Renderer/CompiledTextureSet.h"
#include "System/Heap/Heap.h"
#include "system/Types.h"

std::vector<std::string>& CSubtitles::Calls() {
    // Built on first use and returned by reference, so a caller can read or empty it.
    static std::vector<std::string> s_calls;
    return s_calls;
}

CSubtitles::CSubtitles(bool bPal, int iFps) {
    Calls().push_back("new " + std::to_string(bPal ? 1 : 0) + " " + std::to_string(iFps));
}

CSubtitles::~CSubtitles() { Calls().push_back("delete"); }

bool CSubtitles::LoadSubtitles(const char* pszName) {
    Calls().push_back(std::string("load ") + pszName);
    unsigned uLength = 0;
    void* pFile = loadAligned(pszName, 16, &uLength);
    if (!pFile) return false;
    float fVersion = 0.0f;
    if (uLength >= 4) std::memcpy(&fVersion, pFile, 4);
    HeapFree(pFile, __LINE__, "CSubtitles");
    // The file is already freed here; only the copied version is compared. A file of 4 to 7 bytes
    // fails even with the right version.
    return uLength >= 8 && fVersion == 2.21f;
}

bool CSubtitles::LoadFont(const char* pszName) {
    Calls().push_back(std::string("font ") + pszName);
    return true;
}

void CSubtitles::Update(unsigned uTime) {
    Calls().push_back("update " + std::to_string(uTime) + (m_pRenderer ? " (renderer)" : " (none)"));
}

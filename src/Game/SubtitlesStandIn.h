// TEMPORARY stand-in of the subtitle module's CSubtitles until the movie streamer's subtitles
// land: it draws nothing and keeps no subtitles, but answers as the module does (a subtitle file
// "loads" when it is on the disc with the format's version 2.21 in its first four bytes) and
// notes every call, so the fly-by's use of it can be checked. Delete this file pair then.
#pragma once

#include <string>
#include <vector>

#include "System/Heap/HeapNew.h"

class CGSWrapper;

class CSubtitles {
    KV_HEAP_NEW
    CSubtitles(bool bPal, int iFps);
    ~CSubtitles();
    bool LoadSubtitles(const char* pszName);
    void Enable(bool bOn) { m_bEnabled = bOn; }
    bool LoadFont(const char* pszName);
    void SetRenderer(CGSWrapper* pRenderer) { m_pRenderer = pRenderer; }
    void Update(unsigned uTime);

    bool m_bEnabled = true;
    CGSWrapper* m_pRenderer = nullptr;

    // What the stand-ins did, in order: "new 1 25", "load NAME", "font NAME", "update T (renderer)"
    // or "update T (none)", "delete".
    static std::vector<std::string>& Calls();
};

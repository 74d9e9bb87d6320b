// A disc with mission files written by the mission writer, the system's own mission and handle
// table, and recorder classes put at the head of the class registry for the names a test needs
// while each test runs, so they answer in place of whatever class has that name.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "files/DiscFixture.h"
#include "Frontend/UserOptions.h"
#include "Mission/BaseObject.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/MissionNode.h"
#include "Mission/PropStreamIn.h"
#include "System/Director/GameState.h"
#include "System/System.h"
#include "mps/MpsWriter.h"

// The class registry's head (System/ClassInfo.cpp).
extern CClassInfo* __gpClassList;

namespace kvtest {

struct Heard {
    HOBJECT h;
    DWORD id;
    DWORD param;
};
inline std::vector<Heard>& Heards() {
    static std::vector<Heard> s_heard;
    return s_heard;
}

class CRecorderActor : public CBaseObject {
public:
    DWORD MessageHandler(_tagMESSAGE* m) override {
        Heards().push_back({m->hTarget, m->dwMessageID, m->dwParam});
        return CBaseObject::MessageHandler(m);
    }
};

class CRecorderNode : public CMissionNode {
public:
    DWORD MessageHandler(_tagMESSAGE* m) override {
        Heards().push_back({m->hTarget, m->dwMessageID, m->dwParam});
        return CMissionNode::MessageHandler(m);
    }
};

// Takes a class out of the registry (the game only ever adds to it).
inline void UnlinkClass(CClassInfo* info) {
    for (CClassInfo** link = &__gpClassList; *link; link = &(*link)->pNextInfo)
        if (*link == info) {
            *link = info->pNextInfo;
            info->pNextInfo = nullptr;
            return;
        }
}

// The recorder classes, made once and put at the registry's head for each mission test.
inline const std::array<CClassInfo*, 6>& Recorders() {
    // A plain array, never destroyed: the classes stay reachable while they are out of the registry.
    static const std::array<CClassInfo*, 6> s_infos = [] {
        std::array<CClassInfo*, 6> infos{};
        size_t i = 0;
        for (const char* name : {"Car", "CAIPath", "CStartNode", "CTimerNode", "CCompleteNode", "CTriggerNode"}) {
            const bool node = name[0] == 'C' && std::string(name).find("Node") != std::string::npos;
            CClassInfo* info = node ? static_cast<CClassInfo*>(new TClassInfo<CRecorderNode>(name, "CMissionNode", g_NoClassProperties))
                                    : new TClassInfo<CRecorderActor>(name, "CBaseObject", g_NoClassProperties);
            UnlinkClass(info); // registered by its making; each test's SetUp puts it back
            infos[i++] = info;
        }
        return infos;
    }();
    return s_infos;
}

class MissionTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        Heards().clear();
        CBase::m_uGameFrame = 0;
        gs_dwPendingGameState = 0;
        gs_dwStateParam = 0;
        userOptions.m_bWrongWayLock = 0;
        mission()->m_iLastPromptR = 0;
        for (CClassInfo* info : Recorders()) RegisterClass(info);
    }
    void TearDown() override {
        mission()->Unload();
        mission()->m_bRecording = 1;
        userOptions = InitialUserOptions();
        // The recorders step aside, so that a later test of the same process makes the game's own
        // classes of these names.
        for (CClassInfo* info : Recorders()) UnlinkClass(info);
        DiscTest::TearDown();
    }

    static CMission* mission() { return CMission::GetInstance(); }

    // The director prompts the mission's sound has started, and the sample of the last one (-1: none).
    struct Prompts {
        int started = 0;
        int last = -1;
        bool operator==(const Prompts&) const = default;
    };
    static Prompts PromptsStarted() {
        const MissionSound* p = mission()->GetMissionSound();
        if (!p) return {};
        return {p->vocals_started, p->pLastVocal ? p->pLastVocal->sample : -1};
    }

    // The mission as "stunts\\NAME" in the disc's archive.
    void PutMissions(const std::vector<std::pair<std::string, mps::Bytes>>& files) {
        std::vector<kvarchive::Entry> entries;
        for (auto& [name, bytes] : files) entries.push_back({"stunts\\" + name, bytes});
        WriteArchive(entries);
    }

    // Loads through the asynchronous read, completed at the system's next check.
    bool Load(const mps::Mission& m) {
        PutMissions({{"test.mps", mps::Write(m)}});
        if (!mission()->LoadMission("test.mps")) return false;
        for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
        return mission()->HasLoaded();
    }

    static std::vector<DWORD> MessagesTo(HOBJECT h) {
        std::vector<DWORD> v;
        for (const Heard& x : Heards())
            if (x.h == h) v.push_back(x.id);
        return v;
    }
};

} // namespace kvtest

// A test's ear on an actor: linked in front of the actor's handle, it notes the messages of the ids
// it was given (all, when none) and passes every message on, so the actor behaves as without it.
// It leaves the chain when the actor is deleted.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "Mission/CmdTarget.h"
#include "Mission/HandleApi.h"

namespace kvtest {

class MessageTap : public CCmdTarget {
public:
    struct Heard {
        DWORD dwMessage;
        DWORD dwParam;
        bool operator==(const Heard&) const = default;
    };

    MessageTap(HOBJECT hActor, std::vector<DWORD> ids) : m_hActor(hActor), m_Ids(std::move(ids)) {
        LinkObject(m_hActor, this);
    }
    ~MessageTap() override { UnlinkObject(m_hActor, this); }
    MessageTap(const MessageTap&) = delete;
    MessageTap& operator=(const MessageTap&) = delete;

    DWORD MessageHandler(_tagMESSAGE* m) override {
        if (m->hTarget != m_hActor) return DeferMessage(m);
        if (m_Ids.empty() || std::ranges::find(m_Ids, m->dwMessageID) != m_Ids.end())
            heard.push_back({m->dwMessageID, m->dwParam});
        if (m->dwMessageID != MSG_DESTROY) return DeferMessage(m);
        // The actor is going: leave its chain, and pass the deletion on to the rest of it.
        CCmdTarget* pNext = GetNextLink();
        UnlinkObject(m_hActor, this);
        return pNext ? pNext->MessageHandler(m) : 0;
    }
    std::vector<DWORD> Messages() const {
        std::vector<DWORD> v;
        for (const Heard& h : heard) v.push_back(h.dwMessage);
        return v;
    }

    std::vector<Heard> heard;

private:
    HOBJECT m_hActor;
    std::vector<DWORD> m_Ids;
};

} // namespace kvtest

// Remote calls: a table of the servers this console plays, binding by server id, and calls that
// either wait for their answer or finish later from hw::Idle (as an event, so that a wait for
// them does not move time on by itself). No thread is involved: a server runs on the game's
// thread, inside sceSifCallRpc for a waiting call and inside hw::Idle otherwise.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SifInternal.h"
#include "../iop/xavstrm/StreamPlayer.h"
#include "hw/clock.h"
#include "hw/sound.h"
#include "hw/trace.h"
#include "sce/sif.h"

namespace {

using hw::sif::detail::ServerFn;

// A bound client keeps the address of a table entry in serve as its handle, so entries must not
// move; the static table ensures that.
struct Server {
    unsigned int id;
    ServerFn fn;
};

const Server kServers[] = {
    {kIopHeapServerId, &hw::sif::detail::RunHeapServer},
    {hw::sound::kServerId, &hw::sound::detail::Serve},
    {hw::xav::kServerId, &hw::xav::detail::Serve},
};

const Server* FindServer(unsigned int id) {
    for (const Server& s : kServers)
        if (s.id == id) return &s;
    return nullptr;
}

// Compares addresses without reading through p, so a null or leftover serve value is turned down
// before sceSifCallRpc casts it to a Server.
bool IsServer(const void* p) {
    for (const Server& s : kServers)
        if (p == &s) return true;
    return false;
}

struct RpcState {
    unsigned generation = 0; // calls issued before a reset finish as nothing
    int bindDelay = 0;
    int callRefusals = 0;
    uint64_t latencyNs = 0;
    std::map<unsigned int, int> bindAttempts;
    std::map<unsigned int, int> calls;
    std::map<unsigned int, std::vector<uint8_t>> lastRequest;
    // Unfinished no-wait calls per client. An entry is erased when its count reaches zero, so its
    // mere presence means the client is busy.
    std::map<const sceSifClientData*, int> inFlight;
    int pending = 0;
};

RpcState& S() {
    static RpcState s;
    return s;
}

void Run(const Server& server, unsigned int fno, const std::vector<uint8_t>& request, void* receive, int rsize) {
    // The server fills a separate buffer of rsize bytes. It starts as a copy of what the caller
    // had in receive, so bytes the server leaves alone go back unchanged; a negative rsize counts
    // as zero.
    std::vector<uint8_t> answer(static_cast<size_t>(std::max(rsize, 0)));
    if (receive && !answer.empty()) std::memcpy(answer.data(), receive, answer.size());
    server.fn(fno, request.data(), static_cast<int>(request.size()), answer.data(), rsize > 0 ? rsize : 0);
    if (receive && !answer.empty()) std::memcpy(receive, answer.data(), answer.size());
}

} // namespace

void sceSifInitRpc(unsigned int) {}
void sceSifExitRpc() {}

int sceSifBindRpc(sceSifClientData* client, unsigned int serverId, unsigned int) {
    if (!client) return -1;
    RpcState& s = S();
    ++s.bindAttempts[serverId];
    // Cleared first, so a delayed bind or an unknown id leaves serve null. Those cases return 0 as
    // well: the caller learns from serve, not from the result, whether it is bound.
    client->serve = nullptr;
    if (s.bindDelay > 0) {
        --s.bindDelay;
        return 0;
    }
    if (const Server* server = FindServer(serverId)) {
        client->serve = const_cast<Server*>(server);
        client->command = serverId;
    }
    return 0;
}

int sceSifCallRpc(sceSifClientData* client, unsigned int fno, unsigned int mode, void* send, int ssize, void* receive,
                  int rsize, sceSifEndFunc end, void* endParam) {
    if (!client || !IsServer(client->serve)) return -1;
    RpcState& s = S();
    if (s.callRefusals > 0) {
        --s.callRefusals;
        return -2;
    }
    const Server& server = *static_cast<const Server*>(client->serve);
    ++s.calls[fno];
    if (hw::trace::Enabled()) hw::trace::Record("sceSifCallRpc(" + std::to_string(fno) + ")");
    // The transfer reads the request now: the caller may reuse its buffer once the call is over.
    std::vector<uint8_t> request;
    if (send && ssize > 0) request.assign(static_cast<uint8_t*>(send), static_cast<uint8_t*>(send) + ssize);
    s.lastRequest[fno] = request;

    if (!(mode & SIF_RPCM_NOWAIT)) {
        Run(server, fno, request, receive, rsize);
        if (end) end(endParam);
        return 0;
    }
    // The event keeps bare pointers to client, receive and endParam, which must stay valid until
    // it runs. The request travels as its own copy.
    ++s.inFlight[client];
    ++s.pending;
    hw::ScheduleEvent(s.latencyNs, [&server, fno, request = std::move(request), client, receive, rsize, end, endParam,
                                     generation = s.generation] {
        RpcState& st = S();
        auto it = st.inFlight.find(client);
        // A call issued at generation 0 and followed by a reset finds generation 1 here and stops:
        // no server run, no write to receive, no callback, and the new counts stay as they are.
        if (generation != st.generation || it == st.inFlight.end()) return;
        Run(server, fno, request, receive, rsize);
        // The counts drop before end runs, so a callback that checks its client no longer finds
        // this call in flight.
        if (--it->second == 0) st.inFlight.erase(it);
        --st.pending;
        if (end) end(endParam);
    });
    return 0;
}

int sceSifCheckStatRpc(sceSifClientData* client) { return S().inFlight.count(client) ? 1 : 0; }

namespace hw::sif {

void DelayBind(int n) { S().bindDelay = std::max(n, 0); }
void RefuseCalls(int n) { S().callRefusals = std::max(n, 0); }
void SetCallLatency(uint64_t ns) { S().latencyNs = ns; }

int BindAttempts(unsigned int serverId) {
    auto& a = S().bindAttempts;
    auto it = a.find(serverId);
    return it == a.end() ? 0 : it->second;
}

int PendingCalls() { return S().pending; }

std::vector<uint8_t> LastRequest(unsigned int fno) {
    auto it = S().lastRequest.find(fno);
    return it == S().lastRequest.end() ? std::vector<uint8_t>{} : it->second;
}

// Calls are counted when issued, so pending ones are included. Zero asks for the sum: three calls
// of function 1 and two of function 5 give 5.
int RpcCalls(unsigned int fno) {
    const auto& calls = S().calls;
    if (fno) {
        auto it = calls.find(fno);
        return it == calls.end() ? 0 : it->second;
    }
    int n = 0;
    for (auto [f, c] : calls) n += c;
    return n;
}

void Reset() {
    detail::ResetReboot();
    detail::ResetModuleLoader();
    detail::ResetIopHeap();
    detail::ResetRpc();
    hw::sound::detail::Reset();
    hw::xav::detail::Reset();
    detail::ResetCmd();
}

namespace detail {
void ResetRpc() {
    // The generation is carried over the wipe: starting again from 0 could let an event from
    // before the reset match the fresh state.
    unsigned next = S().generation + 1;
    S() = RpcState{};
    S().generation = next;
}
} // namespace detail

} // namespace hw::sif

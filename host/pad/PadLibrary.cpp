// The pad library calls over the two ports of PadInternal.h.
#include <cstdint>
#include <cstring>

#include "PadInternal.h"
#include "sce/libpad.h"

namespace hw::pad::detail {

// Built on first use, and the reference stays good afterwards because a reset assigns over this
// same object.
Library& Lib() {
    static Library lib;
    return lib;
}

// Slot must be 0: each port has just one place for a controller.
Port* Find(int port, int slot) {
    if (port < 0 || port >= kPorts || slot != 0) return nullptr;
    return &Lib().ports[port];
}

namespace {

bool HasModes(const Port& p) { return p.model == Model::DualShock || p.model == Model::DualShock2; }
bool Connected(const Port& p) { return p.open && p.model != Model::None; }

// Runs the stored effect, then publishes the result. A request marked to fail carries no effect,
// so it ends as FAILED with the port unchanged.
void Complete(Port& p) {
    if (p.pending) p.pending(p);
    p.pending = nullptr;
    p.reqState = p.pendingFails ? SCE_PAD_REQ_FAILED : SCE_PAD_REQ_COMPLETE;
}

// Accepts a request: it completes after the port's busy frames (at once with none).
int Request(Port& p, std::function<void(Port&)> effect) {
    // A refusal uses up one count and returns before touching the state of any request already in
    // flight.
    if (p.refuseRequests > 0) {
        --p.refuseRequests;
        return 0;
    }
    // Failure is settled on acceptance, but the caller still gets 1 and learns of it from
    // scePadGetReqState after completion.
    p.pendingFails = p.failRequests > 0;
    if (p.pendingFails) --p.failRequests;
    p.pending = p.pendingFails ? nullptr : std::move(effect);
    p.reqState = SCE_PAD_REQ_BUSY;
    p.busyLeft = p.busyFrames;
    if (p.busyLeft == 0) Complete(p);
    return 1;
}

// Runs each event that is due, including those whose frame has already passed, so a script loaded
// late catches up in one call.
void RunScript(int port, Port& p) {
    while (p.scriptNext < p.script.size() && p.script[p.scriptNext].frame <= p.frame) {
        // An event may replace the script (it never does today); take a copy first.
        Event e = p.script[p.scriptNext++];
        e.apply(port);
    }
}

} // namespace

} // namespace hw::pad::detail

using namespace hw::pad;
using namespace hw::pad::detail;

int scePadInit(int) {
    Lib().initialised = true;
    return 1;
}

// Closing leaves model, input, script and frame count alone, so a later init and open finds the
// same controller.
int scePadEnd() {
    for (Port& p : Lib().ports) {
        p.open = false;
        p.dma = nullptr;
    }
    Lib().initialised = false;
    return 1;
}

// Needs scePadInit first and a port that is not already open. On any refusal the port keeps its
// state.
int scePadPortOpen(int port, int slot, void* dmaBuffer) {
    Port* p = Find(port, slot);
    if (!p || !Lib().initialised || p->open || p->failOpen || !dmaBuffer) return 0;
    if (reinterpret_cast<uintptr_t>(dmaBuffer) % SCE_PAD_DMA_BUFFER_ALIGN) return 0;
    p->open = true;
    p->dma = static_cast<unsigned char*>(dmaBuffer);
    // The library owns the whole buffer from now on.
    std::memset(p->dma, 0, SCE_PAD_DMA_BUFFER_SIZE);
    p->reqState = SCE_PAD_REQ_COMPLETE;
    return 1;
}

int scePadPortClose(int port, int slot) {
    Port* p = Find(port, slot);
    if (!p || !p->open) return 0;
    p->open = false;
    p->dma = nullptr;
    return 1;
}

// This call is the port's clock: each one counts as a frame, even with the port closed or empty,
// so that a script can still plug a controller in.
int scePadGetState(int port, int slot) {
    Port* p = Find(port, slot);
    if (!p) return SCE_PAD_STATE_DISCONNECTED;
    // The script runs before the count goes up, so events for frame 0 take effect in the first
    // call.
    RunScript(port, *p);
    ++p->frame;
    // With two busy frames, the first call after a request leaves one and reports EXECCMD; the
    // second reaches zero, completes the request and reports the port ready.
    if (p->busyLeft > 0 && --p->busyLeft == 0) Complete(*p);
    if (!Connected(*p)) return SCE_PAD_STATE_DISCONNECTED;
    if (p->reqState == SCE_PAD_REQ_BUSY) return SCE_PAD_STATE_EXECCMD;
    // A new controller is reported as found once; the next call moves on to STABLE.
    if (p->justPlugged) {
        p->justPlugged = false;
        return SCE_PAD_STATE_FINDCTP1;
    }
    return SCE_PAD_STATE_STABLE;
}

int scePadGetReqState(int port, int slot) {
    Port* p = Find(port, slot);
    return p ? p->reqState : SCE_PAD_REQ_FAILED;
}

int scePadRead(int port, int slot, unsigned char* data) {
    Port* p = Find(port, slot);
    if (!p || !data || !Connected(*p)) return 0;
    if (p->failReads > 0) {
        --p->failReads;
        return 0;
    }
    unsigned char raw[SCE_PAD_READ_SIZE] = {};
    const PadInput& in = p->input;
    unsigned word = 0;
    for (int b = 0; b < kButtons; ++b)
        if (in.pressure[b]) word |= 1u << b;
    // Buttons read active low: nothing pressed gives 0xFFFF. With only bit 0 pressed the word is
    // 0xFFFE, so raw[2] is 0xFF and raw[3] is 0xFE.
    word ^= 0xFFFF;
    raw[2] = static_cast<unsigned char>(word >> 8);
    raw[3] = static_cast<unsigned char>(word);
    bool analogue = HasModes(*p) && p->analogue;
    // Pressure bytes need analogue mode too, so the terminal type and the bytes filled in below
    // always agree.
    bool pressure = analogue && p->pressureMode;
    raw[1] = pressure ? SCE_PAD_TERMINAL_PRESSURE : analogue ? SCE_PAD_TERMINAL_ANALOGUE : SCE_PAD_TERMINAL_DIGITAL;
    if (analogue) {
        raw[4] = in.rx;
        raw[5] = in.ry;
        raw[6] = in.lx;
        raw[7] = in.ly;
    }
    if (pressure) {
        // The order in which pressures fill raw[8] to raw[19]; it differs from the bit order of
        // the button word, so it needs its own table.
        static constexpr Button order[12] = {kRight, kLeft, kUp,      kDown, kTriangle, kCircle,
                                             kCross, kSquare, kL1, kR1, kL2, kR2};
        for (int i = 0; i < 12; ++i) raw[8 + i] = in.pressure[order[i]];
    }
    // The library lands the frame in the port's DMA buffer, then copies it out.
    std::memcpy(p->dma, raw, sizeof raw);
    std::memcpy(data, p->dma, sizeof raw);
    return SCE_PAD_READ_SIZE;
}

int scePadInfoMode(int port, int slot, int term, int) {
    Port* p = Find(port, slot);
    if (!p || !Connected(*p)) return 0;
    int current = HasModes(*p) && p->analogue ? 7 : 4;
    if (term == SCE_PAD_INFO_CURRENT_ID) return current;
    if (term == SCE_PAD_INFO_EXTENDED_ID) return HasModes(*p) ? current : 0;
    return 0;
}

// Digital mode also drops pressure mode, which depends on analogue. The lock stops SetPortAnalogue
// but not a later call here.
int scePadSetMainMode(int port, int slot, int offs, int lock) {
    Port* p = Find(port, slot);
    if (!p || !Connected(*p) || !HasModes(*p)) return 0;
    return Request(*p, [offs, lock](Port& q) {
        q.analogue = offs == SCE_PAD_MODE_ANALOGUE;
        q.locked = lock == SCE_PAD_MODE_LOCK;
        if (!q.analogue) q.pressureMode = false;
    });
}

// Only a count query (-1) gets an answer: two motors, and only while the controller is in analogue
// mode.
int scePadInfoAct(int port, int slot, int actno, int) {
    Port* p = Find(port, slot);
    if (!p || !Connected(*p) || !HasModes(*p) || !p->analogue) return 0;
    return actno == -1 ? 2 : 0;
}

int scePadInfoComb(int port, int slot, int listno, int offs) {
    Port* p = Find(port, slot);
    if (!p || !Connected(*p) || !HasModes(*p) || !p->analogue) return 0;
    if (listno == -1) return 1;
    if (listno == 0 && offs == -1) return 2;
    return 0;
}

// The six bytes are copied now because the effect may run frames later, when the caller's buffer
// may have changed or gone.
int scePadSetActAlign(int port, int slot, const unsigned char* align) {
    Port* p = Find(port, slot);
    if (!p || !align || !Connected(*p) || !HasModes(*p) || !p->analogue) return 0;
    unsigned char copy[6];
    std::memcpy(copy, align, sizeof copy);
    return Request(*p, [copy](Port& q) {
        std::memcpy(q.align, copy, sizeof copy);
        q.aligned = true;
    });
}

// Takes effect at once, without a request, but needs a completed scePadSetActAlign.
int scePadSetActDirect(int port, int slot, const unsigned char* data) {
    Port* p = Find(port, slot);
    if (!p || !data || !Connected(*p) || !p->aligned) return 0;
    // Actuator 0 is the small motor (on or off), actuator 1 the large one.
    Motors m;
    // Each data byte drives the actuator that the alignment names at its position. Alignment {0,
    // 1, 255, 255, 255, 255} with data {1, 200, ...} gives small 255 and large 200; 255 matches no
    // motor.
    for (int i = 0; i < 6; ++i) {
        if (p->align[i] == 0) m.small = data[i] ? 255 : 0;
        if (p->align[i] == 1) m.large = data[i];
    }
    p->motors = m;
    p->log.push_back({p->frame, m.small, m.large});
    return 1;
}

int scePadInfoPressMode(int port, int slot) {
    Port* p = Find(port, slot);
    return p && Connected(*p) && p->model == Model::DualShock2 ? 1 : 0;
}

// Entering needs analogue mode at the time of the call; leaving, below, does not.
int scePadEnterPressMode(int port, int slot) {
    Port* p = Find(port, slot);
    if (!p || !Connected(*p) || p->model != Model::DualShock2 || !p->analogue) return 0;
    return Request(*p, [](Port& q) { q.pressureMode = true; });
}

int scePadExitPressMode(int port, int slot) {
    Port* p = Find(port, slot);
    if (!p || !Connected(*p) || p->model != Model::DualShock2) return 0;
    return Request(*p, [](Port& q) { q.pressureMode = false; });
}

// The sources behind the ports (a backend's feed, an input script) and the test controls.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include "PadInternal.h"

namespace hw::pad {

using detail::Find;
using detail::Lib;
using detail::Port;

namespace {

// Gives the getters a default port when the number is out of range. It is cleared on each such
// call, so nothing written through the reference survives to the next.
Port& At(int port) {
    static Port none;
    Port* p = Find(port);
    if (p) return *p;
    none = Port{};
    return none;
}

} // namespace

// Setting the model already present does nothing, so mode, lock and motors survive a repeated
// call.
void SetPortModel(int port, Model model) {
    Port* p = Find(port);
    if (!p || p->model == model) return;
    bool wasEmpty = p->model == Model::None;
    p->model = model;
    // A controller comes up in digital mode with its motors off; so does one swapped in.
    p->analogue = p->pressureMode = p->locked = p->aligned = false;
    p->motors = {};
    // The request in flight goes with the old controller. All three fields must be cleared
    // together: a busy reqState with no frames left would keep scePadGetState at EXECCMD with
    // nothing to complete it.
    p->pending = nullptr;
    p->busyLeft = 0;
    p->reqState = 0;
    // Only a change from empty to occupied counts as plugging in; swapping one model for another
    // is not reported as a new controller.
    p->justPlugged = wasEmpty && model != Model::None;
}

Model PortModel(int port) { return At(port).model; }

// Replaces the whole input, so a caller that wants to change one button must start from PortInput.
void SetPortInput(int port, const PadInput& input) {
    if (Port* p = Find(port)) p->input = input;
}

const PadInput& PortInput(int port) { return At(port).input; }

// Switches mode at once, with no request, and is ignored while the game holds the lock. Going
// digital ends pressure mode, as in scePadSetMainMode.
void SetPortAnalogue(int port, bool analogue) {
    Port* p = Find(port);
    if (!p || p->locked || (p->model != Model::DualShock && p->model != Model::DualShock2)) return;
    p->analogue = analogue;
    if (!analogue) p->pressureMode = false;
}

Motors PortMotors(int port) { return At(port).motors; }

// ---- Test controls ----------------------------------------------------------------------------

void Reset() { Lib() = detail::Library{}; }
// A lasting switch, unlike the counted faults below, which wear off as calls use them up.
void FailPortOpen(int port, bool fail) {
    if (Port* p = Find(port)) p->failOpen = fail;
}
void FailReads(int port, int n) {
    if (Port* p = Find(port)) p->failReads = n;
}
void SetBusyFrames(int port, int frames) {
    // A negative count would never reach zero and the request would stay busy for good, so it
    // becomes 0. Requests already in flight keep the count they started with.
    if (Port* p = Find(port)) p->busyFrames = frames < 0 ? 0 : frames;
}
// A refused request returns 0 and never starts, while one made to fail below is accepted, stays
// busy as usual and then ends as FAILED.
void RefuseRequests(int port, int n) {
    if (Port* p = Find(port)) p->refuseRequests = n;
}
void FailRequests(int port, int n) {
    if (Port* p = Find(port)) p->failRequests = n;
}
bool PortOpen(int port) { return At(port).open; }
// Counts scePadGetState calls on this port, the same scale as script times and the frames in the
// actuator log.
uint64_t PortFrame(int port) { return At(port).frame; }
bool PortAnalogue(int port) { return At(port).analogue; }
bool PortPressureMode(int port) { return At(port).pressureMode; }
bool PortLocked(int port) { return At(port).locked; }
const std::vector<ActuatorSample>& ActuatorLog(int port) { return At(port).log; }

// ---- Input scripts ------------------------------------------------------------------------------

namespace {

struct Name {
    const char* text;
    int index; // a Button, or 100 + stick (0 lx, 1 ly, 2 rx, 3 ry)
};
// Names are in lower case because ParseLine lowers each word first. Stick numbers start at 100 to
// stay apart from button indices, which also index the pressure array.
constexpr Name kNames[] = {
    {"cross", kCross}, {"circle", kCircle}, {"square", kSquare}, {"triangle", kTriangle}, {"l1", kL1},
    {"l2", kL2},       {"r1", kR1},         {"r2", kR2},         {"l3", kL3},             {"r3", kR3},
    {"start", kStart}, {"select", kSelect}, {"up", kUp},         {"down", kDown},         {"left", kLeft},
    {"right", kRight}, {"lx", 100},         {"ly", 101},         {"rx", 102},             {"ry", 103},
};

uint8_t& Stick(PadInput& in, int stick) {
    switch (stick) {
    case 0: return in.lx;
    case 1: return in.ly;
    case 2: return in.rx;
    default: return in.ry;
    }
}

// The whole text must be a number: "12x", an empty string and a leading '+' all fail, as does a
// value too large for long.
bool ParseInt(std::string_view s, long& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// One "name" or "name=value" argument of hold/tap/release, as a change to the held input.
struct Change {
    // Same numbering as Name::index.
    int index;
    // In the form PadInput stores: a pressure with 0 for up, or a stick position with 128 at the
    // centre.
    uint8_t value;
};

// Returns false with the reason in why; c is complete only on success.
bool ParseChange(std::string_view arg, bool release, Change& c, std::string& why) {
    size_t eq = arg.find('=');
    std::string_view name = arg.substr(0, eq);
    const Name* found = nullptr;
    for (const Name& n : kNames)
        if (name == n.text) found = &n;
    if (!found) {
        why = "unknown button or stick '" + std::string(name) + "'";
        return false;
    }
    c.index = found->index;
    bool stick = c.index >= 100;
    if (eq == std::string_view::npos) {
        if (stick && !release) {
            why = "stick '" + std::string(name) + "' needs a value, as in " + std::string(name) + "=-128";
            return false;
        }
        // With no value, a press is full pressure. Release puts a button at 0 and a stick back at
        // its centre, 128.
        c.value = release ? (stick ? 128 : 0) : 255;
        return true;
    }
    if (release) {
        why = "release takes names only";
        return false;
    }
    long v = 0;
    // Pressure 0 is rejected because letting go is the job of release.
    if (!ParseInt(arg.substr(eq + 1), v) || (stick ? (v < -128 || v > 127) : (v < 1 || v > 255))) {
        why = stick ? "stick values run from -128 to 127" : "pressures run from 1 to 255";
        return false;
    }
    // Script sticks are signed and stored ones are not: -128 becomes 0, 0 becomes 128 and 127
    // becomes 255.
    c.value = static_cast<uint8_t>(stick ? v + 128 : v);
    return true;
}

void Apply(PadInput& in, const Change& c) {
    if (c.index >= 100) Stick(in, c.index - 100) = c.value;
    else in.pressure[c.index] = c.value;
}

// Reads the port's input when the event runs, not when it is parsed, so holds add up: cross held
// at frame 10 and circle at 12 leaves both down from 12. With all set it starts from a neutral
// input, which releases everything.
std::function<void(int)> Changes(std::vector<Change> changes, bool all) {
    return [changes = std::move(changes), all](int port) {
        PadInput in = all ? PadInput{} : PortInput(port);
        for (const Change& c : changes) Apply(in, c);
        SetPortInput(port, in);
    };
}

// Adds the line's events to its port's list and moves time on. A blank line succeeds and leaves
// time as it was.
bool ParseLine(std::string_view line, uint64_t& time, std::vector<detail::Event>* events, std::string& why) {
    std::istringstream split{std::string(line)};
    std::vector<std::string> words;
    for (std::string w; split >> w;) words.push_back(w);
    if (words.empty()) return true;
    for (std::string& w : words)
        for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (words.size() < 3) {
        why = "expected TIME PORT ACTION [ARGUMENTS]";
        return false;
    }
    long n = 0;
    std::string_view ts = words[0];
    // A '+' counts from the previous timed line, whichever port that was for: after a line at 100,
    // "+20" means 120. Before any such line, time is 0.
    bool relative = !ts.empty() && ts[0] == '+';
    if (!ParseInt(relative ? ts.substr(1) : ts, n) || n < 0) {
        why = "bad time '" + words[0] + "' (a frame number or +N)";
        return false;
    }
    uint64_t at = relative ? time + static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    // Equal times are allowed, so several lines can act in one frame.
    if (at < time) {
        why = "time goes backwards";
        return false;
    }
    time = at;
    long port = 0;
    if (!ParseInt(words[1], port) || port < 1 || port > kPorts) {
        why = "bad port '" + words[1] + "' (1 or 2)";
        return false;
    }
    const std::string& action = words[2];
    std::vector<std::string> args(words.begin() + 3, words.end());
    // Ports are numbered from 1 in scripts and from 0 in the code.
    std::vector<detail::Event>& ev = events[port - 1];

    if (action == "plug" || action == "pull") {
        Model m = Model::None;
        if (action == "plug") {
            static constexpr std::pair<const char*, Model> models[] = {{"none", Model::None},
                                                                       {"digital", Model::Digital},
                                                                       {"dualshock", Model::DualShock},
                                                                       {"dualshock2", Model::DualShock2}};
            bool known = false;
            if (args.size() == 1)
                for (auto& [text, model] : models)
                    if (args[0] == text) known = true, m = model;
            if (!known) {
                why = "plug takes one model: none, digital, dualshock or dualshock2";
                return false;
            }
        } else if (!args.empty()) {
            why = "pull takes no arguments";
            return false;
        }
        // Pull goes through here as well, with the model left at None.
        ev.push_back({at, [m](int p) { SetPortModel(p, m); }});
        return true;
    }
    if (action == "mode") {
        if (args.size() != 1 || (args[0] != "analogue" && args[0] != "digital")) {
            why = "mode takes analogue or digital";
            return false;
        }
        bool analogue = args[0] == "analogue";
        ev.push_back({at, [analogue](int p) { SetPortAnalogue(p, analogue); }});
        return true;
    }
    bool hold = action == "hold", tap = action == "tap", release = action == "release";
    if (!hold && !tap && !release) {
        why = "unknown action '" + action + "' (plug, pull, hold, tap, release, mode)";
        return false;
    }
    if (args.empty()) {
        why = action + " needs at least one button or stick";
        return false;
    }
    // "all" works only as the sole argument; beside other names it is looked up as a button and
    // fails.
    if (release && args.size() == 1 && args[0] == "all") {
        ev.push_back({at, Changes({}, true)});
        return true;
    }
    std::vector<Change> changes, undo;
    for (const std::string& a : args) {
        Change c{};
        if (!ParseChange(a, release, c, why)) return false;
        changes.push_back(c);
        // A tap ends at neutral, not at the earlier value, so tapping a button that was held also
        // releases it.
        undo.push_back({c.index, static_cast<uint8_t>(c.index >= 100 ? 128 : 0)});
    }
    ev.push_back({at, Changes(changes, false)});
    // "10 1 tap cross" presses at frame 10 and releases at 11. The extra frame does not move time,
    // so a following "+0" still means 10.
    if (tap) ev.push_back({at + 1, Changes(undo, false)});
    return true;
}

} // namespace

// Every line is parsed before a port is touched, so an error leaves the loaded scripts running. On
// success both ports get new scripts, even an empty one for a port with no lines.
bool LoadScriptText(const std::string& text, ScriptError& error) {
    std::vector<detail::Event> events[kPorts];
    std::istringstream in(text);
    std::string line;
    uint64_t time = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::string why;
        if (!ParseLine(line, time, events, why)) {
            error = {number, why};
            return false;
        }
    }
    for (int p = 0; p < kPorts; ++p) {
        // A tap's release may land after later events of the same port: keep frame order, and
        // the written order within a frame.
        std::stable_sort(events[p].begin(), events[p].end(),
                         [](const detail::Event& a, const detail::Event& b) { return a.frame < b.frame; });
        Port& port = Lib().ports[p];
        port.script = std::move(events[p]);
        // The port's frame count is not reset: times count from its first frame, not from this
        // load.
        port.scriptNext = 0;
    }
    return true;
}

// Line number 0 marks an unreadable file. Reading in binary is harmless, since a carriage return
// at a line's end is dropped as white space.
bool LoadScriptFile(const std::string& path, ScriptError& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = {0, "cannot read " + path};
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    return LoadScriptText(text.str(), error);
}

// Input already applied stays as it is; a button held by the script remains down.
void ClearScript() {
    for (Port& p : Lib().ports) {
        p.script.clear();
        p.scriptNext = 0;
    }
}

} // namespace hw::pad

/*
 * Turns a text script of timed pad actions into the pad state of a given frame. The constructor
 * parses the lines into events kept in script order, and ScanAt replays them from an empty pad on
 * each call, so frames may be asked for in any order.
 */
#include "CarFixture.h"

#include "System/Input.h"

#include <map>
#include <sstream>

namespace kvtest {

ScriptedInput::ScriptedInput(const std::string& script)
{
    std::istringstream lines(script);
    std::string line;
    int previous = 0;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string time, port, action;
        if (!(words >> time >> port >> action))
            continue;
        // A leading + counts from the previous event's frame: 10 followed by +5 gives 15.
        const int frame = time[0] == '+' ? previous + std::stoi(time.substr(1)) : std::stoi(time);
        previous = frame;
        Event e{frame, action == "hold" || action == "tap", action == "tap", {}};
        std::string item;
        while (words >> item) {
            const size_t eq = item.find('=');
            const std::string name = item.substr(0, eq);
            const bool stick = name == "lx" || name == "ly" || name == "rx" || name == "ry";
            // A bare name means a fully pressed button (255) or a centred stick (0).
            e.items.push_back({name, eq == std::string::npos ? (stick ? 0 : 255) : std::stoi(item.substr(eq + 1))});
        }
        m_events.push_back(e);
    }
}

_tagJOYPADSCAN ScriptedInput::ScanAt(int frame) const
{
    std::map<std::string, int> held;
    for (const Event& e : m_events) {
        // A tap counts on its own frame alone; as held is rebuilt per call, the next frame needs
        // no release. Later script lines override earlier ones, whatever their frames.
        if (e.frame > frame || (e.tap && e.frame != frame))
            continue;
        for (const auto& [name, value] : e.items) {
            if (name == "all")
                held.clear();
            else if (e.hold)
                held[name] = value;
            else
                held.erase(name);
        }
    }
    _tagJOYPADSCAN s{};
    auto get = [&](const char* n) { auto it = held.find(n); return it == held.end() ? 0 : it->second; };
    s.iCross = static_cast<u8>(get("cross"));
    s.iSquare = static_cast<u8>(get("square"));
    s.iCircle = static_cast<u8>(get("circle"));
    s.iTriangle = static_cast<u8>(get("triangle"));
    s.iL1 = static_cast<u8>(get("l1"));
    s.iR1 = static_cast<u8>(get("r1"));
    s.iL2 = static_cast<u8>(get("l2"));
    s.iR2 = static_cast<u8>(get("r2"));
    s.iLeft = static_cast<u8>(get("left"));
    s.iRight = static_cast<u8>(get("right"));
    s.iUp = static_cast<u8>(get("up"));
    s.iDown = static_cast<u8>(get("down"));
    // Stick values must fit -128 to 127, since the cast would wrap 200 to -56.
    s.fAnalogueLeftX = StickToAxis(static_cast<s8>(get("lx")));
    s.fAnalogueLeftY = StickToAxis(static_cast<s8>(get("ly")));
    s.fAnalogueRightX = StickToAxis(static_cast<s8>(get("rx")));
    s.fAnalogueRightY = StickToAxis(static_cast<s8>(get("ry")));
    return s;
}

} // namespace kvtest

/*
 * Adds loose prop instances to a mission from a text line, either a single prop or a vertical
 * stack. The parser fills one description from the line, checks it, and passes it to the append
 * function once for each prop. Each append grows the instance list and the property lists
 * together, so that one index serves both.
 */
#include "mps/MpsClutter.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "mps/MpsLines.h"

namespace mps {

namespace {

using lines::Fail;
using lines::NameId;
using lines::Number;
using lines::Real;
using lines::Split;

void Position(ClutterDesc& d, const std::string& s, int line) {
    const auto p = Split(s, ',');
    if (p.size() != 3) Fail(line, "a position is X,Y,Z");
    d.x = Real(p[0], line), d.y = Real(p[1], line), d.z = Real(p[2], line);
}

} // namespace

int AddClutter(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const ClutterDesc& desc) {
    Instance i;
    i.classId = kClutterClass;
    // The second key word is the index the instance is about to take, so it has to be read before
    // the push_back below.
    i.key = {kClutterClass, static_cast<uint32_t>(m.instances.size())};
    i.matrix = Placed(desc.x, desc.y, desc.z);
    m.instances.push_back(i);
    // Resizing to the instance count, instead of pushing one list, also gives an empty list to
    // earlier instances that had none, so back() is the new instance's.
    properties.resize(m.instances.size());
    properties.back() = {
        props::PropInt(NameId(m, "pPropIndex"), desc.propIndex),
        props::PropInt(NameId(m, "pPropFlags"), desc.flags),
        props::PropInt(NameId(m, "pSleepingOn"), desc.restsOn, 7),
        props::PropInt(NameId(m, "pSpecialEffect"), desc.effect, 6),
    };
    return static_cast<int>(m.instances.size() - 1);
}

bool ParseClutterLine(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const std::string& verb,
                      const std::vector<std::string>& args, int line) {
    if (verb != "clutter" && verb != "clutter-stack") return false;
    const size_t fixed = verb == "clutter" ? 2 : 4;
    if (args.size() < fixed)
        Fail(line, verb == "clutter" ? "clutter PROP X,Y,Z [flags=N] [on=INSTANCE] [effect=N] [key=A,B]"
                                     : "clutter-stack PROP X,Y,Z COUNT STEP [flags=N]");
    ClutterDesc d;
    d.propIndex = static_cast<int32_t>(Number(args[0], line));
    Position(d, args[1], line);
    std::optional<std::array<uint32_t, 2>> key;
    for (size_t a = fixed; a < args.size(); ++a) {
        const auto eq = args[a].find('=');
        if (eq == std::string::npos) Fail(line, "expected key=value, found \"" + args[a] + "\"");
        const std::string k = args[a].substr(0, eq), v = args[a].substr(eq + 1);
        if (k == "flags") d.flags = static_cast<int32_t>(Number(v, line));
        else if (k == "on" && verb == "clutter") d.restsOn = static_cast<int32_t>(Number(v, line));
        else if (k == "effect" && verb == "clutter") d.effect = static_cast<int32_t>(Number(v, line));
        else if (k == "key" && verb == "clutter") {
            const auto p = Split(v, ',');
            if (p.size() != 2) Fail(line, "a key is two numbers: A,B");
            key = {static_cast<uint32_t>(Number(p[0], line)), static_cast<uint32_t>(Number(p[1], line))};
        } else Fail(line, "unknown " + verb + " field " + k);
    }
    // With five instances present, 4 is the highest index accepted. The check runs before the
    // append, so a prop cannot rest on itself. The default of -1 passes as none.
    if (d.restsOn >= static_cast<int32_t>(m.instances.size()))
        Fail(line, "clutter rests on instance " + std::to_string(d.restsOn) + ", which is not there yet");
    if (verb == "clutter") {
        AddClutter(m, properties, d);
        // Overrides the default key that AddClutter has just set on the same instance.
        if (key) m.instances.back().key = *key;
        return true;
    }
    const long count = Number(args[2], line);
    const float step = Real(args[3], line);
    if (count < 1 || count > 64) Fail(line, "a stack has 1 to 64 props");
    // The negated test refuses NaN as well as zero and negative steps.
    if (!(step > 0.0f)) Fail(line, "a stack's STEP is upwards, above 0");
    for (long k = 0; k < count; ++k) {
        ClutterDesc level = d;
        // Each height is worked out from the base, so rounding does not build up: Y 1 with STEP
        // 0.5 and COUNT 3 gives 1, 1.5 and 2.
        level.y = d.y + step * static_cast<float>(k);
        // The returned index becomes the support of the next level. The first level keeps -1,
        // since a stack line takes no "on" field.
        d.restsOn = AddClutter(m, properties, level);
    }
    return true;
}

} // namespace mps

/*
 * Builds the creation bytes of an animated car, whole from a list of keys or step by step from
 * mission lines. An animcar line replaces the last instance's creation with a header that counts
 * no keys; an animkey line then appends a key to those bytes and raises the count stored in them.
 * The bytes themselves are the state kept between lines, so animcar has to come first.
 */
#include "mps/MpsAnimCar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "mps/MpsLines.h"
#include "props/PropsWriter.h"

namespace mps {

namespace {

// Shared by AnimCarData and the animkey line, so both give the same layout: 16 + 16 + 16 + 4 + 12
// = 64 bytes.
void Key(props::ByteWriter& w, const AnimCarKey& k)
{
    for (float f : k.position) w.F32(f);
    w.F32(1.0f);
    for (float f : k.orientation) w.F32(f);
    for (float f : k.compression) w.F32(f);
    w.F32(k.steering).Zeros(12);
}

std::vector<float> Numbers(const std::string& s, size_t count, int line, const char* what)
{
    std::vector<float> out = lines::Reals(s, line);
    if (out.size() != count) lines::Fail(line, what);
    return out;
}

} // namespace

AnimCarKey PoseKey(float x, float y, float z, float yawDegrees)
{
    // The turn that carries +z to (sin a, 0, cos a), as the "yaw" line turns an instance.
    const float half = yawDegrees * 0.017453292f * 0.5f;
    AnimCarKey k;
    k.position = {x, y, z};
    // A quaternion takes half the angle: 90 degrees gives (0, 0.707, 0, 0.707). Compression and
    // steering keep their zero defaults.
    k.orientation = {0.0f, std::sin(half), 0.0f, std::cos(half)};
    return k;
}

Bytes AnimCarData(float duration, const std::vector<AnimCarKey>& keys, std::optional<int32_t> storedCount)
{
    props::ByteWriter w;
    w.Zeros(4).F32(duration).I32(storedCount ? *storedCount : static_cast<int32_t>(keys.size())).U32(0);
    for (const AnimCarKey& k : keys) Key(w, k);
    return w.bytes();
}

bool ParseAnimCarLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line)
{
    if (verb != "animcar" && verb != "animkey") return false;
    auto fail = [line](const std::string& what) { throw std::runtime_error("line " + std::to_string(line) + ": " + what); };
    if (m.instances.empty()) fail("an " + verb + " line belongs to an instance");
    Bytes& data = m.instances.back().creation;
    if (verb == "animcar") {
        if (args.size() != 1) fail("animcar DURATION");
        data = AnimCarData(Numbers(args[0], 1, line, "animcar DURATION")[0], {});
        return true;
    }
    // The count sits at offset 8 of a 16-byte header; anything shorter has no count to raise.
    if (data.size() < 16) fail("an animkey line follows an animcar line");
    if (args.empty()) fail("animkey X,Y,Z [yaw=DEGREES] [compression=A,B,C,D] [steer=ANGLE]");
    const std::vector<float> p = Numbers(args[0], 3, line, "a position is X,Y,Z");
    float yaw = 0.0f;
    AnimCarKey k;
    for (size_t i = 1; i < args.size(); ++i) {
        const auto eq = args[i].find('=');
        const std::string name = args[i].substr(0, eq), value = eq == std::string::npos ? "" : args[i].substr(eq + 1);
        if (name == "yaw") yaw = Numbers(value, 1, line, "yaw=DEGREES")[0];
        else if (name == "compression") {
            const std::vector<float> c = Numbers(value, 4, line, "compression=A,B,C,D");
            std::copy(c.begin(), c.end(), k.compression.begin());
        } else if (name == "steer") k.steering = Numbers(value, 1, line, "steer=ANGLE")[0];
        else fail("unknown animkey field " + name);
    }
    // Made after the loop, as yaw may stand anywhere among the fields. Copying just position and
    // orientation keeps the compression and steering already read into k.
    const AnimCarKey pose = PoseKey(p[0], p[1], p[2], yaw);
    k.position = pose.position;
    k.orientation = pose.orientation;
    props::ByteWriter w;
    Key(w, k);
    data.insert(data.end(), w.bytes().begin(), w.bytes().end());
    // Goes through memcpy because a byte buffer promises no alignment for an int32_t.
    int32_t n;
    std::memcpy(&n, data.data() + 8, 4);
    ++n;
    std::memcpy(data.data() + 8, &n, 4);
    return true;
}

} // namespace mps

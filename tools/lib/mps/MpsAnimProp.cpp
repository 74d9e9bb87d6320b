/*
 * Packs timed poses into key-frame paths, unpacks them again, and appends the instances that play
 * them. A description line opens an instance with a path of one pose; an animpose line then
 * unpacks that path, adds its pose and packs the whole again, so the creation bytes are the state
 * carried between lines. Property lists travel beside the mission, indexed like its instances, and
 * the fixtures turn them into bytes at their end. Failures come up as a false with a reason from
 * the packer, become exceptions, and get their line number in the line parser.
 */
#include "mps/MpsAnimProp.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "mps/MpsClutter.h"
#include "mps/MpsLines.h"
#include "prop/PropWriter.h"

namespace mps {

namespace {

using lines::Fail;
using lines::NameId;
using lines::Number;
using lines::Real;
using lines::Split;

// The quaternion must not have zero length, since the division has no guard of its own;
// AnimPathData tests for that before it calls this.
std::array<float, 4> Normalised(const std::array<float, 4>& q) {
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return {q[0] / len, q[1] / len, q[2] / len, q[3] / len};
}

// The 32-byte full-precision pose that stands at both ends of a path. The reader's key lambda
// depends on these offsets: position at 0, quaternion at 16.
void Key(props::ByteWriter& w, const std::array<float, 3>& p, const std::array<float, 4>& q) {
    w.F32(p[0]).F32(p[1]).F32(p[2]).F32(1.0f);
    for (float f : q) w.F32(f);
}

// Takes a double so that the range is tested before the value is narrowed. NaN fails both
// comparisons and counts as not fitting.
bool Fits16(double v) { return v >= -32768.0 && v <= 32767.0; }

// The loaders check no bounds: ReadAnimPathData compares the size with the pose count before it
// reads the path through them.
int32_t Load32(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float LoadF(const Bytes& b, size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
int16_t Load16(const Bytes& b, size_t at) {
    int16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// A path of one pose, while its lines are still being read; the game refuses it as it stands.
Bytes OnePose(const AnimPose& p) {
    props::ByteWriter w;
    // Count 1 means no samples, so the pose is written as start and as end: 16 + 32 + 32 = 80
    // bytes, the least ReadAnimPathData accepts. It reads back as one pose, ready for the next
    // animpose line.
    w.I32(1).F32(0.0f).I32(1).I32(0);
    Key(w, p.position, Normalised(p.rotation));
    Key(w, p.position, Normalised(p.rotation));
    return w.bytes();
}

// AnimPathData needs two poses, so a single one takes the other branch; an empty list goes through
// to AnimPathData and is refused there.
Bytes PathOrThrow(const std::vector<AnimPose>& poses) {
    if (poses.size() == 1) return OnePose(poses[0]);
    Bytes out;
    std::string error;
    if (!AnimPathData(poses, out, error)) throw std::runtime_error(error);
    return out;
}

// Appends the instance and its property list together. The default key is the class and the index
// the instance is about to take.
int AddInstance(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, uint8_t classId,
                const std::vector<AnimPose>& poses, std::vector<props::PropRecord> records) {
    if (poses.empty()) throw std::runtime_error("an animation needs a first pose");
    Instance i;
    i.classId = classId;
    i.key = {classId, static_cast<uint32_t>(m.instances.size())};
    const AnimPose& first = poses[0];
    i.matrix = Placed(first.position[0], first.position[1], first.position[2]);
    // The placement's rows are the first pose's rotation.
    const auto q = Normalised(first.rotation);
    // Each row is where an axis ends up. For a yaw of 90 degrees, q is (0, 0.707, 0, 0.707) and
    // the last row is (1, 0, 0): +z turns to +x. The fourth column and fourth row stay as Placed
    // made them.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                           {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                           {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) i.matrix[row * 4 + col] = r[row][col];
    // Packed before the push, so a path that cannot be stored throws while the instances and
    // property lists are still unchanged.
    i.creation = PathOrThrow(poses);
    m.instances.push_back(i);
    // Resizing also gives empty lists to earlier instances that had none, which keeps the two
    // vectors in step.
    properties.resize(m.instances.size());
    properties.back() = std::move(records);
    return static_cast<int>(m.instances.size() - 1);
}

// Gathers a line's position and its angles in degrees, because TurnedPose needs them together and
// the fields come in any order.
struct PoseArgs {
    std::array<float, 3> at{};
    float yaw = 0.0f, pitch = 0.0f;
};

} // namespace

AnimPose TurnedPose(float time, float x, float y, float z, float yawDegrees, float pitchDegrees) {
    const float k = 0.017453292f * 0.5f;
    // Yaw turns about +y; a lifted nose is a turn about -x.
    const float cy = std::cos(yawDegrees * k), sy = std::sin(yawDegrees * k);
    // The sine is negated for the turn about -x. With pitch 90 and yaw 0 the rotation is (-0.707,
    // 0, 0, 0.707), which carries +z to +y. In the product below, the right-hand factor, the
    // pitch, acts first.
    const float cp = std::cos(pitchDegrees * k), sp = -std::sin(pitchDegrees * k);
    AnimPose p;
    p.time = time;
    p.position = {x, y, z};
    // (0, sy, 0, cy) x (sp, 0, 0, cp)
    p.rotation = {cy * sp, sy * cp, -sy * sp, cy * cp};
    return p;
}

// Runs every check before writing, so a refused path leaves out untouched. The returns use the
// comma operator: they store the reason, then yield false.
bool AnimPathData(const std::vector<AnimPose>& poses, Bytes& out, std::string& error, int32_t version) {
    const size_t n = poses.size();
    if (n < 2) return error = "an animation needs two poses or more", false;
    if (poses[0].time != 0.0f) return error = "an animation's first pose is at time 0", false;
    for (size_t k = 0; k < n; ++k) {
        const AnimPose& p = poses[k];
        const auto& q = p.rotation;
        // Written as a negated "greater than" so that NaN is refused as well; the time comparison
        // below does the same. Equal times pass.
        if (!(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] > 1e-6f))
            return error = "pose " + std::to_string(k) + " has no rotation", false;
        for (float f : p.position)
            if (!std::isfinite(f)) return error = "pose " + std::to_string(k) + " is not at a finite position", false;
        if (k > 0 && !(p.time >= poses[k - 1].time))
            return error = "pose " + std::to_string(k) + " comes before the pose ahead of it", false;
        // Middle poses alone need a 16-bit time: the first is at 0 and the last goes into the
        // header as a float. At 400 s a middle pose would need 40000 hundredths and is refused,
        // while a last pose is accepted.
        if (k > 0 && k + 1 < n && !Fits16(std::round(static_cast<double>(p.time) * 100.0)))
            return error = "pose " + std::to_string(k) + "'s time " + std::to_string(p.time) +
                           " s does not fit 16 bits of hundredths (327.67 s at most)",
                   false;
    }
    // An infinite last time passes the ordering test above and is stopped here.
    if (!(poses.back().time <= 1.0e6f)) return error = "an animation's time is 1000000 seconds at most", false;
    // Positions on the start's 1/256 grid; each step is the difference of two grid positions.
    std::vector<std::array<long, 3>> grid(n);
    for (size_t k = 1; k < n; ++k)
        for (int a = 0; a < 3; ++a) {
            // Rounding positions instead of steps keeps the error from adding up. For x at 0,
            // 0.002 and 0.004, the scaled values 0, 0.512 and 1.024 round to 0, 1 and 1, giving
            // steps 1 and 0; rounding the steps themselves would give 1 and 1, a unit too far.
            const double g = std::round((static_cast<double>(poses[k].position[a]) - poses[0].position[a]) * 256.0);
            // Below 1e9 the value fits a 32-bit long, and so does the difference of two such
            // values taken next.
            if (!(std::fabs(g) < 1.0e9)) return error = "pose " + std::to_string(k) + " is too far from the start", false;
            grid[k][a] = static_cast<long>(g);
            if (!Fits16(static_cast<double>(grid[k][a] - grid[k - 1][a])))
                return error = "the step to pose " + std::to_string(k) +
                               " does not fit 16 bits of 1/256 units (127.99 units an axis at most)",
                       false;
        }
    props::ByteWriter w;
    // The count includes the start pose, so n - 1 samples follow it.
    w.I32(version).F32(poses.back().time).I32(static_cast<int32_t>(n)).I32(0);
    Key(w, poses[0].position, Normalised(poses[0].rotation));
    for (size_t k = 1; k < n; ++k) {
        const auto q = Normalised(poses[k].rotation);
        // The last sample's time is written as 0, its real time being the header's float.
        // ReadAnimPathData skips that sample and takes the end pose instead.
        const int16_t t = k + 1 < n ? static_cast<int16_t>(std::lround(poses[k].time * 100.0)) : 0;
        w.U16(static_cast<uint16_t>(t));
        for (int a = 0; a < 3; ++a) w.U16(static_cast<uint16_t>(grid[k][a] - grid[k - 1][a]));
        // Normalised components lie within -1 to 1, so they scale to at most 256 either way; 0.707
        // becomes 181. Casting to unsigned keeps the bits that Load16 reads back as signed.
        for (int a = 0; a < 4; ++a) w.U16(static_cast<uint16_t>(std::lround(q[a] * 256.0f)));
    }
    std::array<float, 3> end;
    // The start plus the total of the steps, so that the full-precision end agrees with the
    // samples leading to it.
    for (int a = 0; a < 3; ++a) end[a] = poses[0].position[a] + static_cast<float>(grid[n - 1][a]) / 256.0f;
    Key(w, end, Normalised(poses.back().rotation));
    out = w.bytes();
    return true;
}

bool ReadAnimPathData(const Bytes& data, std::vector<AnimPose>& poses) {
    if (data.size() < 16) return false;
    const int32_t n = Load32(data, 8);
    // Testing n < 1 first keeps n - 1 from turning into a huge unsigned number, and the 64-bit sum
    // cannot overflow. Four poses need 16 + 32 + 48 + 32 = 128 bytes; longer data is accepted.
    if (n < 1 || static_cast<uint64_t>(data.size()) < 16 + 32 + 16 * static_cast<uint64_t>(n - 1) + 32) return false;
    auto key = [&](size_t at, float time) {
        AnimPose p;
        p.time = time;
        for (int a = 0; a < 3; ++a) p.position[a] = LoadF(data, at + 4 * a);
        for (int a = 0; a < 4; ++a) p.rotation[a] = LoadF(data, at + 16 + 4 * a);
        return p;
    };
    poses.assign(1, key(16, 0.0f));
    // Covers the middle poses, which exist from n = 3 on.
    for (int32_t k = 1; k + 1 < n; ++k) {
        const size_t at = 48 + 16 * static_cast<size_t>(k - 1);
        AnimPose p;
        // Times count from the start, so 70 reads as 0.7 s, but positions are steps and build on
        // the pose pushed before.
        p.time = Load16(data, at) / 100.0f;
        for (int a = 0; a < 3; ++a) p.position[a] = poses.back().position[a] + Load16(data, at + 2 + 2 * a) / 256.0f;
        for (int a = 0; a < 4; ++a) p.rotation[a] = Load16(data, at + 8 + 2 * a) / 256.0f;
        // Rounding to 1/256 leaves the length slightly off one, so it is restored here.
        p.rotation = Normalised(p.rotation);
        poses.push_back(p);
    }
    // For n = 1 the stored end just repeats the start and is left out; otherwise its time is the
    // header's float at offset 4.
    if (n > 1) poses.push_back(key(16 + 32 + 16 * static_cast<size_t>(n - 1), LoadF(data, 4)));
    return true;
}

// The parent is an instance index and goes out as record type 7, unlike the plain numbers beside
// it. A braced list is evaluated left to right, so the names are looked up in the order written.
int AddAnimProp(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const AnimPropDesc& desc,
                const std::vector<AnimPose>& poses) {
    return AddInstance(m, properties, kAnimPropClass, poses,
                       {props::PropInt(NameId(m, "pPropIndex"), desc.propIndex),
                        props::PropInt(NameId(m, "pAnimationFlags"), desc.flags),
                        props::PropInt(NameId(m, "pParent"), desc.parent, 7),
                        props::PropInt(NameId(m, "pRenderZones"), desc.zones)});
}

// Target and parent are both instance indexes, hence type 7 for each. This class gets no prop
// index or render zones.
int AddTargetAnimator(Mission& m, std::vector<std::vector<props::PropRecord>>& properties,
                      const TargetAnimatorDesc& desc, const std::vector<AnimPose>& poses) {
    return AddInstance(m, properties, kTargetAnimatorClass, poses,
                       {props::PropInt(NameId(m, "pTarget"), desc.target, 7),
                        props::PropInt(NameId(m, "pAnimationFlags"), desc.flags),
                        props::PropInt(NameId(m, "pParent"), desc.parent, 7)});
}

Mission PropsFixture() {
    Mission m;
    m.settings.type = 1;
    m.settings.level = 1;
    m.settings.timeLimit = 30;
    kvprop::PropDesc fence = kvprop::Fence();
    // The second board is a copy of the first, moved by (0, 1, 0) and hung as a child of that
    // first board, not beside it.
    kvprop::PartDesc upper = fence.parts[0].children[0];
    upper.panel->transform = kvprop::Translation(0.0f, 1.0f, 0.0f);
    fence.parts[0].children[0].children.push_back(upper);
    kvprop::TableDesc table;
    table.props = {fence, kvprop::Crate()};
    std::string error;
    if (!kvprop::WritePropTable(table, m.props, error)) throw std::runtime_error(error);
    std::vector<std::vector<props::PropRecord>> properties;
    AddClutter(m, properties, {0, 0.0f, 0.0f, 0.0f, 8, -1, 0});
    AddClutter(m, properties, {1, 3.0f, 0.5f, 0.0f, 8, -1, 0});
    // Blocks are written once the lists are complete; the shared index pairs each list with its
    // instance.
    for (size_t i = 0; i < m.instances.size(); ++i) m.instances[i].properties = props::WritePropertyBlock(properties[i]);
    return m;
}

Mission AnimFixture() {
    Mission m;
    m.settings.type = 1;
    m.settings.level = 1;
    m.settings.timeLimit = 30;
    kvprop::TableDesc table;
    table.props = {kvprop::Crate()};
    std::string error;
    if (!kvprop::WritePropTable(table, m.props, error)) throw std::runtime_error(error);
    std::vector<std::vector<props::PropRecord>> properties;
    // Flags 0x11 are 0x1 and 0x10: start at once, visible from the start. The single step of 4
    // units is stored as 1024.
    AddAnimProp(m, properties, {0, 0x11, 0, -1}, {TurnedPose(0.0f, 0, 1, 0), TurnedPose(2.0f, 4, 1, 0)});
    // Flags 0x15 add 0x4, so this one loops.
    AddAnimProp(m, properties, {0, 0x15, 0, -1},
                {TurnedPose(0.0f, 0, 1, 5), TurnedPose(0.7f, 0, 4, 5, 60.0f), TurnedPose(1.6f, 2, 5, 5, 200.0f, 30.0f),
                 TurnedPose(2.4f, 3, 1, 5, 350.0f)});
    for (size_t i = 0; i < m.instances.size(); ++i) m.instances[i].properties = props::WritePropertyBlock(properties[i]);
    return m;
}

// Returns false for a foreign verb, so the caller can try another parser, and throws for a bad
// line of its own.
bool ParseAnimPropLine(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const std::string& verb,
                       const std::vector<std::string>& args, int line) {
    if (verb != "animprop" && verb != "target-animator" && verb != "animpose") return false;
    const bool bPose = verb == "animpose";
    const char* usage = bPose ? "animpose TIME X,Y,Z [yaw=D] [pitch=D]"
                        : verb == "animprop"
                            ? "animprop PROP X,Y,Z [yaw=D] [pitch=D] [flags=N] [zones=N] [parent=INSTANCE] [key=A,B]"
                            : "target-animator TARGET X,Y,Z [yaw=D] [pitch=D] [flags=N] [parent=INSTANCE] [key=A,B]";
    // Fail has to throw, here and below: the code after each test uses what was tested.
    if (args.size() < 2) Fail(line, usage);
    const auto xyz = Split(args[1], ',');
    if (xyz.size() != 3) Fail(line, "a position is X,Y,Z");
    PoseArgs pose;
    for (int a = 0; a < 3; ++a) pose.at[a] = Real(xyz[a], line);
    int32_t flags = 0, zones = 0, parent = -1;
    std::optional<std::array<uint32_t, 2>> key;
    // A pose line takes yaw and pitch alone, and zones belongs to animprop. A repeated field
    // overrides the earlier one.
    for (size_t a = 2; a < args.size(); ++a) {
        const auto eq = args[a].find('=');
        if (eq == std::string::npos) Fail(line, "expected key=value, found \"" + args[a] + "\"");
        const std::string k = args[a].substr(0, eq), v = args[a].substr(eq + 1);
        if (k == "yaw") pose.yaw = Real(v, line);
        else if (k == "pitch") pose.pitch = Real(v, line);
        else if (k == "flags" && !bPose) flags = static_cast<int32_t>(Number(v, line));
        else if (k == "zones" && verb == "animprop") zones = static_cast<int32_t>(Number(v, line));
        else if (k == "parent" && !bPose) parent = static_cast<int32_t>(Number(v, line));
        else if (k == "key" && !bPose) {
            const auto p = Split(v, ',');
            if (p.size() != 2) Fail(line, "a key is two numbers: A,B");
            key = {static_cast<uint32_t>(Number(p[0], line)), static_cast<uint32_t>(Number(p[1], line))};
        } else Fail(line, "unknown " + verb + " field " + k);
    }
    try {
        if (bPose) {
            // Poses go to the last instance, so an instance of another class in between ends the
            // animation's run of animpose lines.
            Instance* pLast = m.instances.empty() ? nullptr : &m.instances.back();
            if (!pLast || (pLast->classId != kAnimPropClass && pLast->classId != kTargetAnimatorClass))
                Fail(line, "an animpose line follows an animprop or target-animator line");
            std::vector<AnimPose> poses;
            if (!ReadAnimPathData(pLast->creation, poses)) Fail(line, "the animation before this pose is not a path");
            // Unpacked positions already lie on the start's grid and pack again without drift. The
            // former last pose now becomes a middle one, so its time is rounded to hundredths and
            // must fit 16 bits: a pose at 400 s passes until another follows it.
            poses.push_back(TurnedPose(Real(args[0], line), pose.at[0], pose.at[1], pose.at[2], pose.yaw, pose.pitch));
            pLast->creation = PathOrThrow(poses);
            return true;
        }
        const int32_t first = static_cast<int32_t>(Number(args[0], line));
        // The new instance will take the index equal to the current size, so this also keeps it
        // from being its own parent. A negative parent means none.
        if (parent >= static_cast<int32_t>(m.instances.size()))
            Fail(line, "the parent " + std::to_string(parent) + " is not there yet");
        const std::vector<AnimPose> start = {TurnedPose(0.0f, pose.at[0], pose.at[1], pose.at[2], pose.yaw, pose.pitch)};
        if (verb == "animprop") AddAnimProp(m, properties, {first, flags, zones, parent}, start);
        else AddTargetAnimator(m, properties, {first, flags, parent}, start);
        // With a parent the poses are the parent's own coordinates: the placement between is none.
        if (parent >= 0) m.instances.back().matrix = Placed(0.0f, 0.0f, 0.0f);
        // Replaces the default key of class and index that AddInstance gave.
        if (key) m.instances.back().key = *key;
    } catch (const std::runtime_error& e) {
        // Errors from the path code lack a line number and get one here; those already starting
        // with "line " go on unchanged, so the prefix is not doubled.
        const std::string what = e.what();
        if (what.rfind("line ", 0) == 0) throw;
        Fail(line, what);
    }
    return true;
}

} // namespace mps

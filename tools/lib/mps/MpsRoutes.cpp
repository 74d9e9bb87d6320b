/*
 * Builds AI path routes and pad recordings for missions, from text lines or from code. A route is
 * written as a 16-byte head, its control points and then its waypoints; the corruption helper and
 * the waypoint line both patch that finished block by byte offset, so the layout must change in
 * all of these places together. Recordings are parsed from a separate text file into frames, coded
 * by the recording writer and stored in the mission's last stream. A ready-made chase mission ties
 * a car, a path and two waypoints together by instance index.
 */
#include "mps/MpsRoutes.h"

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <limits>
#include <stdexcept>

#include "crdp/CrdpWriter.h"
#include "mps/MpsLines.h"
#include "props/PropsWriter.h"

namespace mps {

namespace {

// The string entry whose first text is name, added when missing.
uint16_t Name(Mission& m, const std::string& name) {
    // Entries without any text are passed over, and the first match wins, so repeated use of one
    // name shares a single index.
    for (size_t i = 0; i < m.strings.size(); ++i)
        if (!m.strings[i].empty() && m.strings[i][0] == name) return static_cast<uint16_t>(i);
    m.strings.push_back({name});
    return static_cast<uint16_t>(m.strings.size() - 1);
}

void PutI32(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }


} // namespace

// Expands knots into the control points of a cubic chain. Each knot gives itself, a handle before
// it unless it is the first, and a handle after it unless it is the last, so K + 1 knots make 3K +
// 1 points: three knots give seven.
std::vector<std::array<float, 4>> RouteVertices(const std::vector<RouteKnot>& knots) {
    std::vector<std::array<float, 4>> v;
    // One knot alone spans no segment, so the result is empty.
    if (knots.size() < 2) return v;
    for (size_t k = 0; k < knots.size(); ++k) {
        const RouteKnot& n = knots[k];
        // The arrival handle lies behind the knot, hence the subtraction. Handles have only X and
        // Z parts and keep the knot's own height.
        if (k > 0) v.push_back({n.at[0] - n.in[0], n.at[1], n.at[2] - n.in[1], 1.0f});
        v.push_back({n.at[0], n.at[1], n.at[2], 1.0f});
        if (k + 1 < knots.size()) {
            // Without a separate departure handle the arrival one is used again, which keeps the
            // direction unbroken through the knot.
            const auto out = n.out.value_or(n.in);
            v.push_back({n.at[0] + out[0], n.at[1], n.at[2] + out[1], 1.0f});
        }
    }
    return v;
}

// Serialises a route; when both forms are filled in, the knots win over the raw vertices. Each
// vertex takes 16 bytes and each waypoint 8, so seven vertices and two waypoints make 16 + 112 +
// 16 = 144 bytes.
Bytes RouteData(const Route& route) {
    const auto vertices = route.knots.empty() ? route.vertices : RouteVertices(route.knots);
    props::ByteWriter w;
    w.I32(route.version).I32(static_cast<int32_t>(vertices.size())).I32(static_cast<int32_t>(route.waypoints.size())).I32(0);
    for (const auto& v : vertices)
        for (float f : v) w.F32(f);
    for (const RouteWaypoint& p : route.waypoints) w.I32(p.knot).F32(p.time);
    return w.bytes();
}

const std::vector<std::string>& RouteCorruptionNames() {
    static const std::vector<std::string> names = {
        "route.shortHead",     // 12 bytes: the head does not fit
        "route.countNot3K1",   // a vertex count of 3K
        "route.negativeWaypoints",
        "route.waypointsPastData", // the last waypoint cut off
        "route.verticesPastData",  // the count claims a segment more than the data holds
        "route.knotPastEnd",   // a waypoint at knot K + 1
        "route.knotNegative",
        "route.knotsBackwards",
        "route.timeNotANumber",
    };
    return names;
}

// Writes the route normally and then spoils one thing in the bytes, chosen by name. It returns
// false for an unknown name or a route too small for that corruption, and out then still holds the
// unspoiled block.
bool CorruptRoute(const Route& route, const std::string& name, Bytes& out) {
    out = RouteData(route);
    int32_t nV = 0, nW = 0;
    // The counts are read back from the block, not from the route, because the vertices may have
    // been expanded from knots.
    std::memcpy(&nV, out.data() + 4, 4);
    std::memcpy(&nW, out.data() + 8, 4);
    // Byte offset of the first waypoint, just after the vertices: 128 for seven of them.
    const size_t way = 16 + 16 * static_cast<size_t>(nV);
    // The "route.knot" prefix covers the three knot corruptions, which all write into a waypoint
    // record that has to exist.
    const bool needsWaypoint = name.rfind("route.knot", 0) == 0 || name == "route.timeNotANumber" || name == "route.waypointsPastData";
    // Putting knots out of order takes two waypoints to compare; the others need one.
    if (needsWaypoint && nW < (name == "route.knotsBackwards" ? 2 : 1)) return false;
    if (name == "route.shortHead") out.resize(12);
    else if (name == "route.countNot3K1") PutI32(out, 4, nV - 1);
    else if (name == "route.negativeWaypoints") PutI32(out, 8, -1);
    else if (name == "route.waypointsPastData") out.resize(out.size() - 4);
    else if (name == "route.verticesPastData") PutI32(out, 4, nV + 3);
    else if (name == "route.knotPastEnd") PutI32(out, way + 8 * static_cast<size_t>(nW - 1), (nV - 1) / 3 + 1);
    else if (name == "route.knotNegative") PutI32(out, way, -1);
    else if (name == "route.knotsBackwards") {
        int32_t first = 0;
        std::memcpy(&first, out.data() + way, 4);
        // The second waypoint gets the first one's knot less one, so a first knot of 0 would give
        // -1 and make this the negative-knot case instead.
        if (first < 1) return false;
        PutI32(out, way + 8, first - 1);
    } else if (name == "route.timeNotANumber") {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The time is the second word of the waypoint record, after its knot.
        std::memcpy(out.data() + way + 4, &nan, 4);
    } else return false;
    return true;
}

// Assembles a small mission in code: a car, a path with two waypoints, and two nodes. The links
// between the instances are plain indices into m.instances, so the numbers in the properties
// depend on the order of the list assigned near the end.
Mission AIChase(int32_t npcVehicleId, const Bytes& npcImage) {
    Mission m = EmptyCareer();
    m.settings.timeLimit = 60;
    // Both entries carry the same low seven bits of the vehicle id, the first without an image and
    // the second with it. An empty image leaves the list as EmptyCareer made it.
    if (!npcImage.empty()) m.npcs = {{npcVehicleId & 0x7F, {}}, {npcVehicleId & 0x7F, npcImage}};
    m.streams.push_back(Stream{1, 1, {1, 0x41494348}, {}});
    Instance car;
    car.classId = 6;
    car.key = {1, 0x41494348};
    car.matrix = Placed(0.0f, 0.5f, -20.0f);
    // The vehicle id goes in the upper half of the word, so id 5 is stored as 0x50000. The cast to
    // unsigned lets the shift work on the bits alone.
    car.properties = props::WritePropertyBlock({
        props::PropWords(8, Name(m, "pCarModel"), {static_cast<int32_t>(static_cast<uint32_t>(npcVehicleId) << 16)}),
        props::PropInt(Name(m, "pCarFlags"), 0),
        props::PropInt(Name(m, "pInputStream"), 0, 12),
    });
    Route route;
    // Three knots on the line X = 0 with handles 4 long expand to control points at Z -20, -16,
    // -4, 0, 4, 16 and 20.
    route.knots = {{{0, 0, -20}, {0, 4}, {}}, {{0, 0, 0}, {0, 4}, {}}, {{0, 0, 20}, {0, 4}, {}}};
    route.waypoints = {{1, 4.0f}, {2, 8.0f}};
    Instance path;
    path.classId = 4;
    path.key = {2, 0x41494348};
    path.creation = RouteData(route);
    // These values repeat the route's own: the first waypoint is at knot 1 and time 4, and the
    // total of 8 is the last waypoint's time. A change to the waypoints above has to be made here
    // too.
    path.properties = props::WritePropertyBlock({
        props::PropInt(Name(m, "pFirstWaypoint"), 2, 7),
        props::PropFloat(Name(m, "pTotalPathTime"), 8.0f),
        props::PropInt(Name(m, "pFirstWaypointKnot"), 1),
        props::PropFloat(Name(m, "pTimeToFirstWaypoint"), 4.0f),
    });
    Instance first, second;
    first.classId = second.classId = 5;
    first.key = {3, 0x41494348};
    second.key = {4, 0x41494348};
    // The chain runs by instance index: the path names 2, that waypoint names 3, and the last
    // names -1 to end it.
    first.properties = props::WritePropertyBlock({props::PropInt(Name(m, "pNextWaypoint"), 3, 7), props::PropInt(Name(m, "pControlFlags"), 0)});
    second.properties = props::WritePropertyBlock({props::PropInt(Name(m, "pNextWaypoint"), -1, 7), props::PropInt(Name(m, "pControlFlags"), 0)});
    // This order gives the car index 0, the path 1 and the waypoints 2 and 3, as the properties
    // above expect.
    m.instances = {car, path, first, second};
    Node start;
    start.classId = 2;
    start.key = {0x100, 0};
    start.wires = {{1, 1}};
    Node control;
    control.classId = 26;
    control.key = {0x101, 0};
    control.properties = props::WritePropertyBlock({props::PropInt(Name(m, "pMessage"), 1, 6), props::PropInt(Name(m, "pInputStream"), 0, 13)});
    m.nodes = {start, control};
    return m;
}

// Handles three verbs for the last instance. The two route verbs build a whole new block, while a
// waypoint line extends the one already there, so waypoints given before a route line are lost
// when it replaces the block.
bool ParseRouteLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line) {
    if (verb != "route" && verb != "route-vertices" && verb != "waypoint") return false;
    auto fail = [line](const std::string& what) { throw std::runtime_error("line " + std::to_string(line) + ": " + what); };
    if (m.instances.empty() || m.instances.back().classId != 4) fail("a " + verb + " line belongs to an AI path instance (class 4)");
    Bytes& data = m.instances.back().creation;
    if (verb == "waypoint") {
        // The waypoint count is read and rewritten at byte 8 below, so the 16-byte head has to be
        // there already.
        if (data.size() < 16) fail("a waypoint line follows the path's route line");
        if (args.size() != 2) fail("waypoint KNOT TIME");
        char* end = nullptr;
        const long knot = std::strtol(args[0].c_str(), &end, 0);
        if (args[0].empty() || *end) fail("\"" + args[0] + "\" is not a number");
        // Taking the first element needs no size check, since Split returns at least one part and
        // Reals throws on a bad one.
        const float time = lines::Reals(args[1], line)[0];
        props::ByteWriter w;
        w.I32(static_cast<int32_t>(knot)).F32(time);
        // Waypoints are the last section of the block, so a new record can go at the end without
        // moving anything.
        data.insert(data.end(), w.bytes().begin(), w.bytes().end());
        int32_t nW;
        std::memcpy(&nW, data.data() + 8, 4);
        // The head's count has to grow with each appended record, or the new waypoint would lie
        // outside the counted ones.
        PutI32(data, 8, nW + 1);
        return true;
    }
    Route route;
    for (const std::string& a : args) {
        if (verb == "route-vertices") {
            const auto v = lines::Reals(a, line);
            if (v.size() != 3) fail("a control point is X,Y,Z");
            route.vertices.push_back({v[0], v[1], v[2], 1.0f});
            continue;
        }
        std::vector<std::string> parts;
        // Cuts the word at each slash and keeps empty parts, which Reals then refuses. "0,0,5/0,4"
        // gives two parts, and a second slash adds the departure handle as a third.
        for (size_t s = 0, slash; ; s = slash + 1) {
            slash = a.find('/', s);
            parts.push_back(a.substr(s, slash == std::string::npos ? std::string::npos : slash - s));
            if (slash == std::string::npos) break;
        }
        if (parts.size() < 2 || parts.size() > 3) fail("a knot is X,Y,Z/DX,DZ[/EX,EZ]");
        const auto at = lines::Reals(parts[0], line), in = lines::Reals(parts[1], line);
        if (at.size() != 3 || in.size() != 2) fail("a knot is X,Y,Z/DX,DZ[/EX,EZ]");
        RouteKnot k{{at[0], at[1], at[2]}, {in[0], in[1]}, {}};
        if (parts.size() == 3) {
            const auto out = lines::Reals(parts[2], line);
            if (out.size() != 2) fail("a knot is X,Y,Z/DX,DZ[/EX,EZ]");
            // Set only when a third part is given; otherwise it stays empty and RouteVertices uses
            // the arrival handle for both sides.
            k.out = std::array<float, 2>{out[0], out[1]};
        }
        route.knots.push_back(k);
    }
    if (verb == "route" && route.knots.size() < 2) fail("a route has two knots or more");
    // Each segment after the first point adds three more, so 4, 7 and 10 points pass while 5 and 6
    // are refused.
    if (verb == "route-vertices" && route.vertices.size() % 3 != 1) fail("a route has 3K + 1 control points");
    data = RouteData(route);
    return true;
}

namespace {

// A pressure: 0 to 255.
uint8_t Pressure(const std::string& v, int line) {
    // The range is tested on the wide type before narrowing, as 256 would otherwise wrap to 0.
    const long n = lines::Number(v, line);
    if (n < 0 || n > 255) lines::Fail(line, "a pressure is 0 to 255, not " + v);
    return static_cast<uint8_t>(n);
}

// Appends one pad state, held for a number of frames, to the recording.
void ParseHold(kvcrdp::Recording& r, const std::vector<std::string>& args, int line) {
    if (args.empty()) lines::Fail(line, "hold FRAMES [steer=F] [cross=N] ...");
    const long frames = lines::Number(args[0], line);
    if (frames <= 0 || frames > 100000) lines::Fail(line, "a hold lasts 1 to 100000 frames");
    // A fresh state for each hold: a field the line does not name goes back to its default and
    // does not carry over from the hold before.
    kvcrdp::Scan scan;
    for (size_t i = 1; i < args.size(); ++i) {
        const auto eq = args[i].find('=');
        if (eq == std::string::npos) lines::Fail(line, "expected key=value, found \"" + args[i] + "\"");
        const std::string k = args[i].substr(0, eq), v = args[i].substr(eq + 1);
        if (k == "steer") {
            const float f = lines::Real(v, line);
            // Written as a negated range so that NaN is refused too.
            if (!(f >= -1.0f && f <= 1.0f)) lines::Fail(line, "steer is -1 to 1");
            scan.leftX = f;
        } else if (k == "cross") scan.cross = Pressure(v, line);
        else if (k == "square") scan.square = Pressure(v, line);
        else if (k == "left") scan.left = Pressure(v, line);
        else if (k == "right") scan.right = Pressure(v, line);
        else if (k == "triangle") scan.triangle = Pressure(v, line);
        else if (k == "circle") scan.circle = Pressure(v, line);
        else if (k == "l1") scan.l1 = Pressure(v, line);
        else if (k == "r1") scan.r1 = Pressure(v, line);
        else lines::Fail(line, "unknown pad field " + k);
    }
    // The state is quantised once and copied, so "hold 30 cross=255" adds 30 identical frames.
    r.frames.insert(r.frames.end(), static_cast<size_t>(frames), kvcrdp::Quantise(scan));
}

} // namespace

// Reads a recording description line by line and returns its coded bytes. Holds add up in the
// order they are written, while a repeated start or flags line replaces the earlier one. The start
// line may stand anywhere, because its presence is checked only after the last line.
Bytes PadRecordingFromText(const std::string& text) {
    kvcrdp::Recording r;
    std::istringstream in(text);
    std::string raw;
    // The line of the latest hold is remembered so that an overfull recording is reported there
    // and not at the end of the text.
    int line = 0, lastHold = 0;
    bool started = false;
    while (std::getline(in, raw)) {
        ++line;
        std::string verb;
        std::vector<std::string> args;
        // Blank and comment lines are skipped after the counter has moved, so reported numbers
        // match the text.
        if (!lines::Words(raw, verb, args)) continue;
        if (verb == "start") {
            if (args.empty() || args.size() > 2) lines::Fail(line, "start X,Y,Z [yaw=DEG]");
            const std::vector<float> p = lines::Reals(args[0], line);
            if (p.size() != 3) lines::Fail(line, "a position is X,Y,Z");
            float yaw = 0.0f;
            if (args.size() == 2) {
                if (args[1].rfind("yaw=", 0) != 0) lines::Fail(line, "start X,Y,Z [yaw=DEG]");
                yaw = lines::Real(args[1].substr(4), line);
            }
            // The factor turns degrees into radians. A yaw of 90 gives c near 0 and s = 1, which
            // makes the first row of the matrix about (0, 0, -1) and the third (1, 0, 0).
            const float a = yaw * 0.017453292f, c = std::cos(a), s = std::sin(a);
            r.orientation = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
            r.position = {p[0], p[1], p[2], 0.0f};
            started = true;
        } else if (verb == "flags") {
            if (args.size() != 1) lines::Fail(line, "flags N");
            r.flags = static_cast<uint32_t>(lines::Number(args[0], line));
        } else if (verb == "hold") {
            ParseHold(r, args, line);
            lastHold = line;
        } else {
            lines::Fail(line, "unknown line \"" + verb + "\"");
        }
    }
    // Without a start the car would be put at the world's origin when its recording takes it.
    if (!started) lines::Fail(line, "a recording needs a start line");
    // A start line alone is not enough; at least one frame has to exist before anything is coded.
    if (r.frames.empty()) lines::Fail(line, "a recording needs a hold line");
    kvcrdp::Coded coded;
    // Besides the bytes, the writer reports how many frames it took, and the check below compares
    // that with the number asked for.
    Bytes out = kvcrdp::Write(r, &coded);
    // The game's recorder stops where the cassette is full: frames past it would never play.
    if (coded.framesRecorded < r.frames.size())
        lines::Fail(lastHold, "the recording's " + std::to_string(r.frames.size()) + " frames do not fit the cassette (" +
                                  std::to_string(coded.framesRecorded) + " do)");
    return out;
}

Bytes PadRecordingFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << file.rdbuf();
    try {
        // Any error is caught and thrown again with the file's path in front, because the line
        // number inside it counts lines of this file.
        return PadRecordingFromText(text.str());
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

bool ParsePadRecordingLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line,
                           const std::string& folder) {
    if (verb != "pad-recording") return false;
    // The type is checked before the file is opened, so a misplaced line is reported as such even
    // when the file is missing too.
    if (m.streams.empty() || m.streams.back().type != 4)
        lines::Fail(line, "a pad-recording line belongs to a stream of type 4 (a recording held in the mission)");
    if (args.size() != 1) lines::Fail(line, "pad-recording FILE");
    // The file name is taken relative to the folder given; joining an absolute path onto a folder
    // yields the absolute path itself.
    const std::filesystem::path path = folder.empty() ? std::filesystem::path(args[0]) : std::filesystem::path(folder) / args[0];
    try {
        // The stream's data is assigned only once the file has been read and coded, so a failure
        // leaves it as it was.
        m.streams.back().data = InlineRecording(PadRecordingFromFile(path.string()));
    } catch (const std::exception& e) {
        lines::Fail(line, e.what());
    }
    return true;
}

} // namespace mps

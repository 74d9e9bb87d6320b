/*
 * Turns readable mission text into a Mission, one line at a time: the first word picks a branch,
 * and the branch fills a record and appends it. Properties do not go straight into the records:
 * they gather in lists that run parallel to the instances and nodes, and become property blocks
 * once the text has ended. What a prop line belongs to depends on the record line before it, so
 * the order of the text carries meaning. A verb with no branch here is offered to the neighbouring
 * line parsers in turn, and it is an error when none of them takes it.
 */
#include "mps/MpsText.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "mps/MpsAnimCar.h"
#include "mps/MpsBriefing.h"
#include "mps/MpsCharacters.h"
#include "mps/MpsAnimProp.h"
#include "mps/MpsCameraNodes.h"
#include "mps/MpsCameras.h"
#include "mps/MpsClutter.h"
#include "mps/MpsEffects.h"
#include "mps/MpsLines.h"
#include "mps/MpsZoneNodes.h"
#include "mps/MpsRoutes.h"
#include "mps/MpsTrailer.h"
#include "mps/MpsVolumes.h"
#include "props/PropsWriter.h"
#include "van/VanModels.h"
#include "van/VanWriter.h"

namespace mps {

namespace {

using lines::Fail;
using lines::NameId;
using lines::Number;
using lines::Real;
using lines::Split;

// The two numbers keep their order, so "256,0" becomes {256, 0}. One number or three is an error
// rather than a key filled up with zeros.
std::array<uint32_t, 2> Key(const std::string& v, int line) {
    const auto parts = Split(v, ',');
    if (parts.size() != 2) Fail(line, "a key is two numbers: A,B");
    return {static_cast<uint32_t>(Number(parts[0], line)), static_cast<uint32_t>(Number(parts[1], line))};
}

} // namespace

// `folder` matters only to lines that name a file. The mission is returned whole or not at all,
// since an error leaves by exception.
Mission ParseText(const std::string& text, const std::string& folder) {
    Mission m;
    // instanceProps[i] holds the properties of m.instances[i], and nodeProps[i] those of
    // m.nodes[i]. A branch or line parser that appends a record has to append a list too, because
    // the loops at the end index both by the same number.
    std::vector<std::vector<props::PropRecord>> instanceProps, nodeProps;
    std::map<size_t, int> animated; // animated instances by index, with the line that made each
    // NONE holds until the first record line, so a prop line before it is refused instead of
    // reaching back() on an empty list.
    enum { NONE, INSTANCE, NODE } last = NONE;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Counted before the line is looked at, so the first line is 1 and lines without words
        // count too; errors then name the line as an editor shows it.
        ++line;
        std::string verb;
        std::vector<std::string> args;
        if (!lines::Words(raw, verb, args)) continue;
        // The split is at the first '=', so a value may itself hold one: "recording=0:a=b" gives
        // the key "recording" and the value "0:a=b". A word without '=' is an error.
        auto keyValues = [&](auto&& apply) {
            for (const std::string& a : args) {
                const auto eq = a.find('=');
                if (eq == std::string::npos) Fail(line, "expected key=value, found \"" + a + "\"");
                apply(a.substr(0, eq), a.substr(eq + 1));
            }
        };
        if (verb == "settings") {
            keyValues([&](const std::string& k, const std::string& v) {
                // Writes into the mission's own settings, so a key left out keeps its earlier
                // value and a second settings line changes just the keys it names.
                Settings& s = m.settings;
                if (k == "type") s.type = static_cast<int32_t>(Number(v, line));
                else if (k == "subtype") s.subType = static_cast<int32_t>(Number(v, line));
                else if (k == "level") s.level = static_cast<int32_t>(Number(v, line));
                else if (k == "timelimit") s.timeLimit = static_cast<uint32_t>(Number(v, line));
                else if (k == "drawdistance") s.drawDistance = Real(v, line);
                else if (k == "missionid") s.missionId = static_cast<int32_t>(Number(v, line));
                else if (k == "lod") s.lodDistance = Real(v, line);
                else if (k == "shadow") s.shadowDistance = static_cast<int16_t>(Number(v, line));
                else if (k == "pedestrian") s.pedestrianDistance = static_cast<int16_t>(Number(v, line));
                else Fail(line, "unknown setting " + k);
            });
        } else if (verb == "string") {
            // The text arrived cut into words, so it is joined again before the '|' split:
            // "Sample", "stunt|jump", "the", "gap" become "Sample stunt|jump the gap", then the
            // two texts "Sample stunt" and "jump the gap".
            std::string rest;
            for (size_t i = 0; i < args.size(); ++i) rest += (i ? " " : "") + args[i];
            m.strings.push_back(Split(rest, '|'));
        } else if (verb == "stream") {
            Stream s;
            keyValues([&](const std::string& k, const std::string& v) {
                if (k == "type") s.type = static_cast<int32_t>(Number(v, line));
                else if (k == "actor") s.actorId = static_cast<int32_t>(Number(v, line));
                else if (k == "key") s.key = Key(v, line);
                else if (k == "recording") {
                    // Exactly one ':' is accepted, so a recording's name cannot contain one.
                    const auto parts = Split(v, ':');
                    if (parts.size() != 2) Fail(line, "a recording is COUNT:NAME");
                    s.data = DiscRecording(static_cast<int32_t>(Number(parts[0], line)), parts[1]);
                } else Fail(line, "unknown stream field " + k);
            });
            m.streams.push_back(s);
        } else if (verb == "instance") {
            Instance i;
            keyValues([&](const std::string& k, const std::string& v) {
                if (k == "class") i.classId = static_cast<uint8_t>(Number(v, line));
                else if (k == "key") i.key = Key(v, line);
                else if (k == "string") i.stringId = static_cast<int16_t>(Number(v, line));
                else if (k == "flags") i.flags = static_cast<uint32_t>(Number(v, line));
                else if (k == "pos") {
                    // Placed gives an unturned matrix and replaces the whole of it. A turn
                    // therefore comes from a later yaw line, which keeps the position set here.
                    const auto p = Split(v, ',');
                    if (p.size() != 3) Fail(line, "a position is X,Y,Z");
                    i.matrix = Placed(Real(p[0], line), Real(p[1], line), Real(p[2], line));
                } else Fail(line, "unknown instance field " + k);
            });
            m.instances.push_back(i);
            // An empty list goes in even when no prop line follows, which keeps the indexes of the
            // two vectors in step.
            instanceProps.emplace_back();
            last = INSTANCE;
        } else if (verb == "node") {
            Node n;
            keyValues([&](const std::string& k, const std::string& v) {
                if (k == "class") n.classId = static_cast<uint8_t>(Number(v, line));
                else if (k == "key") n.key = Key(v, line);
                else if (k == "flags") n.flags = static_cast<uint32_t>(Number(v, line));
                else if (k == "wire") {
                    // Each wire field adds one more wire, in the order written: "wire=1:2" is a
                    // wire of type 1 to node 2. The node number is not checked here, so a wire can
                    // name a node that is described further down.
                    const auto p = Split(v, ':');
                    if (p.size() != 2) Fail(line, "a wire is TYPE:NODE");
                    n.wires.push_back({static_cast<uint8_t>(Number(p[0], line)), static_cast<uint32_t>(Number(p[1], line))});
                } else Fail(line, "unknown node field " + k);
            });
            m.nodes.push_back(n);
            nodeProps.emplace_back();
            last = NODE;
        } else if (verb == "prop") {
            if (last == NONE) Fail(line, "a prop line belongs to an instance or a node");
            if (args.size() < 3) Fail(line, "prop KIND NAME VALUE...");
            // NameId is given the mission because a property stores the number of a string, not
            // the name's text, and a new name joins the mission's strings.
            const uint16_t name = NameId(m, args[1]);
            const std::string& kind = args[0];
            props::PropRecord r;
            // These integer kinds share one value layout and differ in the type code passed last:
            // enum 6, ref 7, stream 12, streamref 13. Plain int leaves the code to PropInt's
            // default.
            if (kind == "int") r = props::PropInt(name, static_cast<int32_t>(Number(args[2], line)));
            else if (kind == "enum") r = props::PropInt(name, static_cast<int32_t>(Number(args[2], line)), 6);
            else if (kind == "stream") r = props::PropInt(name, static_cast<int32_t>(Number(args[2], line)), 12);
            else if (kind == "streamref") r = props::PropInt(name, static_cast<int32_t>(Number(args[2], line)), 13);
            else if (kind == "ref") r = props::PropInt(name, static_cast<int32_t>(Number(args[2], line)), 7);
            else if (kind == "float") r = props::PropFloat(name, Real(args[2], line));
            else if (kind == "bool") r = props::PropBool(name, Number(args[2], line) != 0);
            else if (kind == "vector") r = VectorProp(name, args, line);
            else if (kind == "text") {
                if (args.size() != 4) Fail(line, "prop text NAME STRINGID INDEX");
                // Both numbers share one word, the string id in the low 16 bits and the text's
                // index in the high 16: string 4, index 1 gives 4 + 65536 = 65540. An id must stay
                // below 65536, or its upper bits would mix with the index.
                const uint32_t v = static_cast<uint32_t>(Number(args[2], line)) | static_cast<uint32_t>(Number(args[3], line)) << 16;
                r = props::PropWords(8, name, {static_cast<int32_t>(v)});
            } else if (kind == "audio") {
                if (args.size() != 5) Fail(line, "prop audio NAME BLOCK BANK SAMPLE");
                r = props::PropWords(11, name, {static_cast<int32_t>(Number(args[2], line)), static_cast<int32_t>(Number(args[3], line)),
                                                static_cast<int32_t>(Number(args[4], line))});
            } else if (kind == "image") {
                if (args.size() != 4) Fail(line, "prop image NAME GROUP IDENT");
                r = props::PropWords(14, name, {static_cast<int32_t>(Number(args[2], line)), static_cast<int32_t>(Number(args[3], line))});
            } else Fail(line, "unknown property kind " + kind);
            (last == INSTANCE ? instanceProps.back() : nodeProps.back()).push_back(r);
        } else if (verb == "player-vehicles" || verb == "npc-vehicles") {
            auto& ids = verb == "player-vehicles" ? m.playerVehicles : m.npcVehicles;
            // Ids are appended, so several lines of the same verb build one list.
            for (const std::string& a : args) ids.push_back(static_cast<int32_t>(Number(a, line)));
        } else if (verb == "npc-car") {
            if (args.size() != 1) Fail(line, "npc-car VEHICLE");
            const auto id = static_cast<int32_t>(Number(args[0], line));
            // The range is checked before VehicleFor is asked for the car, and the message quotes
            // the word as it was typed.
            if (id < 0 || id >= van::kVehicleIds) Fail(line, "no vehicle id " + args[0]);
            // A car held in a mission is read as a version 1 file, whose wheel flags sit a byte up.
            van::Vehicle car = van::VehicleFor(id);
            car.gunv = true;
            // The car's place in this list is its number, so the order of npc-car lines decides
            // which car is 0, 1 and so on.
            m.npcs.push_back(NPCCar{id, van::Write(car)});
        } else if (verb == "soundbank") {
            if (args.size() != 2) Fail(line, "soundbank BLOCK BANK");
            const auto block = static_cast<int32_t>(Number(args[0], line)), bank = static_cast<int32_t>(Number(args[1], line));
            if (block < 0 || block > 4) Fail(line, "a sound block is 0 to 4");
            if (bank < 0) Fail(line, "a sound bank is 0 or more");
            // Tested before the append, so the fourth bank still gets in and a fifth is refused.
            if (m.soundBanks.size() == 4) Fail(line, "a mission asks for four sound banks at most");
            m.soundBanks.emplace_back(block, bank);
            // The director's general bank needs a slot: a fourth bank must leave it one, or be it.
            const auto general = [](const std::pair<int32_t, int32_t>& b) { return b.first == 3 && b.second < 4; };
            // Runs when the fourth bank has just been added. Banks 0:1, 1:2, 2:3 and 4:0 are
            // refused since none is block 3 with a bank below 4; with 3:2 in place of 4:0 they
            // pass. Negative banks were turned away above, so the test needs no lower limit.
            if (m.soundBanks.size() == 4 && std::none_of(m.soundBanks.begin(), m.soundBanks.end(), general))
                Fail(line, "four sound banks leave no slot for the director's general bank (block 3, bank 0 to 3)");
        } else if (verb == "score") {
            for (const std::string& a : args) m.scorePercents.push_back(static_cast<int32_t>(Number(a, line)));
        } else if (verb == "textures" || verb == "skins" || verb == "props") {
            if (args.size() != 1) Fail(line, verb + " FILE");
            // Joining with '/' drops `folder` when the name is an absolute path, so such a name is
            // used as written.
            const std::filesystem::path path = folder.empty() ? std::filesystem::path(args[0]) : std::filesystem::path(folder) / args[0];
            std::ifstream file(path, std::ios::binary);
            if (!file) Fail(line, "cannot read " + path.string());
            Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // An empty file has to be refused here: the writer takes empty bytes to mean that the
            // mission has no such block, and would leave the block out without a word.
            if (bytes.empty()) Fail(line, path.string() + " is empty");
            (verb == "textures" ? m.tsc : verb == "skins" ? m.skins : m.props) = std::move(bytes);
        } else if (verb == "arenatoy") {
            // An arena toy model's record: the instance of class 1 whose creation data {-1, MODEL,
            // PROP} gives toy model MODEL of the arena's toy table the mission's prop PROP.
            if (args.size() != 2) Fail(line, "arenatoy MODEL PROP");
            Instance i;
            i.classId = 1;
            // Each number is stored as four bytes, lowest first, whatever the host's byte order.
            // "arenatoy 2 5" gives FF FF FF FF, 02 00 00 00, 05 00 00 00, twelve bytes in all.
            for (int32_t w : {int32_t(-1), static_cast<int32_t>(Number(args[0], line)), static_cast<int32_t>(Number(args[1], line))})
                for (int k = 0; k < 4; ++k) i.creation.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
            m.instances.push_back(i);
            instanceProps.emplace_back();
            last = INSTANCE;
        } else if (verb == "volumes") {
            if (args.size() != 1) Fail(line, "volumes N");
            m.nPhysicsVolumes = static_cast<int32_t>(Number(args[0], line));
        } else if (ParseClutterLine(m, instanceProps, verb, args, line) || ParseAnimPropLine(m, instanceProps, verb, args, line)) {
            // The instance is the newest one, hence size() - 1. Its line number is kept because
            // the pose count can be judged only after the whole text is read, when `line` already
            // stands at the end.
            if (verb == "animprop" || verb == "target-animator") animated[m.instances.size() - 1] = line;
            // Prop lines that follow go to the last instance, even when a node line came just
            // before.
            last = INSTANCE;
        } else if (ParseBriefingLine(m, nodeProps, last == NODE, verb, args, line)) {
        } else if (ParseCharacterLine(m, instanceProps, verb, args, line)) {
            last = INSTANCE;
        } else if (!ParseVolumeLine(m, verb, args, line) && !ParseAnimCarLine(m, verb, args, line) &&
                   !ParseRouteLine(m, verb, args, line) && !ParseCharacterPathLine(m, verb, args, line) &&
                   !ParseCharacterSkinsLine(m, verb, args, line) && !ParseTrailerLine(m, verb, args, line) &&
                   !ParseTargetsLine(m, verb, args, line) && !ParseCameraPathLine(m, verb, args, line) &&
                   !ParseEffectLine(m, verb, args, line) &&
                   !ParseZoneLine(m, verb, args, line) && !ParsePadRecordingLine(m, verb, args, line, folder)) {
            // Reached when each parser in the condition returned false. The && stops at the first
            // one that takes the line, so a line is handled once and a verb known to two parsers
            // goes to the earlier.
            Fail(line, "unknown line \"" + verb + "\"");
        }
    }
    // The game refuses an animation of one pose: an animated prop or target animator that no
    // animpose line followed is not written.
    for (const auto& [index, at] : animated) {
        // The poses are read back from the finished creation data, so what counts is what would be
        // written. Data that does not read as an animation path is let through; a path with one
        // pose fails, and one with two passes.
        std::vector<AnimPose> poses;
        if (ReadAnimPathData(m.instances[index].creation, poses) && poses.size() < 2)
            Fail(at, "an animation needs two poses or more: an animpose line must follow");
    }
    // Done last because prop lines can add to a record until the next record starts. The
    // assignment replaces whatever the properties field held, so a line parser must put its
    // properties in the lists for them to survive. A record without any still gets the block
    // written for an empty list.
    for (size_t i = 0; i < m.instances.size(); ++i) m.instances[i].properties = props::WritePropertyBlock(instanceProps[i]);
    for (size_t i = 0; i < m.nodes.size(); ++i) m.nodes[i].properties = props::WritePropertyBlock(nodeProps[i]);
    return m;
}

} // namespace mps

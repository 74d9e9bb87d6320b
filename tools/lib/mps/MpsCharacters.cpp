/*
 * Adds walking characters to a mission: the paths they follow, the bank of skins they wear and the
 * character instances with their properties. The line parsers check the words and pass them to the
 * builders, which callers can also use directly. A path instance must come before the character
 * that names it, because the character line looks its index up among the instances present so far.
 * Property lists are kept in step with the instances.
 */
#include "mps/MpsCharacters.h"

#include <cmath>

#include "mps/MpsLines.h"
#include "ped/PedFigures.h"
#include "props/PropsWriter.h"
#include "skin/SkinWriter.h"

namespace mps {

// A stored count changes the header alone; the points are written in full either way, 16 bytes
// each with w set to 1.
Bytes CharacterPathData(const std::vector<std::array<float, 3>>& points, std::optional<int32_t> storedCount)
{
    props::ByteWriter w;
    w.I32(storedCount ? *storedCount : static_cast<int32_t>(points.size())).Zeros(12);
    for (const std::array<float, 3>& p : points) w.F32(p[0]).F32(p[1]).F32(p[2]).F32(1.0f);
    return w.bytes();
}

bool ParseCharacterPathLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line)
{
    if (verb != "charpath") return false;
    if (m.instances.empty() || m.instances.back().classId != kClassCharacterPath)
        lines::Fail(line, "a charpath line belongs to a character path instance (class 9)");
    if (args.empty()) lines::Fail(line, "charpath X,Y,Z ...");
    std::vector<std::array<float, 3>> points;
    for (const std::string& a : args) {
        const std::vector<float> p = lines::Reals(a, line);
        if (p.size() != 3) lines::Fail(line, "a point is X,Y,Z");
        points.push_back({p[0], p[1], p[2]});
    }
    // Replaces the creation data, so the points of one path have to stand on one charpath line.
    m.instances.back().creation = CharacterPathData(points);
    return true;
}

bool CharacterSkinBank(const std::vector<int>& skins, Bytes& out, std::string& error)
{
    if (skins.empty() || skins.size() > 24) {
        error = "a skin bank holds 1 to 24 skins";
        return false;
    }
    // Each number is checked before the bank is built, so that the error can name the skin that is
    // unknown.
    for (int s : skins)
        if (ped::SkinSkeleton(s) < 0) {
            error = "skin " + std::to_string(s) + " is not one of the game's " + std::to_string(kSkinCount);
            return false;
        }
    return skin::WriteSkinBank(ped::PedSkinBank(skins), out, error);
}

int AddCharacter(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const CharacterDesc& desc)
{
    Instance i;
    i.classId = kClassCharacter;
    i.key = {kClassCharacter, static_cast<uint32_t>(m.instances.size())};
    i.matrix = Placed(desc.x, desc.y, desc.z);
    // Rows 0 and 2 of the matrix are where +x and +z end up. At 90 degrees row 2 is (1, 0, 0), so
    // the character faces +x, and row 0 is (0, 0, -1).
    const float a = desc.yawDegrees * 3.14159265f / 180.0f;
    i.matrix[0] = std::cos(a), i.matrix[2] = -std::sin(a);
    i.matrix[8] = std::sin(a), i.matrix[10] = std::cos(a);
    m.instances.push_back(i);
    // Grows the lists to match the instances, leaving empty ones for earlier instances that had
    // none.
    properties.resize(m.instances.size());
    using lines::NameId;
    // The skin number goes in the upper 16 bits of its word: skin 3 is stored as 0x30000. The
    // shift is done unsigned, so a large number cannot overflow a signed one. The path is an
    // instance index, written as type 7.
    properties.back() = {
        props::PropInt(NameId(m, "pInitialAction"), desc.initialAction, 6),
        props::PropInt(NameId(m, "pPath"), desc.path, 7),
        props::PropFloat(NameId(m, "pTurnRate"), desc.turnRate),
        props::PropFloat(NameId(m, "pWalkSpeed"), desc.walkSpeed),
        props::PropWords(8, NameId(m, "pSkin"), {static_cast<int32_t>(static_cast<uint32_t>(desc.skin) << 16)}),
        props::PropFloat(NameId(m, "pTwitchiness"), desc.twitchiness),
        props::PropInt(NameId(m, "pFlags"), desc.flags),
    };
    return static_cast<int>(m.instances.size() - 1);
}

bool ParseCharacterSkinsLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line)
{
    if (verb != "character-skins") return false;
    std::vector<int> skins;
    for (const std::string& a : args) skins.push_back(static_cast<int>(lines::Number(a, line)));
    std::string error;
    // The bank is written straight into the mission, and a failure is reported with the line's
    // number.
    if (!CharacterSkinBank(skins, m.skins, error)) lines::Fail(line, error);
    return true;
}

bool ParseCharacterLine(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const std::string& verb,
                        const std::vector<std::string>& args, int line)
{
    using lines::Fail;
    using lines::Number;
    using lines::Real;
    if (verb != "character") return false;
    if (args.size() < 2) Fail(line, "character SKIN X,Y,Z [yaw=DEG] [action=N] [path=INSTANCE] [walk=F] [twitch=F] [turn=F] [flags=N] [key=A,B]");
    CharacterDesc d;
    d.skin = static_cast<int32_t>(Number(args[0], line));
    const std::vector<float> p = lines::Reals(args[1], line);
    if (p.size() != 3) Fail(line, "a position is X,Y,Z");
    d.x = p[0], d.y = p[1], d.z = p[2];
    std::optional<std::array<uint32_t, 2>> key;
    // Fields may come in any order, and a repeated one overrides the earlier. Those left out keep
    // the defaults of CharacterDesc.
    for (size_t a = 2; a < args.size(); ++a) {
        const auto eq = args[a].find('=');
        if (eq == std::string::npos) Fail(line, "expected key=value, found \"" + args[a] + "\"");
        const std::string k = args[a].substr(0, eq), v = args[a].substr(eq + 1);
        if (k == "yaw") d.yawDegrees = Real(v, line);
        else if (k == "action") d.initialAction = static_cast<int32_t>(Number(v, line));
        else if (k == "path") d.path = static_cast<int32_t>(Number(v, line));
        else if (k == "walk") d.walkSpeed = Real(v, line);
        else if (k == "twitch") d.twitchiness = Real(v, line);
        else if (k == "turn") d.turnRate = Real(v, line);
        else if (k == "flags") d.flags = static_cast<int32_t>(Number(v, line));
        else if (k == "key") {
            const auto kp = lines::Split(v, ',');
            if (kp.size() != 2) Fail(line, "a key is two numbers: A,B");
            key = {static_cast<uint32_t>(Number(kp[0], line)), static_cast<uint32_t>(Number(kp[1], line))};
        } else Fail(line, "unknown character field " + k);
    }
    // A negative path skips the test. The bound is checked before the class is read, and the check
    // runs before AddCharacter, so a refused line adds no instance.
    if (d.path >= 0 && (d.path >= static_cast<int32_t>(m.instances.size()) ||
                        m.instances[static_cast<size_t>(d.path)].classId != kClassCharacterPath))
        Fail(line, "a character's path is a character path instance (class 9) before it");
    AddCharacter(m, properties, d);
    // Set after the append, replacing the default key of class and index.
    if (key) m.instances.back().key = *key;
    return true;
}

} // namespace mps

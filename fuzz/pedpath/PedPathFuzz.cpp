// A character path block from the input, walked by a character over scripted ground: the path is
// made as the mission makes one (the input is its creation data, exactly as long), a character
// takes it as its "pPath" and is updated for 40 to 295 frames. The ground probes and wall casts
// answer from a script that the input's last 64 bytes give (distance, material and normal of each
// answer, in turn), and the player's car drives past on frames the script picks. Each input is also
// laid over a valid path of three points. No path may be read outside its data or written, no
// waypoint index may leave the path, and the character must stay where floats can say.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Actors/Character.h"
#include "Actors/CharacterWorld.h"
#include "Actors/NPCRand.h"
#include "Game/GameInitialisation.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "mdb/MdbWriter.h"
#include "mps/MpsCharacters.h"
#include "ped/PedFigures.h"

namespace {

const uint8_t* s_script = nullptr;
size_t s_scriptSize = 0;
size_t s_step = 0;
bool s_carNear = false;

uint8_t Next() { return s_scriptSize ? s_script[s_step++ % s_scriptSize] : 0; }

SCharacterLineHit Cast(OBobject*, const MAv3&, const MAv3&, float length) {
    const uint8_t a = Next(), b = Next(), c = Next();
    if (a < 32) return {0, length, MAv3(0.0f, 0.0f, 0.0f), -1, nullptr};
    // Distances from 0 to beyond the reach, the materials the characters read, normals from flat
    // to upside down.
    const float d = static_cast<float>(a - 32) / 223.0f * length * 1.2f;
    const int material = b % 4 == 0 ? 19 : b % 4 == 1 ? 36 : b % 4 == 2 ? 11 : 1;
    const float ny = static_cast<float>(c) / 127.5f - 1.0f;
    const float nx = std::sqrt(std::fmax(0.0f, 1.0f - ny * ny));
    return {1, d, MAv3(nx, ny, 0.0f), material, nullptr};
}

void Cars(SCharacterCar& player, SCharacterCar& chase) {
    const float f = static_cast<float>(CBase::GetGameFrame() % 200);
    player = {1, s_carNear ? MAv3(0.0f, 0.0f, -20.0f + f * 0.25f) : MAv3(0.0f, 0.0f, 60.0f), MAv3(0.0f, 0.0f, 12.5f), nullptr};
    chase = {0, MAv3(0.0f, 0.0f, 0.0f), MAv3(0.0f, 0.0f, 0.0f), nullptr};
}

float Speed(OBobject*) { return 0.0f; }

class PathProps final : public IPropStreamIn {
public:
    PathProps(HOBJECT hPath, int skin) : m_hPath(hPath), m_skin(skin) {}
    BOOL ReadPropInt(const char*, int&) override { return 0; }
    BOOL ReadPropEnum(const char*, int&) override { return 0; }
    BOOL ReadPropBool(const char*, unsigned&) override { return 0; }
    BOOL ReadPropString(const char*, int&) override { return 0; }
    BOOL ReadPropFloat(const char*, float&) override { return 0; }
    BOOL ReadPropVector(const char*, MAv3&) override { return 0; }
    BOOL ReadPropVector(const char*, MAv4&) override { return 0; }
    BOOL ReadPropActorRef(const char* n, HOBJECT& h) override {
        if (std::strcmp(n, "pPath") != 0) return 0;
        h = m_hPath;
        return 1;
    }
    BOOL ReadPropImageItem(const char*, _tagIMAGEITEM&) override { return 0; }
    BOOL ReadPropTextItem(const char* n, _tagTEXTITEM& item) override {
        if (std::strcmp(n, "pSkin") != 0) return 0;
        item.StringID = 0;
        item.iIndex = static_cast<s16>(m_skin);
        return 1;
    }
    BOOL ReadPropInputStreamRef(const char*, int&) override { return 0; }
    BOOL ReadPropAudioClip(const char*, _tagAUDIOCLIP&) override { return 0; }
    BOOL ReadPropInputStream(const char*, IInputStream**) override { return 0; }

private:
    HOBJECT m_hPath;
    int m_skin;
};

bool Scene() {
    HeapInit();
    const std::vector<uint8_t> motions = mdb::WriteMdb(ped::PedMotions());
    void* db = HeapAllocate(static_cast<unsigned>(motions.size()), 16);
    if (!db) __builtin_trap();
    std::memcpy(db, motions.data(), motions.size());
    pedMotionDB = static_cast<s_ASMotionDatabaseHeader*>(db);
    CharacterWorld() = {&Cast, &Cars, &Speed};
    return true;
}

HOBJECT Create(const char* pszClass, void* pData, u32 uSize) {
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    cs.pContext = pData;
    cs.uContext = uSize;
    return g_pSystem->CreateActor(pszClass, &cs);
}

void Walk(const uint8_t* data, size_t size, const uint8_t* script, size_t scriptSize) {
    std::vector<uint8_t> block(data, data + size);
    const std::vector<uint8_t> before = block;
    s_script = script;
    s_scriptSize = scriptSize;
    s_step = 0;
    s_carNear = scriptSize > 0 && (script[0] & 1);
    const int frames = 40 + (scriptSize > 1 ? script[1] : 0);
    const int skin = scriptSize > 2 ? static_cast<int>(script[2]) - 100 : 0;

    CBase::ResetGameFrame();
    npcGetNPCRand().setSeed(27);
    const HOBJECT hPath = Create("CCharacterPath", block.empty() ? nullptr : block.data(), static_cast<u32>(block.size()));
    const HOBJECT hPed = Create("CCharacter", nullptr, 0);
    if (!hPath || !hPed) __builtin_trap();
    PathProps props(hPath, skin);
    SendMessage(hPed, MSG_READPROPERTIES, static_cast<IPropStreamIn*>(&props), 0);
    SendMessage(hPed, MSG_INITIALUPDATE);
    auto* ped = static_cast<CCharacter*>(__GetClassPointer(hPed));
    if (!ped) __builtin_trap();
    const int n = ped->PathPointCount();
    for (int f = 0; f < frames; ++f) {
        CBase::IncreaseGameFrame();
        SendMessage(hPed, MSG_UPDATE);
        if (ped->nextWayPoint < 0 || (n > 0 && ped->nextWayPoint >= n)) __builtin_trap();
        if (ped->currentWayPoint != 255 && (ped->currentWayPoint < 0 || (n > 0 && ped->currentWayPoint >= n)))
            __builtin_trap();
        if (ped->currentState < IDLE_STATE || ped->currentState >= STATE_MAX) __builtin_trap();
        const MAv3 at = ped->animation.current_position;
        if (std::isnan(at.x()) || std::isnan(at.y()) || std::isnan(at.z())) __builtin_trap();
    }
    g_pSystem->DeleteObject(hPed);
    g_pSystem->DeleteObject(hPath);
    CMission::GetInstance()->Reset();
    if (block != before) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Scene();
    (void)ready;
    static const std::vector<uint8_t> valid = mps::CharacterPathData({{0, 0, 0}, {6, 0, 0}, {6, 0, 6}});
    if (size == 0 || size > (1u << 14)) return 0;
    const size_t scriptSize = size < 64 ? size : 64;
    const uint8_t* script = data + size - scriptSize;
    Walk(data, size, script, scriptSize);
    std::vector<uint8_t> patched = valid;
    for (size_t i = 0; i < size && i < patched.size(); ++i) patched[i] ^= data[i];
    Walk(patched.data(), patched.size(), script, scriptSize);
    return 0;
}

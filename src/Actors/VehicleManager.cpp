/*
 * Shares vehicle images among cars by counting their users, and makes car actors and names their
 * kinds. A static table gives each row a file path, and the model number that picks a handling
 * preset is later parsed back out of that path. Get fills an empty slot through Load and adds one
 * to its count, so each successful Get needs one Release. The Release that brings the count to
 * zero calls Delete, which frees the block.
 */
#include "Actors/VehicleManager.h"

#include "Actors/Car.h"
#include "Actors/Cosmetic.h"
#include "Actors/VehicleLoad.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "System/ContentFault.h"
#include "System/File.h"
#include "System/System.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// An arena level loads this row's file when a car's own does not open. The row holds model number
// 0, so the file is Model000.van.
constexpr u32 kArenaFallbackRow = 124;

// Folders hold thirty models and are named by the lowest number: row 11 is model 49, 49 - 49 % 30
// is 30, so the path is vehicles\030\Model049.van. Rows 102 and 103 (models 97 and 99) are read
// from folder 000 instead of 090. A path takes 25 characters and its terminator, within the 32 of
// sFile.
VEHICLE_DESC MakeDesc(u32 row)
{
    VEHICLE_DESC d{};
    const int m = vehicleRowModel[row];
    const int folder = (row == 102 || row == 103) ? 0 : m - m % 30;
    std::snprintf(d.sFile, sizeof d.sFile, "vehicles\\%03d\\Model%03d.van", folder, m);
    d.sName = "-";
    d.vehicle = nullptr;
    d.ver = 1;
    return d;
}

// Its one static object fills vehicleDesc during static initialisation, so a static constructor in
// another source file must not count on the paths being there.
struct DescTable {
    DescTable()
    {
        for (u32 i = 0; i < VEHICLE_COUNT; ++i)
            vehicleDesc[i] = MakeDesc(i);
    }
};

} // namespace

VEHICLE_DESC vehicleDesc[VEHICLE_COUNT];
static const DescTable s_descTable;

VehicleManager garage;

VehicleManager::VehicleManager() { Initialise(); }
VehicleManager::~VehicleManager() { DeleteAll(); }

void VehicleManager::Initialise()
{
    for (u32 i = 0; i < VEHICLE_COUNT; ++i) {
        vehicles[i] = nullptr;
        usage[i] = 0;
    }
}

// A null return has counted nothing and needs no Release; on a failed load or an index past the
// table, pVer is left unwritten.
VEHICLE* VehicleManager::Get(VEHICLE_ID id, int* pVer)
{
    if (IsNonPlayerVehicle(id)) {
        if (pVer)
            *pVer = 1;
        // The mission's embedded car, relocated when the mission loaded.
        return reinterpret_cast<VEHICLE*>(const_cast<u8*>(CMission::GetInstance()->GetNonPlayerCar(static_cast<int>(id))));
    }
    const u32 i = ModelIndex(id);
    if (i >= VEHICLE_COUNT)
        return nullptr;
    if (!vehicles[i] && !Load(id))
        return nullptr;
    // Read only after Load, which replaces the table's starting 1 with the version found in the
    // file.
    if (pVer)
        *pVer = vehicleDesc[i].ver;
    ++usage[i];
    return vehicles[i];
}

// A release at count zero is ignored, so the count cannot go negative.
void VehicleManager::Release(VEHICLE_ID id)
{
    const u32 i = ModelIndex(id);
    if (IsNonPlayerVehicle(id) || i >= VEHICLE_COUNT || usage[i] == 0)
        return;
    if (--usage[i] == 0)
        Delete(id);
}

bool VehicleManager::IsLoaded(VEHICLE_ID id)
{
    if (IsNonPlayerVehicle(id))
        return true;
    const u32 i = ModelIndex(id);
    return i < VEHICLE_COUNT && vehicles[i] != nullptr;
}

// Expects an empty slot, as Get checks first: a pointer already there is overwritten, not freed.
// The usage count is left to Get.
bool VehicleManager::Load(VEHICLE_ID id)
{
    const u32 i = ModelIndex(id);
    if (IsNonPlayerVehicle(id) || i >= VEHICLE_COUNT)
        return false;
    vehicles[i] = nullptr;
    // A car the stunt asks for and the disc cannot give would leave the player with nothing to
    // drive: a missing or refused file stops the run (the arena's stand-in aside).
    const char* pszFile = vehicleDesc[i].sFile;
    CFile file;
    if (!file.Open(pszFile, CFILE_READ)) {
        if (gs_LevelList.IsArena())
            pszFile = vehicleDesc[kArenaFallbackRow].sFile;
        if (pszFile == vehicleDesc[i].sFile || !file.Open(pszFile, CFILE_READ)) {
            std::printf("Vehicle %u: no file %s\n", i, pszFile);
            ContentFault(pszFile, "%s", ContentFileOnDisc(pszFile) ? "the file does not open" : kContentNotOnDisc);
            return false;
        }
    }
    int ver = 0;
    VEHICLE* v = vehicleLoadFromStream(&file, &ver);
    file.Close();
    if (!v) {
        std::printf("Vehicle %u (%s) refused: %s\n", i, pszFile, vehicleLastError());
        ContentFault(pszFile, "%s", vehicleLastError());
        return false;
    }
    vehicleDesc[i].ver = ver;
    vehicles[i] = v;
    LoadVOE(id);
    return true;
}

// Frees the block only at count zero. While it has holders, one count is dropped through Release,
// which comes back here if that was the last: a count of 1 ends freed, a count of 2 stays loaded
// with 1.
void VehicleManager::Delete(VEHICLE_ID id)
{
    const u32 i = ModelIndex(id);
    if (IsNonPlayerVehicle(id) || i >= VEHICLE_COUNT || !vehicles[i])
        return;
    if (usage[i] == 0) {
        vehicleFree(vehicles[i]);
        vehicles[i] = nullptr;
        FreeVOE(id);
    } else {
        Release(id);
    }
}

void VehicleManager::DeleteAll()
{
    for (u32 i = 0; i < VEHICLE_COUNT; ++i)
        if (vehicles[i])
            Delete(i);
}

// Null means the model has no preset. Otherwise the pointer leads into the shared table, so a
// change made through it reaches every car using that preset.
TEVo* VehicleManager::GetOverrides(VEHICLE_ID id)
{
    const int m = GetVehicleModelNumber(id);
    if (m < 0 || m >= 128)
        return nullptr;
    const int p = VOEpresetIndices[m];
    return p < 0 ? nullptr : &VOEpresets[p];
}

int VehicleManager::GetVehicleModelNumber(VEHICLE_ID id)
{
    const u32 i = ModelIndex(id);
    if (i >= VEHICLE_COUNT)
        return 0;
    const char* name = vehicleDesc[i].sFile;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    char lower[32];
    size_t n = 0;
    while (name[n] && name[n] != '.' && n + 1 < sizeof lower) {
        lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n])));
        ++n;
    }
    lower[n] = 0;
    int m = 0;
    return std::sscanf(lower, "model%d", &m) == 1 ? m : 0;
}

// The remainder keeps the index inside the table: 125 wraps to row 0.
const char* VehicleManager::GetVehicleTextDescription(VEHICLE_ID id) { return vehicleDesc[ModelIndex(id) % VEHICLE_COUNT].sName; }
int VehicleManager::GetVehicleVersion(VEHICLE_ID id) { return vehicleDesc[ModelIndex(id) % VEHICLE_COUNT].ver; }
void VehicleManager::LoadVOE(VEHICLE_ID) {}
void VehicleManager::FreeVOE(VEHICLE_ID) {}

// The arena car flag is tested first and wins when both are set: flags 9 give CArenaCar.
const char* VehicleClassName(unsigned flags)
{
    if (flags & VCREATE_ARENA_CAR)
        return "CArenaCar";
    if (flags & VCREATE_ARENA_LAUNCHER)
        return "CArenaCarLauncherCar";
    return "Car";
}

HOBJECT CreateVehicle(VEHICLE_ID id, VEHICLE_INIT_POS& start, unsigned flags)
{
    _tagCREATESTRUCT cs;
    std::memset(&cs, 0, sizeof cs);
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.uFlags = 8;
    cs.iGeometry = -1;
    cs.iContext = static_cast<int>(flags);
    // The flags travel in iContext, but the model does not: the actor exists without one until the
    // message below. With no system or no actor the result is null and nothing is sent.
    HOBJECT h = g_pSystem ? g_pSystem->CreateActor(VehicleClassName(flags), &cs) : nullptr;
    if (h)
        SendMessage(h, MSG_CAR_SETVEHICLE, &start, id);
    return h;
}

namespace {

// Whether the model seats a passenger: its file holds the passenger's seat point.
bool SeatsAPassenger(const VEHICLE* v)
{
    if (!v || !v->parts)
        return false;
    // Walks the part tree with a stack of its own instead of recursion. The depth tests keep
    // pushes within the 64 entries; a branch that finds the stack full is not searched.
    const VEHICLE_PART* stack[64];
    int depth = 0;
    stack[depth++] = v->parts.get();
    while (depth > 0) {
        const VEHICLE_PART* p = stack[--depth];
        if (p->type == COSMETIC_PASSENGER_SEAT)
            return true;
        if (p->sibling && depth < 64)
            stack[depth++] = p->sibling.get();
        if (p->child && depth < 64)
            stack[depth++] = p->child.get();
    }
    return false;
}

// The vans of the model list (models 35, 36, 46 and 57). The open-door van (116) is told apart by
// its door, and the wrecked van (110) is a wreck.
bool IsVanModel(u32 model)
{
    // These are table rows, not file numbers: row 35 is Model007.van.
    return model == 35 || model == 36 || model == 46 || model == 57;
}

} // namespace

// The first match wins, so the order of the tests is part of the result: a mission car with a
// sidecar is reported as mission-car.
const char* VehicleCensusKind(const Car& car)
{
    // The police and van models by their model, whoever drives them; then the models the game's
    // own code tells apart, then the saloons by their seats.
    if (car.IsNonPlayerPoliceCar())
        return "police-car";
    // An open-door van the car AI drives is a van like the others: only the player's shows its door.
    if (IsVanModel(ModelIndex(car.vid)) || ((car.IsNonPlayer() || car.IsAIControlled()) && car.IsATransitOpenDoor()))
        return "van";
    if (car.IsNonPlayer())
        return "mission-car";
    if (car.HasASideCar())
        return "sidecar-motorcycle";
    if (car.IsASnowmobile())
        return "snowmobile";
    if (car.IsATukTuk())
        return "tuk-tuk";
    if (car.HasMonsterWheels())
        return "monster-truck";
    if (car.IsAnIceRacingCar())
        return "ice-racing-car";
    if (car.IsADetachAllCar())
        return "falls-apart-car";
    if (car.IsATransitOpenDoor())
        return "open-door-van";
    return SeatsAPassenger(car.pVehicle) ? "passenger-car" : "car";
}

// Arbitrary bytes as a vehicle file: header, checks, relocation and part walk of the game's own
// loader, on the input itself and laid over the writer's canonical car. An accepted vehicle's
// tree is walked once more, then a car's parts are built from it (wheels, panels and cosmetic
// points from their records), initialised, drawn, stepped without ground, dented and deleted.
// The driver a seat record brings takes his skin from a disc of the target's own.
#include "FuzzSupport.h"
#include "Actors/Driver.h"
#include "Actors/Car.h"
#include "Actors/CarRender.h"
#include "Actors/Part.h"
#include "Actors/VehicleLoad.h"
#include "Actors/Wheel.h"
#include "Mission/Base.h"
#include "System/MemoryStream.h"
#include "archive/ArchiveWriter.h"
#include "hw/disc.h"
#include "skin/SkinWriter.h"
#include "van/VanWriter.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A disc holding the skin bank of the driver every car built here gets (model 0's).
void WriteDriverDisc()
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kv_fuzz_van_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    hw::disc::SetRoot(root.string());
    hw::disc::SetOutputRoot((root / "out").string());
    skin::BankDesc bank;
    bank.skins = {skin::Arm(40.0f, 8.0f)};
    bank.textures = skin::FlatMaterials({0x800000C0u}, 1);
    bank.entries = {{0, 0, 0}};
    std::vector<uint8_t> bytes, image;
    std::string error;
    char name[48];
    DriverSkinFileName(GetVehicleDriverType(0), name);
    if (!skin::WriteSkinBank(bank, bytes, error) ||
        !kvarchive::BuildArchive({{name, bytes}}, kvarchive::WriteOptions{}, image, error) ||
        !kvarchive::WriteFile(root / "KESTRAVA.IMG", image, error))
        __builtin_trap();
}

int Walk(const VEHICLE_PART* p, int budget)
{
    while (p && budget > 0) {
        --budget;
        if (p->child)
            budget = Walk(p->child.get(), budget);
        p = p->sibling.get();
    }
    return budget;
}

void SetUpCar(VEHICLE* v, int ver)
{
    CarRender().IsSphereVisible = [](const MAv3&, float, float* z, bool* clip) {
        *z = 10.0f;
        *clip = false;
        return true;
    };
    CarRender().Queue = [](const CarRenderInstance&) {};
    Car car;
    car.pVehicle = v;
    car.ver = ver;
    car.parts = car.CreatePart(v->parts.get(), nullptr);
    if (!car.parts)
        return;
    MAm4 identity = MAm4::CreateIdentity();
    car.parts->Initialise(&car, identity);
    car.parts->Render(car, identity, 0);
    MAv3 velocity(0, 0, 0), angular(0, 0, 0);
    for (int frame = 1; frame <= 2; ++frame) {
        CBase::IncreaseGameFrame();
        for (int i = 0; i < car.wheelCount; ++i)
            car.wheels[i]->Update(car, identity, velocity, angular);
    }
    CBase::ResetGameFrame();
    for (const MAv3& at : {MAv3(0, 0.5f, 1.5f), MAv3(0.9f, 0.5f, 0), MAv3(0, 0, 0)}) {
        MAv3 point = at, impulse(0, -20000.0f, -30000.0f), reference = impulse;
        car.parts->Dent(car, identity, point, impulse, reference);
    }
    car.parts->Delete();
    car.parts = nullptr;
}

void Load(const uint8_t* data, size_t size)
{
    static const bool disc = (WriteDriverDisc(), true);
    (void)disc;
    CMemoryStream stream;
    if (!stream.Open(MEMSTREAM_DATA, static_cast<unsigned>(size)))
        return;
    std::memcpy(stream.GetRawBuffer(), data, size);
    int ver = 0;
    if (VEHICLE* v = vehicleLoadFromStream(&stream, &ver)) {
        // Every record is visited once at most: a walk longer than the records could be means a cycle.
        if (Walk(v->parts.get(), 1 << 20) <= 0)
            __builtin_trap();
        SetUpCar(v, ver);
        vehicleFree(v);
    }
}

const std::vector<uint8_t>& Template()
{
    static const std::vector<uint8_t> file = van::Write(van::CanonicalCar());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvfuzz::RawAndOverTemplate(data, size, Template(), Load);
}

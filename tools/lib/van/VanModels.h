// The sample disc's vehicle models by kind: each vehicle id the game's table names gets the file
// of its kind (a saloon with or without a passenger's seat, a motorcycle with its sidecar, a
// snowmobile, a tuk-tuk, a monster truck, an ice-racing car, or the sample car), with its own
// body, wheel layout, seats and colours. The figures sit inside a cabin: the seat points stand
// low enough that a seated figure's head stays under the roof.
#pragma once

#include <string>
#include <vector>

#include "van/VanWriter.h"

namespace van {

enum class Kind { SampleCar, Saloon, Motorcycle, Snowmobile, TukTuk, MonsterTruck, IceCar };

constexpr int kVehicleIds = 125;

// The kind of the vehicle id (its row in the game's vehicle table, 0..124).
Kind KindOfVehicle(int id);
const char* KindName(Kind k);

// The vehicle ids whose files the sample disc holds: the sample stunt's car, the arena's fallback
// model, the prize cars the career's stunts on the disc win and the cars its promotions win.
std::vector<int> SampleDiscVehicles();

// The file the game opens for the id: "vehicles/090/Model119.van" with forward slashes.
std::string VehicleFilePath(int id);

// Right-hand drive ids seat the driver on the car's right (x < 0), bikes and the like on the
// centre line; the others on the left.
enum class DriveSide { Left, Right, Centre };
DriveSide DriveSideOf(int id);

// Whether the game seats a passenger in the id's cars outside the arena.
bool HasPassenger(int id);

// The description of the id's vehicle file.
Vehicle VehicleFor(int id);

// The figures' seated extent, in the seat point's frame (metres, y up, z forwards), at the game's
// 0.011 scale: what must fit under a roof and between the sides.
struct Box3 {
    Vec3 min, max;
};
Box3 SeatedFigureExtent();

// The space inside a model's cabin, in the car's frame: where a seated figure must stay. Bikes,
// snowmobiles and the like have no cabin: the rider's space is above the saddle.
struct Cabin {
    bool roofed = false;
    Box3 inside;
};
Cabin CabinOf(Kind k);

} // namespace van

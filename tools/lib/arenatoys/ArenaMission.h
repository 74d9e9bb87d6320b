// The stunt arena's mission as the sample disc holds it: the mission its description gives, with
// the arena toys' props (the toy description, ArenaToyModels.h) and the non-player cars the toy
// cars become in play: one embedded car per arena vehicle (car 1 to 3, the van, the bus, the
// billboard trailer; the launcher's car shares car 1's), each registered with the arena by a
// record of class 19 whose creation data is {vehicle id, the car's index in the mission's table}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace kvarenatoys {

// The arena's vehicle ids, in the mission's table order.
const std::vector<int32_t>& ArenaVehicleIds();

// Adds the toy props and the registered toy cars to the mission; throws std::runtime_error naming
// the toy description's line when it is not understood. `placedAt` is where the prop table will
// lie in the mission, modulo 128.
void AddArenaToys(mps::Mission& m, const std::string& toyDescription, uint32_t placedAt);

} // namespace kvarenatoys

#include "arenatoys/ArenaMission.h"

#include <stdexcept>

#include "arenatoys/ArenaToyModels.h"
#include "van/VanWriter.h"

namespace kvarenatoys {

namespace {

// The class of a record that registers a mission's non-player car with the arena.
constexpr uint8_t kArenaVehicleClass = 19;

} // namespace

const std::vector<int32_t>& ArenaVehicleIds() {
    // The wrecks of cars 1 to 3, the wrecked van and bus, and the flatbed with its billboard.
    static const std::vector<int32_t> ids = {104, 105, 106, 110, 112, 114};
    return ids;
}

void AddArenaToys(mps::Mission& m, const std::string& toyDescription, uint32_t placedAt) {
    kvprop::TableDesc desc;
    desc.placedAt = placedAt;
    std::string error;
    if (!kvarenatoys::ParseDescription(toyDescription, desc, error) || !kvprop::WritePropTable(desc, m.props, error))
        throw std::runtime_error("arena toys: " + error);
    m.propsPlacement = placedAt;

    // The toy cars drive as the sample disc's car does; a parked car is the same car at rest.
    const mps::Bytes car = van::Write(van::CanonicalCar());
    const auto& ids = ArenaVehicleIds();
    for (size_t i = 0; i < ids.size(); ++i) {
        m.npcs.push_back(mps::NPCCar{ids[i], car});
        mps::Instance record;
        record.classId = kArenaVehicleClass;
        record.creation = {static_cast<uint8_t>(ids[i] | 0x80), static_cast<uint8_t>(i)};
        m.instances.push_back(record);
    }
}

} // namespace kvarenatoys

// The card check's sprite set "FRONTEND\\CARD\\GRAPHICS\\CARD.TSC", staged for the archive beside
// the card project the front-end contributor writes.
#include <cstdio>

#include "Contributor.h"
#include "fep/CardSprites.h"

namespace {

bool WriteCardScreens(const kvdisc::DiscBuild& build) {
    std::vector<uint8_t> set = kvfep::CardSpriteSet();
    if (set.empty()) {
        std::fprintf(stderr, "CardScreens: the sprite set could not be written\n");
        return false;
    }
    return kvdisc::StageFile(build, kvfep::kCardSpriteSet, set, "CardScreens");
}

kvdisc::Register s_register("CardScreens", 43, &WriteCardScreens);

} // namespace

// kvcheck mc FILE: a memory-card image, read by the card stand-in's own loader.
#include "Check.h"

#include "hw/mc.h"

namespace {

// Parses the image into a CardImage and prints the card's state and free clusters, then one line
// per folder; a parse error becomes the failure text.
bool CheckMc(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    hw::mc::CardImage card;
    std::string error;
    if (!hw::mc::ParseCardImage(bytes.data(), bytes.size(), card, error)) return report.Fail("%s", error.c_str());
    // Indexed by the numeric value of card.state, so the order must follow that enumeration: 0
    // prints "no card" and 2 "formatted".
    static const char* const kStates[] = {"no card", "unformatted", "formatted"};
    report.Record("card: %s, %d of %d clusters free", kStates[static_cast<int>(card.state)], hw::mc::FreeClusters(card),
                  kMcCardClusters);
    for (const hw::mc::CardFolder& d : card.folders) {
        // Restarts for each folder and adds up file contents only.
        size_t bytesUsed = 0;
        for (const hw::mc::CardFile& f : d.files) bytesUsed += f.data.size();
        report.Record("folder %s: %zu files, %zu bytes, %d free entries", d.name.c_str(), d.files.size(), bytesUsed,
                      hw::mc::FolderFreeEntries(d));
    }
    return true;
}

kvcheck::Register s_mc({"mc", "memory-card image (KVMC)", &CheckMc});

} // namespace

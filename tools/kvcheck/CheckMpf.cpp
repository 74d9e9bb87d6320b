// kvcheck mpf: the mission memory pool's sizes through the game's reader, one line per record,
// or why the game refuses the file.
#include "Check.h"

#include "Mission/MemPool.h"

namespace {

void OneRecord(void* pUser, u32 uMissionID, u32 uType, const MemFileEntry* e) {
    static_cast<kvcheck::Report*>(pUser)->Record(
        "mission %u type %u: parts %d, props %d, shadows %d/%d/%d/%d/%d/%d", uMissionID, uType, e->m_npart, e->m_nprop,
        e->m_nshad4, e->m_nshad8, e->m_nshad16, e->m_nshad32, e->m_nshad64, e->m_nshad96);
}

bool CheckMpf(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    char date[MEMPOOL_MAX_DATE];
    const u32 uSize = bytes.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(bytes.size());
    const EMemPoolScan e = MemPoolScanFile(bytes.data(), uSize, -1, -1, nullptr, date, &OneRecord, &report);
    if (e != MEMPOOL_FOUND && e != MEMPOOL_NOT_LISTED) return report.Fail("%s", MemPoolScanText(e));
    return true;
}

kvcheck::Register s_register({"mpf", "mission memory pool sizes (Media\\MemPool.mpf)", &CheckMpf});

} // namespace

// The mission memory pool's sizes that every mission load looks up.
#include "Contributor.h"
#include "mpf/MpfWriter.h"

namespace {

bool WriteMemPool(const kvdisc::DiscBuild& build) {
    return kvdisc::StageFile(build, "Media\\MemPool.mpf", mpf::WriteMpf(mpf::SampleRecords()), "MemPool");
}

const kvdisc::Register kRegister("MemPool", 41, WriteMemPool);

} // namespace

// Device work that runs before the clock may move (DMA, VIF, GIF transfers). Sources take turns
// in the order they were added until a whole round makes no progress.
#pragma once

#include "hw/clock.h"

#include <map>

namespace hw::detail {

class WorkSources {
public:
    int Add(WorkFn fn);
    void Remove(int id);
    void Clear();
    // True when any source made progress. A source that never stops reporting progress hits
    // the retry cap in test mode instead of hanging the run.
    bool RunUntilIdle();

private:
    std::map<int, WorkFn> m_sources;
    int m_nextId = 1;
};

} // namespace hw::detail

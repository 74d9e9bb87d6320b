#include "WorkSources.h"

#include <vector>

namespace hw::detail {

int WorkSources::Add(WorkFn fn) {
    int id = m_nextId++;
    m_sources.emplace(id, std::move(fn));
    return id;
}

void WorkSources::Remove(int id) { m_sources.erase(id); }

void WorkSources::Clear() {
    m_sources.clear();
    m_nextId = 1;
}

bool WorkSources::RunUntilIdle() {
    RetryGuard guard("device work that never settles");
    bool any = false;
    for (;;) {
        // A source may add or remove sources (itself included) while it runs, so the round goes
        // by the ids it began with. There are seldom more than a few: they stay on the stack
        // (device work runs several times a tick, and may run again inside a source).
        constexpr size_t kFew = 16;
        int few[kFew];
        std::vector<int> many;
        int* ids = few;
        if (m_sources.size() > kFew) {
            many.resize(m_sources.size());
            ids = many.data();
        }
        size_t count = 0;
        for (const auto& [id, fn] : m_sources) ids[count++] = id;
        bool progressed = false;
        for (size_t i = 0; i < count; ++i) {
            const int id = ids[i];
            auto it = m_sources.find(id);
            if (it == m_sources.end()) continue;
            WorkFn fn = it->second;
            if (fn()) progressed = true;
        }
        if (!progressed) return any;
        any = true;
        guard.Failed();
    }
}

} // namespace hw::detail

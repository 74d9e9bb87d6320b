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
        // A source may add or remove sources (itself included) while it runs.
        std::vector<int> ids;
        ids.reserve(m_sources.size());
        for (const auto& [id, fn] : m_sources) ids.push_back(id);
        bool progressed = false;
        for (int id : ids) {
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

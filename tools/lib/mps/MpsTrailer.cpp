/*
 * Reads clip and trailer-slot lines into the mission; slots share one flat list of clip ids.
 */
#include "mps/MpsTrailer.h"

#include "mps/MpsLines.h"

namespace mps {

using namespace lines;

bool ParseTrailerLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line) {
    if (verb == "clip") {
        if (args.empty()) Fail(line, "clip ID [actors=I,J] [nodes=K]");
        Clip c;
        c.id = static_cast<int32_t>(Number(args[0], line));
        for (size_t i = 1; i < args.size(); ++i) {
            const size_t eq = args[i].find('=');
            // Without '=' the key is the whole word, which the next test rejects before the value
            // is cut out.
            const std::string k = args[i].substr(0, eq);
            if (eq == std::string::npos || (k != "actors" && k != "nodes")) Fail(line, "a clip lists actors=I,J and nodes=K");
            for (const std::string& n : Split(args[i].substr(eq + 1), ','))
                (k == "actors" ? c.actors : c.nodes).push_back(static_cast<int32_t>(Number(n, line)));
        }
        m.clips.push_back(c);
        return true;
    }
    if (verb == "trailer-slot") {
        if (args.empty()) Fail(line, "trailer-slot ID...");
        if (!m.trailer) m.trailer = Trailer{};
        // A slot is {count, start}, so the start must be read before the ids are appended. After a
        // slot of one id, "trailer-slot 7 8" stores {2, 1}.
        m.trailer->slots.push_back({static_cast<int32_t>(args.size()), static_cast<int32_t>(m.trailer->clipIds.size())});
        for (const std::string& a : args) m.trailer->clipIds.push_back(static_cast<int32_t>(Number(a, line)));
        return true;
    }
    return false;
}

} // namespace mps

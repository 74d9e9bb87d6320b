/*
 * Turns key script text into a list of key events ordered by frame. ParseKeyScript strips comments
 * and passes each line to ParseLine along with a running time, so a relative time builds on the
 * line before. ParseLine checks the time, action and key names and appends the events. The
 * caller's list is replaced only once the whole text has parsed.
 */
#include "backend/KeyScript.h"

#include "backend/KeyMap.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

namespace backend {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal is given no end for b. The casts keep tolower
    // from receiving a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The key map's spelling of a key, or null for a key the map does not hold.
const char* KnownKey(std::string_view name) {
    for (const ButtonKey& b : ButtonKeys())
        if (SameName(name, b.key)) return b.key;
    for (const StickKeys& s : StickKeyMap())
        for (const char* k : {s.up, s.left, s.down, s.right})
            if (SameName(name, k)) return k;
    return SameName(name, kCloseKey) ? kCloseKey : nullptr;
}

bool ParseFrame(std::string_view s, uint64_t& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole word must be digits: "12a" stops early and is refused, as are a second sign and a
    // number too large for 64 bits.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseLine(const std::string& line, uint64_t& time, std::vector<KeyEvent>& events, std::string& why) {
    std::istringstream split(line);
    std::vector<std::string> words;
    for (std::string w; split >> w;) words.push_back(w);
    // A blank or comment-only line succeeds and leaves the running time alone.
    if (words.empty()) return true;
    if (words.size() < 3) {
        why = "expected TIME ACTION KEYS";
        return false;
    }
    std::string_view t = words[0];
    const bool relative = t[0] == '+';
    uint64_t n = 0;
    if (!ParseFrame(relative ? t.substr(1) : t, n)) {
        why = "bad time '" + words[0] + "' (a pad frame or +N)";
        return false;
    }
    // After a line at 200, "+10" gives 210. A sum that wraps past 64 bits comes out smaller than
    // time, so the next check refuses it too.
    const uint64_t at = relative ? time + n : n;
    if (at < time) {
        why = "time goes backwards";
        return false;
    }
    time = at;
    const std::string& action = words[1];
    const bool press = SameName(action, "press"), release = SameName(action, "release"), tap = SameName(action, "tap");
    if (!press && !release && !tap) {
        why = "unknown action '" + action + "' (press, release, tap)";
        return false;
    }
    for (size_t i = 2; i < words.size(); ++i) {
        const char* key = KnownKey(words[i]);
        if (!key) {
            why = "unknown key '" + words[i] + "' (the keys kestrava --help lists)";
            return false;
        }
        // A tap at 200 goes down at 200 and up at 201, while the running time stays 200 for the
        // next line.
        events.push_back({at, key, !release});
        if (tap) events.push_back({at + 1, key, false});
    }
    return true;
}

} // namespace

bool ParseKeyScript(const std::string& text, std::vector<KeyEvent>& events, int& line, std::string& why) {
    std::vector<KeyEvent> parsed;
    std::istringstream in(text);
    uint64_t time = 0;
    int number = 1;
    for (std::string l; std::getline(in, l); ++number) {
        if (size_t hash = l.find('#'); hash != std::string::npos) l.erase(hash);
        if (!ParseLine(l, time, parsed, why)) {
            line = number;
            return false;
        }
    }
    // A tap's release may land after later lines' events: frame order, written order within one.
    std::stable_sort(parsed.begin(), parsed.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
    events = std::move(parsed);
    return true;
}

bool LoadKeyScriptFile(const std::string& path, std::vector<KeyEvent>& events, int& line, std::string& why) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        // No line is at fault, so 0 marks a file that could not be opened.
        line = 0;
        why = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    return ParseKeyScript(text.str(), events, line, why);
}

} // namespace backend

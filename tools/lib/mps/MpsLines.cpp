/*
 * Provides the text helpers the line parsers build on: splitting a line into words, reading
 * numbers strictly, and finding or adding a name in the mission's strings. Errors leave through
 * one throwing function that puts the line number in front.
 */
#include "mps/MpsLines.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace mps::lines {

void Fail(int line, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

long Number(const std::string& s, int line) {
    char* end = nullptr;
    // Base 0 takes the prefix into account: "0x10" is 16 and "010" is 8.
    const long v = std::strtol(s.c_str(), &end, 0);
    // An empty string needs its own test, because there the end pointer also stands on the
    // terminator, as after a full read.
    if (s.empty() || *end) Fail(line, "\"" + s + "\" is not a number");
    return v;
}

float Real(const std::string& s, int line) {
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (s.empty() || *end) Fail(line, "\"" + s + "\" is not a number");
    return v;
}

std::vector<std::string> Split(const std::string& s, char c) {
    // Starting with one empty part means the result is never empty: "" gives one part and "1,,2"
    // gives three, the middle one empty.
    std::vector<std::string> parts(1);
    for (char ch : s)
        if (ch == c)
            parts.emplace_back();
        else
            parts.back() += ch;
    return parts;
}

bool Words(std::string raw, std::string& verb, std::vector<std::string>& args) {
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    verb.clear();
    args.clear();
    if (!(words >> verb)) return false;
    for (std::string w; words >> w;) args.push_back(w);
    return true;
}

std::vector<float> Reals(const std::string& s, int line) {
    std::vector<float> v;
    for (const std::string& part : Split(s, ',')) v.push_back(Real(part, line));
    return v;
}

uint16_t NameId(Mission& m, const std::string& name) {
    for (size_t i = 0; i < m.strings.size(); ++i)
        if (!m.strings[i].empty() && m.strings[i][0] == name) return static_cast<uint16_t>(i);
    // The new entry goes at the end, so indices handed out earlier stay valid.
    m.strings.push_back({name});
    return static_cast<uint16_t>(m.strings.size() - 1);
}

} // namespace mps::lines

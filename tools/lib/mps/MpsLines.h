// The pieces every reader of a mission description's lines shares: numbers read whole or refused
// with the line named, comma lists, and a property name's string entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace mps::lines {

[[noreturn]] void Fail(int line, const std::string& what);
long Number(const std::string& s, int line);
float Real(const std::string& s, int line);
std::vector<std::string> Split(const std::string& s, char c);
// A comma list of numbers: X,Y,Z.
std::vector<float> Reals(const std::string& s, int line);
// A description line without its '#' comment, as its verb and the words after it; false for a
// line that holds no word.
bool Words(std::string raw, std::string& verb, std::vector<std::string>& args);
// The string entry whose first text is name, added when missing.
uint16_t NameId(Mission& m, const std::string& name);

} // namespace mps::lines

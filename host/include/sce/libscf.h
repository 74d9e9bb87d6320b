// The console's system configuration: the language the player chose in the console's settings.
// A test or the command line sets it; English by default.
#pragma once

constexpr int SCE_JAPANESE_LANGUAGE = 0;
constexpr int SCE_ENGLISH_LANGUAGE = 1;
constexpr int SCE_FRENCH_LANGUAGE = 2;
constexpr int SCE_SPANISH_LANGUAGE = 3;
constexpr int SCE_GERMAN_LANGUAGE = 4;
constexpr int SCE_ITALIAN_LANGUAGE = 5;
constexpr int SCE_DUTCH_LANGUAGE = 6;
constexpr int SCE_PORTUGUESE_LANGUAGE = 7;

int sceScfGetLanguage();

namespace hw::scf {
void SetLanguage(int language);
void Reset();
} // namespace hw::scf

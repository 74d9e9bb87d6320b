// TEMPORARY stand-in for the memory-card savers: just the options save that the card check at
// front-end start needs. The options file "Config" lies in the save folder of the selected card
// and holds the stand-in options record (Frontend/UserOptions.h) padded to the file's size; it is
// written and read whole through the card device. A career save needs the space of one career
// file and no career is ever listed. Replaced by the game flow's own CareerSaver and ConfigSaver.
#pragma once

struct MUDirectory;

namespace CareerSaver {
unsigned CalcCareerSpace(const char* pszName);
// Career folders found (up to nMax); the stand-in finds none.
unsigned char GetCareerListing(MUDirectory* pDirs, unsigned char nMax);
}

namespace ConfigSaver {
constexpr const char* CONFIG_FILE_NAME = "Config";
constexpr unsigned CONFIG_FILE_SIZE = 5328;
// The stand-in's errors.
enum { CONFIG_OK = 0, CONFIG_ERR_NOCARD = -1, CONFIG_ERR_OPEN = -2, CONFIG_ERR_WRITE = -3, CONFIG_ERR_READ = -4,
       CONFIG_ERR_SIZE = -5 };

unsigned CalcConfigSpace();
int CreateConfig();   // 0 on success, else a saver error code
bool IsConfigPresent();
int LoadConfig();     // 0 on success, else a saver error code
}

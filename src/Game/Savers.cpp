// TEMPORARY: see Savers.h.
#include "Game/Savers.h"

#include <cstring>

#include "Frontend/UserOptions.h"
#include "System/Memory.h"

namespace {

constexpr unsigned kCareerFileSize = 1064;
constexpr unsigned kNewFolderBytes = 2048;

bool CardUsable() { return g_IMemory && g_IMemory->IsDevicePresent() && g_IMemory->IsDeviceFormatted(); }

// Closes the open file and waits; the result of the whole transfer is ok.
bool CloseAfter(bool ok) {
    if (g_IMemory->Close()) {
        g_IMemory->WaitForCompletion();
        ok = ok && g_IMemory->GetResult();
    } else {
        ok = false;
    }
    return ok;
}

} // namespace

namespace CareerSaver {
unsigned CalcCareerSpace(const char*) {
    if (!g_IMemory) return 0;
    g_IMemory->WaitForCompletion();
    return g_IMemory->CalcSpaceRequired(1, g_IMemory->CalcFileSize(kCareerFileSize) + kNewFolderBytes);
}
unsigned char GetCareerListing(MUDirectory*, unsigned char) { return 0; }
} // namespace CareerSaver

namespace ConfigSaver {

bool IsConfigPresent() {
    if (!CardUsable()) return false;
    g_IMemory->WaitForCompletion();
    MUEntry entry;
    return g_IMemory->FileExists(CONFIG_FILE_NAME, &entry);
}

unsigned CalcConfigSpace() {
    if (!g_IMemory || IsConfigPresent()) return 0;
    return g_IMemory->CalcSpaceRequired(1, g_IMemory->CalcFileSize(CONFIG_FILE_SIZE) + kNewFolderBytes);
}

int CreateConfig() {
    if (!CardUsable()) return CONFIG_ERR_NOCARD;
    g_IMemory->WaitForCompletion();
    static unsigned char s_File[CONFIG_FILE_SIZE];
    std::memset(s_File, 0, sizeof s_File);
    std::memcpy(s_File, UserOptionsBytes(), USER_OPTIONS_SIZE);
    if (!g_IMemory->Open(CONFIG_FILE_NAME, ACCESS_WRITE)) return CONFIG_ERR_OPEN;
    g_IMemory->WaitForCompletion();
    if (!g_IMemory->GetResult()) return CONFIG_ERR_OPEN;
    bool ok = g_IMemory->Write(s_File, sizeof s_File);
    if (ok) {
        g_IMemory->WaitForCompletion();
        ok = g_IMemory->GetResult();
    }
    return CloseAfter(ok) ? CONFIG_OK : CONFIG_ERR_WRITE;
}

int LoadConfig() {
    if (!CardUsable()) return CONFIG_ERR_NOCARD;
    g_IMemory->WaitForCompletion();
    MUEntry entry;
    if (!g_IMemory->FileExists(CONFIG_FILE_NAME, &entry)) return CONFIG_ERR_OPEN;
    if (entry.size != CONFIG_FILE_SIZE) return CONFIG_ERR_SIZE;
    static unsigned char s_File[CONFIG_FILE_SIZE];
    if (!g_IMemory->Open(CONFIG_FILE_NAME, ACCESS_READ)) return CONFIG_ERR_OPEN;
    g_IMemory->WaitForCompletion();
    if (!g_IMemory->GetResult()) return CONFIG_ERR_OPEN;
    bool ok = g_IMemory->Read(s_File, sizeof s_File);
    if (ok) {
        g_IMemory->WaitForCompletion();
        ok = g_IMemory->GetResult();
    }
    if (!CloseAfter(ok)) return CONFIG_ERR_READ;
    // Only a whole, successful read reaches the live options.
    std::memcpy(UserOptionsBytes(), s_File, USER_OPTIONS_SIZE);
    return CONFIG_OK;
}

} // namespace ConfigSaver

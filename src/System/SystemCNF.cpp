// The boot file's product code and region. The code is the first one starting with a capital
// 'S' ("BOOT2 = cdrom0:\\SLES_123.45;1" gives "SLES-12345"); its third letter names the region.
#include <cstdio>
#include <cstring>
#include <vector>

#include "System/System.h"
#include "hw/clock.h"
#include "sce/fileio.h"

namespace {
// The code is read from p[0] to p[10]: four letters, a separator, three digits, a dot, two digits.
constexpr int kCodeSpan = 11;
} // namespace

BOOL ParseSystemCNF(const char* pData, int iLength, PSXCONFIGURATION* pConfig) {
    pConfig->sProductCode[0] = 0;
    pConfig->sFullCode[0] = 0;
    if (!pData || iLength <= 0) {
        std::printf("CSystem::SystemCNFData: the boot file is empty; no product code\n");
        return 0;
    }
    const char* p = static_cast<const char*>(std::memchr(pData, 'S', static_cast<size_t>(iLength)));
    // A code cut short by the end of the file is no code at all: never read past the buffer.
    if (!p || (pData + iLength) - p < kCodeSpan) {
        std::printf("CSystem::SystemCNFData: no complete product code in the boot file\n");
        return 0;
    }

    char* code = pConfig->sProductCode;
    code[0] = p[0];
    code[1] = p[1];
    code[2] = p[2];
    code[3] = p[3];
    code[4] = '-';
    code[5] = p[5];
    code[6] = p[6];
    code[7] = p[7];
    code[8] = p[9];
    code[9] = p[10];
    code[10] = 0;

    const char* pszPrefix = "";
    switch (p[2]) {
    case 'E':
        pszPrefix = "BE";
        pConfig->Region = EUROPEAN;
        pConfig->ScreenMode = 2;
        break;
    case 'U':
        pszPrefix = "BA";
        pConfig->Region = AMERICAN;
        pConfig->ScreenMode = 1;
        break;
    case 'P':
        pszPrefix = "BI";
        pConfig->Region = JAPANESE;
        pConfig->ScreenMode = 1;
        break;
    default: break;
    }
    std::snprintf(pConfig->sFullCode, sizeof pConfig->sFullCode, "%s%s", pszPrefix, code);
    return 1;
}

void CSystem::SystemCNFData() {
    std::vector<char> data;
    int fd = sceOpen("cdrom0:\\SYSTEM.CNF;1", SCE_RDONLY);
    if (fd >= 0) {
        int iLength = sceLseek(fd, 0, SCE_SEEK_END);
        if (iLength > 0 && sceLseek(fd, 0, SCE_SEEK_SET) == 0) {
            data.resize(static_cast<size_t>(iLength));
            int iRead = sceRead(fd, data.data(), iLength);
            data.resize(iRead > 0 ? static_cast<size_t>(iRead) : 0);
        }
        sceClose(fd);
        ParseSystemCNF(data.data(), static_cast<int>(data.size()), &PsxConfiguration);
    } else {
        std::printf("CSystem::SystemCNFData: cannot open SYSTEM.CNF; no product code\n");
        PsxConfiguration.sProductCode[0] = 0;
        PsxConfiguration.sFullCode[0] = 0;
    }
    // The console's video timing follows the disc's region.
    hw::SetPalMode(IsPAL());
}

// The boot file's product code and region. The code is the first one starting with a capital
// 'S' ("BOOT2 = cdrom0:\\SLES_123.45;1" gives "SLES-12345"); its third letter names the region.
#include <cstdio>
#include <cstring>

#include "System/ContentFault.h"
#include "System/File.h"
#include "System/Heap/Heap.h"
#include "System/StartupFailure.h"
#include "System/System.h"
#include "hw/clock.h"

namespace {
// The code is read from p[0] to p[10]: four letters, a separator, three digits, a dot, two digits.
constexpr int kCodeSpan = 11;
} // namespace

BOOL ParseSystemCNF(const char* pData, int iLength, PSXCONFIGURATION* pConfig, const char** ppszWhy) {
    pConfig->sProductCode[0] = 0;
    pConfig->sFullCode[0] = 0;
    if (ppszWhy) *ppszWhy = nullptr;
    if (!pData || iLength <= 0) {
        if (ppszWhy) *ppszWhy = "is empty";
        return 0;
    }
    const char* p = static_cast<const char*>(std::memchr(pData, 'S', static_cast<size_t>(iLength)));
    // A code cut short by the end of the file is no code at all: never read past the buffer.
    if (!p) {
        if (ppszWhy) *ppszWhy = "holds no product code (no capital S)";
        return 0;
    }
    if ((pData + iLength) - p < kCodeSpan) {
        if (ppszWhy) *ppszWhy = "ends inside its product code";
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

// Without a code the start-up failure says what is wrong with the file.
void CSystem::SystemCNFData() {
    CFile file;
    const char* pszWhy = nullptr;
    if (file.Open("SYSTEM.CNF", CFILE_READ | CFILE_BUFFERED)) {
        unsigned uLength = file.GetLength();
        char* pData = uLength ? static_cast<char*>(HeapAllocate(uLength, 16, -1, "SystemCNFData")) : nullptr;
        unsigned uRead = pData ? file.Read(pData, uLength) : 0;
        file.Close();
        ParseSystemCNF(pData, static_cast<int>(uRead), &PsxConfiguration, &pszWhy);
        if (uLength && !pData) pszWhy = "does not fit in memory";
        HeapFree(pData);
    } else {
        PsxConfiguration.sProductCode[0] = 0;
        PsxConfiguration.sFullCode[0] = 0;
        pszWhy = ContentFileOnDisc("SYSTEM.CNF") ? "does not open" : "is not in the disc archive";
    }
    // The console's video timing follows the disc's region.
    hw::SetPalMode(IsPAL());
    // Without the code the memory card's save folder has no name: every card screen would say the
    // card is missing, which it is not.
    if (pszWhy) StartupFailureSet("SYSTEM.CNF: the boot file %s; the memory card's save folder needs its product code", pszWhy);
}

/*
 * Converts titles between ASCII and two-byte codes. Digits and letters are computed from the start
 * of their code ranges, and the remaining characters are looked up in kPunct, which both
 * directions search. A character without a code is reported and passed to the replaceable hook
 * g_pAbort.
 */
#include "System/SJIS.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTitleChars = 32;

struct Punct {
    unsigned char c;
    unsigned short code;
};

// With the digits and letters these 33 entries cover 0x20 to 0x7E; an entry removed here makes its
// character a bad one.
constexpr Punct kPunct[] = {
    {' ', 0x8140}, {'!', 0x8149}, {'"', 0x8168}, {'#', 0x8194}, {'$', 0x8190}, {'%', 0x8193}, {'&', 0x8195},
    {'\'', 0x8166}, {'(', 0x8169}, {')', 0x816A}, {'*', 0x8196}, {'+', 0x817B}, {',', 0x8143}, {'-', 0x817C},
    {'.', 0x8144}, {'/', 0x815E}, {':', 0x8146}, {';', 0x8147}, {'<', 0x8171}, {'=', 0x8181}, {'>', 0x8172},
    {'?', 0x8148}, {'@', 0x8197}, {'[', 0x816D}, {'\\', 0x818F}, {']', 0x816E}, {'^', 0x814F}, {'_', 0x8151},
    {'`', 0x8165}, {'{', 0x816F}, {'|', 0x8162}, {'}', 0x8170}, {'~', 0x8150},
};

void ExitOnBadCode(int) { std::exit(1); }
SJISABORTFN g_pAbort = &ExitOnBadCode;

} // namespace

SJISABORTFN SetSJISAbortHook(SJISABORTFN pHook) {
    SJISABORTFN pOld = g_pAbort;
    // Null puts the exiting default back, so g_pAbort can be called without a check.
    g_pAbort = pHook ? pHook : &ExitOnBadCode;
    return pOld;
}

void strtosjis(const unsigned char* src, unsigned char* dst) {
    // Unused places stay 0 and so end the title; one of 32 characters fills the field and has no 0
    // after it.
    std::memset(dst, 0, 2 * kTitleChars);
    // A longer title is cut: its field holds 32 characters and the icon names follow it.
    for (int i = 0; i < kTitleChars && src[i]; ++i) {
        unsigned char c = src[i];
        unsigned short code = 0;
        // '3' becomes 0x8252, stored as 0x82, 0x52.
        if (c >= '0' && c <= '9') code = 0x824F + (c - '0');
        else if (c >= 'A' && c <= 'Z') code = 0x8260 + (c - 'A');
        else if (c >= 'a' && c <= 'z') code = 0x8281 + (c - 'a');
        else
            for (const Punct& p : kPunct)
                if (p.c == c) code = p.code;
        if (!code) {
            std::printf("bad ASCII code 0x%x\n", c);
            std::fflush(stdout);
            g_pAbort(c);
            // Reached when the hook returns: dst keeps the characters converted so far, followed
            // by zeros.
            return;
        }
        dst[2 * i] = static_cast<unsigned char>(code >> 8);
        dst[2 * i + 1] = static_cast<unsigned char>(code & 0xFF);
    }
}

void sjistostr(unsigned char* src, unsigned char* dst) {
    for (;; src += 2) {
        unsigned short code = static_cast<unsigned short>(src[0] << 8 | src[1]);
        // The sole way out of the loop, so src must hold a zero code.
        if (!code) break;
        char c = 0;
        if (code >= 0x824F && code <= 0x824F + 9) c = static_cast<char>('0' + code - 0x824F);
        else if (code >= 0x8260 && code <= 0x8260 + 25) c = static_cast<char>('A' + code - 0x8260);
        else if (code >= 0x8281 && code <= 0x8281 + 25) c = static_cast<char>('a' + code - 0x8281);
        else
            for (const Punct& p : kPunct)
                if (p.code == code) c = static_cast<char>(p.c);
        if (c) *dst++ = static_cast<unsigned char>(c);
    }
}

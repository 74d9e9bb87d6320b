// ASCII to Shift-JIS and back, for the titles of the card's "icon.sys". Titles are the game's own
// constant strings, so a character outside 0x20..0x7E is a programming error that stops the program.
#pragma once

// Clears 64 bytes of dst and writes at most 32 characters of src as 2-byte codes, high byte first.
void strtosjis(const unsigned char* src, unsigned char* dst);
// Reads 2-byte codes until the code 0; letters, digits and the table's punctuation become ASCII,
// other codes are dropped. The terminating 0 is not written.
void sjistostr(unsigned char* src, unsigned char* dst);

// What a bad character does after its message: exit(1) unless a test replaced it. Returns the
// previous hook.
typedef void (*SJISABORTFN)(int iCode);
SJISABORTFN SetSJISAbortHook(SJISABORTFN pHook);

// Why start-up stopped, in words a person can act on. The step that fails says what was wrong
// with which file; the program's entry prints it beside the error code, which alone names no file.
#pragma once

// Keeps the first reason given since the last clear (a later step's complaint is a consequence).
void StartupFailureSet(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// "" when start-up has not failed.
const char* StartupFailureText();
void StartupFailureClear();

/*
 * Keeps one language setting for the whole process, English until changed or after a reset.
 */
#include "sce/libscf.h"

namespace {
int g_language = SCE_ENGLISH_LANGUAGE;
}

int sceScfGetLanguage() { return g_language; }

namespace hw::scf {
void SetLanguage(int language) { g_language = language; }
void Reset() { g_language = SCE_ENGLISH_LANGUAGE; }
} // namespace hw::scf

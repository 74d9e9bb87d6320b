// TEMPORARY: see FontManager.h.
#include "System/FontManager.h"

#include "hw/trace.h"

CFontManager g_FontManager;

void CFontManager::Initialize() { hw::trace::Record("CFontManager::Initialize"); }

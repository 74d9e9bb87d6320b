/*
 * Holds a single pending notice between front ends: posting replaces it, taking returns and clears
 * it, and the lookup turns it into a screen label.
 */
#include "Frontend/FENotice.h"

namespace {
FE_NOTICE s_eNotice = FE_NOTICE_NONE;
} // namespace

void PostFrontendNotice(FE_NOTICE eNotice) { s_eNotice = eNotice; }

FE_NOTICE TakeFrontendNotice() {
    const FE_NOTICE e = s_eNotice;
    s_eNotice = FE_NOTICE_NONE;
    return e;
}

const char* FrontendNoticeScreen(FE_NOTICE eNotice) {
    switch (eNotice) {
    case FE_NOTICE_TRAILER_NO_CAREER: return "TRNC";
    case FE_NOTICE_TRAILER_DAMAGED: return "TRDA";
    case FE_NOTICE_TRAILER_NOT_READY: return "TRNR";
    case FE_NOTICE_TRAILER_UNPLAYABLE: return "TRNP";
    default: return nullptr;
    }
}

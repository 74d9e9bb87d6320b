// TEMPORARY: see TaskParticle.h.
#include "Mission/TaskParticle.h"

RGBA TaskStatusColour(int iStatus) {
    switch (iStatus) {
    case TSTATUS_FAILED: return {128, 0, 0, 128};
    case TSTATUS_NORMAL: return {112, 112, 0, 112};
    case TSTATUS_SUCCESS: return {0, 80, 0, 80};
    default: return {0, 0, 0, 0};
    }
}

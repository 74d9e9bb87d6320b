#include "Mission/TaskParticle.h"

// The drawing interface through which subtitles draw is the subtitle layer's.
#pragma once

#include "Subtitles/GSWrapper.h"

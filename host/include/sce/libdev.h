// Device resets of vector interface 0 and vector unit 0 (their stand-in keeps nothing between
// uploads, so both only forget the upload).
#pragma once

void sceDevVif0Reset();
void sceDevVu0Reset();

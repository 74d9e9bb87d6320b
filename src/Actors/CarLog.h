// One line of the run's log for a rare thing that happens to a car (a rider thrown, a wheel lost,
// the engine smoking or on fire, a passenger thrown forwards, a bike's landing), so that a stunt's
// driving script can say what its run must show.
#pragma once

class Car;

void LogCarEvent(const Car& car, const char* pszWhat);

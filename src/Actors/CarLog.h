// One line of the run's log for a rare thing that happens to a car (a rider thrown, a wheel lost,
// the engine smoking or on fire, a passenger thrown forwards, a bike's landing), so that a stunt's
// driving script can say what its run must show.
#pragma once

class Car;

void LogCarEvent(const Car& car, const char* pszWhat);

// Once for each wheel or panel the car has lost, when its loose body first comes to rest (the
// physics library puts it to sleep), or, still moving, when the stunt is over and play stops:
// where it lies, so that a run can show its wreckage on the ground.
void LogLoosePartsAtRest(Car& car);

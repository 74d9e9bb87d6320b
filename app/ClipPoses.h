// The poses of a trailer clip's cars, so that a clip played in its film's trailer can be held,
// frame by frame and car by car, against the live run that recorded it. With --watch-play a live
// stunt logs, on each frame of every clip it records, each of the clip's cars that an input
// stream drives ("trailer: clip N car K0,K1 pose at game frame F: X Y Z | the orientation's
// rows"); --trailer logs the same lines for each clip it plays. Each rocket smoke trail among the
// clip's actors is logged beside them ("trailer: clip N smoke trail K0,K1 at game frame F: emitting
// E, P particles in X0 Y0 Z0 .. X1 Y1 Z1", the box its shown particles fill), so that the trail a
// clip restores can be held against the one the live run had.
#pragma once

class CMission;

namespace app {

// One line per car of the clip driven by an input stream of the mission, in stream order.
void LogClipCarPoses(CMission* m, int clipId);
// One line per rocket smoke trail among the clip's actors, in the clip's actor order.
void LogClipSmokeTrails(CMission* m, int clipId);
// Called once per main-loop tick while plays are watched: the clip a live stunt records.
void RecordedClipTick();

} // namespace app

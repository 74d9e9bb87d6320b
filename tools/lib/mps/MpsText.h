// A mission described in readable lines, for the sample disc and hand-made fixtures:
//   settings type=1 level=1 timelimit=30 missionid=0     (also subtype, drawdistance, lod, shadow, pedestrian)
//   string Sample stunt|jump the gap                      (one string entry; '|' separates its texts)
//   stream type=0 key=1,2 [actor=N] [recording=COUNT:NAME]
//   instance class=2 key=1,2 pos=X,Y,Z [string=N] [flags=N]
//   node class=2 key=256,0 wire=TYPE:NODE ...
//   prop int|enum|stream|streamref|ref|float|bool NAME VALUE (to the last instance or node; NAME joins
//                                                         the strings; a stream gives an actor its input
//                                                         stream, a streamref names one for a node)
//   prop text NAME STRINGID INDEX
//   prop audio NAME BLOCK BANK SAMPLE                  (an audio clip)
//   prop image NAME GROUP IDENT                        (an image item: material group and index)
//   prop vector NAME X,Y,Z                             (a vector; w is 0)
//   box X Y Z                                          (the last instance's volume shape: MpsVolumes.h)
//   animcar DURATION   animkey X,Y,Z [yaw=..]          (the last instance's animated-car path: MpsAnimCar.h)
//   route ... / route-vertices ... / waypoint KNOT TIME  (the last AI path's route: MpsRoutes.h)
//   pad-recording FILE                                 (the last type-4 stream's pad recording, held in
//                                                       the mission: MpsRoutes.h)
//   targets I,J,...   actor-set I,J,...                (a node's actor list; the mission's next actor set:
//                                                       MpsZoneNodes.h)
//   textprop NAME WORDS...                             (a node's string property, such as a text box's
//                                                       words: MpsBriefing.h)
//   points X,Y,Z ...   series X,Y,Z ...   spheres X,Y,Z,R:ZONE ...  (special-effect points, impact
//                                                       series and culling spheres: MpsEffects.h)
//   charpath X,Y,Z ...                                 (the last character path's points: MpsCharacters.h)
//   clutter PROP X,Y,Z ... / clutter-stack PROP X,Y,Z COUNT STEP  (loose props: MpsClutter.h)
//   clip ID actors=I,J nodes=K   trailer-slot ID...   (trailer clips and slots: MpsTrailer.h)
//   player-vehicles ID...   npc-vehicles ID...   score PERCENT...   volumes N
//   npc-car VEHICLE                                    (the next non-player car held in the mission, k
//                                                       from 0: the vehicle id's sample-disc model; a
//                                                       car drives it with pCarModel VEHICLE + 128 +
//                                                       256 k)
//   arenatoy MODEL PROP                                (the arena's toy model MODEL is the mission's prop PROP)
//   soundbank BLOCK BANK                               (a sound bank the mission loads, four at most, in
//                                                       the driver's mission slots in order; three at most
//                                                       unless one is a general director bank, block 3
//                                                       banks 0 to 3, which keeps a slot for itself)
//   textures FILE   skins FILE   props FILE               (a compiled texture set, a skin bank or a
//                                                          prop table file embedded whole; a relative
//                                                          FILE is taken from `folder`)
// '#' starts a comment. Errors throw std::runtime_error naming the line.
#pragma once

#include <string>

#include "mps/MpsWriter.h"

namespace mps {

Mission ParseText(const std::string& text, const std::string& folder = {});

} // namespace mps

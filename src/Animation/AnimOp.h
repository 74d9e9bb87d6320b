// How an animation plays: shared by the pedestrians' animated bodies, which play by it, and the
// animated props, which declare it but play by their flag bits.
#pragma once

enum e_AnimOp {
    ANIM_OP_FROZEN = 0,
    ANIM_OP_SINGLE_SHOT_FORWARD = 1,
    ANIM_OP_SINGLE_SHOT_BACKWARD = 2,
    ANIM_OP_LOOP_FORWARD = 3,
    ANIM_OP_LOOP_BACKWARD = 4,
    ANIM_OP_PING_PONG = 5,
    ANIM_OP_MAX = 6,
};

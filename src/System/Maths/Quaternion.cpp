// Quaternion interpolation as the motion code blends key frames.
#include "system/Maths.h"

// Beyond a dot of 0.95 the angle is small enough that sin(theta) loses precision and a
// normalised lerp is indistinguishable from the arc.
MAq MAq::slerp(const MAq& q, float t) const {
    MAq to = q;
    float c = dot(q);
    if (c < 0.0f) {
        to = q * -1.0f;
        c = -c;
    }
    if (c < 0.95f) {
        const float theta = std::acos(c);
        const float invSin = 1.0f / std::sin(theta);
        const float w0 = std::sin((1.0f - t) * theta) * invSin;
        const float w1 = std::sin(t * theta) * invSin;
        return *this * w0 + to * w1;
    }
    const MAq r = lerp(to, t);
    return r * (1.0f / std::sqrt(r.normSquared()));
}

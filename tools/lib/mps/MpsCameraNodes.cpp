/*
 * Builds a vector property record from a prop line's words, refusing a value that is not exactly
 * three numbers.
 */
#include "mps/MpsCameraNodes.h"

#include "mps/MpsLines.h"

namespace mps {

props::PropRecord VectorProp(uint16_t nameId, const std::vector<std::string>& args, int line) {
    if (args.size() != 3) lines::Fail(line, "prop vector NAME X,Y,Z");
    const std::vector<float> v = lines::Reals(args[2], line);
    if (v.size() != 3) lines::Fail(line, "a vector is X,Y,Z");
    return props::PropVector(nameId, v[0], v[1], v[2], 0.0f);
}

} // namespace mps

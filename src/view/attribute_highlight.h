// The attribute highlight list: the object codes the sheet's points carry, with how
// many points carry each. The operator picks one code from the list and every point
// of that code is drawn in yellow until the highlight is cleared.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrik {

class VectorStore;

struct CodeCount {
    int32_t code = 0;
    int count = 0;
    bool operator==(const CodeCount&) const = default;
};

// The distinct codes of the live points of a store, ascending.
std::vector<CodeCount> PointCodeCounts(const VectorStore& store);

}  // namespace kestrik

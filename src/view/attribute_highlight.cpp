/*
 * Counts the live point records of a store by object code, walking every record and skipping other
 * kinds and deleted points. The ordered map yields codes ascending, so points coded 7, 3, 7 give
 * {3, 1}, {7, 2}.
 */
#include "view/attribute_highlight.h"

#include <map>

#include "vector/vector_store.h"

namespace kestrik {

std::vector<CodeCount> PointCodeCounts(const VectorStore& store) {
    std::map<int32_t, int> counts;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        const auto kind = store.kindAt(*off);
        if (!kind || *kind != RecordKind::Point) continue;
        const auto p = store.pointAt(*off);
        if (p && p->live()) ++counts[p->attributes().code];
    }
    std::vector<CodeCount> out;
    out.reserve(counts.size());
    for (const auto& [code, n] : counts) out.push_back({code, n});
    return out;
}

}  // namespace kestrik

/*
 * Tests whether a line closes on itself and reverses its points in place, both limited to
 * usablePointCount.
 */
#include "vector/line_record.h"

namespace kestrik {

bool ConstLineRecord::isClosedShape() const {
    const uint16_t n = usablePointCount();
    return n >= 3 && first() == point(n - 1u);
}

void LineRecord::reversePoints() const {
    const size_t n = usablePointCount();
    if (n < 2) return;
    for (size_t i = 0, j = n - 1; i < j; ++i, --j) {
        const VecPoint a = point(i);
        setPoint(i, point(j));
        setPoint(j, a);
    }
}

}  // namespace kestrik

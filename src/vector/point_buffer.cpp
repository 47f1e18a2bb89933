/*
 * Appends points until the array is full and zeroes every slot, past the count too.
 */
#include "vector/point_buffer.h"

#include <algorithm>

namespace kestrik {

bool PointBuffer::push(VecPoint p) {
    if (full()) return false;
    m_points[m_count++] = p;
    return true;
}

void PointBuffer::zeroAll() {
    std::fill(m_points.begin(), m_points.end(), VecPoint{});
    m_count = 0;
}

}  // namespace kestrik

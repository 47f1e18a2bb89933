// A fixed array of points with its count, in which a new line is built before it
// is added to the store. The store owns two: the PointBuffer of 29,000 points (the
// tracker and the digitizing tools) and a working array of 4,500 points (frame-line
// checks). Coordinates are sheet pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vector/line_record.h"

namespace kestrik {

inline constexpr size_t kPointBufferSize = 29'000;
inline constexpr size_t kWorkArraySize = 4'500;

class PointBuffer {
public:
    explicit PointBuffer(size_t capacity = kPointBufferSize) : m_points(capacity) {}

    size_t capacity() const { return m_points.size(); }
    uint16_t count() const { return m_count; }
    // Count may be set anywhere in 0..capacity (tools shorten or extend in place).
    void setCount(uint16_t n) { m_count = n <= capacity() ? n : static_cast<uint16_t>(capacity()); }
    void clear() { m_count = 0; }
    bool full() const { return m_count >= capacity(); }
    // Appends a point; false (nothing changed) when the buffer is full.
    bool push(VecPoint p);
    bool push(float x, float y) { return push(VecPoint{x, y}); }

    // Any slot below capacity, including those past the count (the slot after the
    // last point carries a closed line's label point).
    VecPoint& operator[](size_t i) { return m_points[i]; }
    const VecPoint& operator[](size_t i) const { return m_points[i]; }
    VecPoint* data() { return m_points.data(); }
    const VecPoint* data() const { return m_points.data(); }

    void zeroAll();

private:
    std::vector<VecPoint> m_points;
    uint16_t m_count = 0;
};

}  // namespace kestrik

/*
 * Maps raster pixels to map coordinates through a grid of bilinear cells, and reads and writes the
 * fixed-size grid file. evaluate asks findCell for the cell: findCell guesses it from the first
 * node column and first node row, then tests that cell and up to 24 neighbours with insideQuad.
 * The cell's eight coefficients then give X and Y. parseLocatingGrid checks the size and node
 * counts, reads all 1000 slots of every array and activates the grid only when cell 0 has a
 * nonzero X coefficient. loadLocatingGrid stages the raster size that parsing copies into the new
 * grid.
 */
#include "base/message_text.h"
#include "georef/locating_grid.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "georef/atomic_file.h"
#include "georef/sheet_location.h"

namespace kestrik {

namespace {

// Neighbour cells tried, in order, when the point is not inside the candidate cell:
// the ring of 8, then the ring of 16.
constexpr int kNeighbours[24][2] = {
    {0, 1},  {-1, 0}, {0, -1}, {1, 0},  {-1, 1}, {-1, -1}, {1, -1}, {1, 1},
    {0, 2},  {-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2},
    {0, -2}, {1, -2}, {2, -2}, {2, -1}, {2, 0},  {2, 1},   {2, 2},   {1, 2},
};

// Point in quadrilateral (even-odd rule, points on an edge count as inside).
bool insideQuad(const GeoPoint (&q)[4], double x, double y) {
    bool inside = false;
    // j trails i, so the edges visited are 3-0, 0-1, 1-2 and 2-3.
    for (int i = 0, j = 3; i < 4; j = i++) {
        const GeoPoint& a = q[i];
        const GeoPoint& b = q[j];
        // On the edge a-b?
        const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        // A zero cross product puts the point on the edge's line, and the box test limits it to
        // the segment, so an edge point is inside whatever the crossing count says.
        if (cross == 0.0 && x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) &&
            y <= std::max(a.y, b.y))
            return true;
        // The half-open straddle test counts a vertex on the ray once and skips horizontal edges,
        // so the division never has b.y equal to a.y.
        if ((a.y > y) != (b.y > y)) {
            const double xi = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < xi) inside = !inside;
        }
    }
    return inside;
}

}  // namespace

std::pair<int, int> LocatingGrid::findCell(float fx, float fy) const {
    const double x = fx, y = fy;
    const int R = static_cast<int>(rows), C = static_cast<int>(columns);
    // Takes the first node row from 1 whose y in column 0 is at or below the point's y, which is
    // the bottom row of the candidate cell. For example, node ys 0, 100, 200 and y = 150 give r =
    // 2, so the candidate row is 1. A point below every row keeps R-1.
    int r = R - 1;
    for (int i = 1; i < R; ++i)
        if (y <= nodePixels[static_cast<size_t>(i) * columns].y) {
            r = i;
            break;
        }
    // Columns are found the same way from the nodes of row 0.
    int c = C - 1;
    for (int i = 1; i < C; ++i)
        if (x <= nodePixels[static_cast<size_t>(i)].x) {
            c = i;
            break;
        }
    const int candR = r - 1, candC = c - 1;

    auto contains = [&](int cr, int cc) {
        auto node = [&](int nr, int nc) { return nodePixels[static_cast<size_t>(nr) * columns + static_cast<size_t>(nc)]; };
        GeoPoint q[4] = {node(cr, cc), node(cr, cc + 1), node(cr + 1, cc + 1), node(cr + 1, cc)};
        // Border cells reach out to the raster's edge.
        if (cr == 0) q[0].y = q[1].y = 0.0;
        // R node rows make R-1 cell rows, so R-2 is the last cell row.
        if (cr == R - 2) q[2].y = q[3].y = rasterHeight;
        if (cc == 0) q[0].x = q[3].x = 0.0;
        if (cc == C - 2) q[1].x = q[2].x = rasterWidth;
        return insideQuad(q, x, y);
    };
    if (contains(candR, candC)) return {candR, candC};
    // When the guess misses, as it can on a skewed grid, cells up to two away are tried in
    // kNeighbours order and cells off the grid are skipped. If none holds the point, the guessed
    // cell is still returned.
    for (const auto& d : kNeighbours) {
        const int cr = candR + d[0], cc = candC + d[1];
        if (cr < 0 || cc < 0 || cr > R - 2 || cc > C - 2) continue;
        if (contains(cr, cc)) return {cr, cc};
    }
    return {candR, candC};
}

void LocatingGrid::evaluate(double& x, double& y) const {
    // The position is rounded to float once, and both the cell search and the polynomial use that
    // rounded value.
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const auto [r, c] = findCell(fx, fy);
    // The cell's index equals that of its top-left node: r = 1, c = 2 with 10 columns gives 12.
    const auto& a = cellCoefficients[static_cast<size_t>(r) * columns + static_cast<size_t>(c)];
    const double px = fx, py = fy;
    x = a[0] * px * py + a[1] * px + a[2] * py + a[3];
    y = a[4] * px * py + a[5] * px + a[6] * py + a[7];
}

GridLoadResult parseLocatingGrid(const uint8_t* data, size_t size, LocatingGrid& grid) {
    GridLoadResult result;
    // Only an exact kFileSize image passes. The loader reads one byte more, so a longer file fails
    // here too.
    if (size != LocatingGrid::kFileSize) {
        result.message = MessageText(MessageId::GridFileError);
        return result;
    }
    // The product is taken in 64 bits so that a huge pair cannot wrap around below 1000.
    const uint32_t rows = bytes::getU32(data), columns = bytes::getU32(data + 4);
    // A cell needs two rows and two columns of nodes; the arrays hold 1000 nodes.
    if (rows < 2 || columns < 2 || rows > LocatingGrid::kMaxNodes || columns > LocatingGrid::kMaxNodes ||
        static_cast<uint64_t>(rows) * columns > LocatingGrid::kMaxNodes) {
        result.message = MessageText(MessageId::GridFileError);
        return result;
    }
    LocatingGrid g;
    g.rows = rows;
    g.columns = columns;
    // Every array keeps all 1000 slots whatever rows and columns are, because the image has fixed
    // offsets. Unused slots hold whatever the file holds.
    g.nodePixels.resize(LocatingGrid::kMaxNodes);
    g.nodeMap.resize(LocatingGrid::kMaxNodes);
    g.cellCoefficients.resize(LocatingGrid::kMaxNodes);
    const uint8_t* p = data + 8;
    for (auto& n : g.nodePixels) {
        n = {bytes::getF64(p), bytes::getF64(p + 8)};
        p += 16;
    }
    for (auto& n : g.nodeMap) {
        n = {bytes::getF64(p), bytes::getF64(p + 8)};
        p += 16;
    }
    for (auto& cell : g.cellCoefficients)
        for (double& a : cell) {
            a = bytes::getF64(p);
            p += 8;
        }
    const auto& c0 = g.cellCoefficients[0];
    // An all-zero first X set marks the grid as inactive. The arrays are still installed and
    // loaded is true, but the message is set.
    g.active = !(c0[0] == 0.0 && c0[1] == 0.0 && c0[2] == 0.0 && c0[3] == 0.0);
    if (!g.active) result.message = MessageText(MessageId::GridFileError);
    // The raster size comes from the caller's grid; loadLocatingGrid has just set it there.
    g.rasterWidth = grid.rasterWidth;
    g.rasterHeight = grid.rasterHeight;
    // grid is replaced only after every check has passed, so a refused image leaves it untouched.
    grid = std::move(g);
    result.loaded = true;
    return result;
}

GridLoadResult loadLocatingGrid(const std::string& path, LocatingGrid& grid, double rasterWidth, double rasterHeight) {
    GridLoadResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.message = MessageText(MessageId::NoGridFile);
        return result;
    }
    // Read at most one byte more than a grid file holds: enough to tell a longer file.
    std::vector<uint8_t> data(LocatingGrid::kFileSize + 1);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A short file yields fewer bytes and fails the size check.
    const size_t got = static_cast<size_t>(in.gcount());
    // The old size is kept so that a refused file can restore it, leaving grid exactly as it was.
    const double w = grid.rasterWidth, h = grid.rasterHeight;
    grid.rasterWidth = rasterWidth;
    grid.rasterHeight = rasterHeight;
    result = parseLocatingGrid(data.data(), got, grid);
    if (!result.loaded) {
        grid.rasterWidth = w;
        grid.rasterHeight = h;
    }
    return result;
}

bool saveLocatingGrid(const std::string& path, const LocatingGrid& grid) {
    // The buffer starts zero-filled, so the slots beyond a shorter vector are written as zeros and
    // the layout stays fixed.
    std::string out(LocatingGrid::kFileSize, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    bytes::putU32(p, grid.rows);
    bytes::putU32(p + 4, grid.columns);
    p += 8;
    for (size_t i = 0; i < LocatingGrid::kMaxNodes; ++i, p += 16)
        if (i < grid.nodePixels.size()) {
            bytes::putF64(p, grid.nodePixels[i].x);
            bytes::putF64(p + 8, grid.nodePixels[i].y);
        }
    for (size_t i = 0; i < LocatingGrid::kMaxNodes; ++i, p += 16)
        if (i < grid.nodeMap.size()) {
            bytes::putF64(p, grid.nodeMap[i].x);
            bytes::putF64(p + 8, grid.nodeMap[i].y);
        }
    for (size_t i = 0; i < LocatingGrid::kMaxNodes; ++i, p += 64)
        if (i < grid.cellCoefficients.size())
            for (size_t k = 0; k < 8; ++k) bytes::putF64(p + 8 * k, grid.cellCoefficients[i][k]);
    return writeFileAtomically(path, out);
}

std::string gridFileName(const std::string& documentPath) { return replaceLastThree(documentPath, "frm"); }

}  // namespace kestrik

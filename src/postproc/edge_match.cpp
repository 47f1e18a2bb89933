/*
 * Carries out edge matching: cutting the vector to the frame with margins, pushing free line ends
 * out to a reach line, loading a second located sheet into this store, joining line ends across
 * the seam, and saving the two sheets apart. Records are handled as raw bytes. Clipping builds a
 * new record block beside the store, copies it in, then rebuilds the index. A loaded sheet's
 * records sit in one offset range of the record block, kept in SecondSheet as begin and end, and
 * both saves use that range to split the store. Coordinates pass between sheets through map
 * coordinates of each sheet's location.
 */
#include "postproc/edge_match.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "georef/store_locating.h"
#include "vector/byte_access.h"
#include "vector/line_record.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

// A half-plane n . p >= c; a convex clip area is the intersection of a few.
struct HalfPlane {
    double nx = 0, ny = 0, c = 0;
    // Positive inside, zero on the boundary line, negative outside (for a unit-length normal).
    double value(double x, double y) const { return nx * x + ny * y - c; }
};
using ClipArea = std::vector<HalfPlane>;

// The half-plane inside edge a-b of a convex polygon whose centre is m, moved
// `inward` pixels towards the centre (negative: outwards).
HalfPlane edgePlane(VecPoint a, VecPoint b, double mx, double my, double inward) {
    // The normal is perpendicular to a-b and turned to face m, and adding inward to c moves the
    // line along that unit normal. Example: a=(0,0), b=(10,0), m=(5,5) gives n=(0,1) and, with
    // inward 3, the half-plane y >= 3.
    double nx = -(static_cast<double>(b.y) - a.y), ny = static_cast<double>(b.x) - a.x;
    const double len = std::hypot(nx, ny);
    if (len > 0) nx /= len, ny /= len;
    if (nx * (mx - a.x) + ny * (my - a.y) < 0) nx = -nx, ny = -ny;
    return {nx, ny, nx * a.x + ny * a.y + inward};
}

ClipArea rectangleArea(double x0, double y0, double x1, double y1) {
    // The four planes are x >= x0, x <= x1, y >= y0 and y <= y1.
    return {{1, 0, x0}, {-1, 0, -x1}, {0, 1, y0}, {0, -1, -y1}};
}

// One piece of a clipped line.
struct Piece {
    std::vector<VecPoint> pts;
    // True when the piece begins at vertex 0 of the line, unclipped; that end keeps the original's
    // node.
    bool startsAtFirst = false;
    // True when the piece ends at the line's last vertex, unclipped.
    bool endsAtLast = false;
};

// Cuts a polyline to the area segment by segment. A segment that runs out of the
// area and back in leaves two pieces; a segment with both ends outside that crosses
// the area leaves its middle.
std::vector<Piece> clipPolyline(const std::vector<VecPoint>& p, const ClipArea& area) {
    std::vector<Piece> out;
    Piece cur;
    bool open = false;  // the current piece ends at the previous segment's end vertex
    auto close = [&](bool atLast) {
        // Pieces of one point, or whose points all coincide (a segment touching only a corner),
        // are dropped.
        if (cur.pts.size() >= 2) {
            cur.endsAtLast = atLast;
            const bool allSame = std::all_of(cur.pts.begin(), cur.pts.end(), [&](VecPoint q) {
                return q.x == cur.pts[0].x && q.y == cur.pts[0].y;
            });
            if (!allSame) out.push_back(std::move(cur));
        }
        cur = Piece{};
        open = false;
    };
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const double x0 = p[i].x, y0 = p[i].y, dx = p[i + 1].x - x0, dy = p[i + 1].y - y0;
        double t0 = 0, t1 = 1;
        bool in = true;
        for (const HalfPlane& h : area) {
            // Along the segment the plane value is f0 + t * fd. A segment parallel to the line is
            // out only if its start is outside. Otherwise t is where the value is zero: it raises
            // t0 on entry (fd > 0) and lowers t1 on exit. Example: from x = -5 to x = 5 against x
            // >= 0 gives f0 = -5, fd = 10, t0 = 0.5.
            const double f0 = h.value(x0, y0), fd = h.nx * dx + h.ny * dy;
            if (fd == 0) {
                if (f0 < 0) in = false;
            } else {
                const double t = -f0 / fd;
                if (fd > 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
            }
            // When t0 passes t1, the parts of the segment inside each plane do not overlap, so the
            // segment misses the area.
            if (!in || t0 > t1) {
                in = false;
                break;
            }
        }
        if (!in) {
            // An outside segment ends any open piece.
            close(false);
            continue;
        }
        // Unclipped ends reuse the vertex itself, so no float rounding separates pieces from the
        // original points.
        auto at = [&](double t, size_t vertex) {
            if (t == 0) return p[i];
            if (t == 1) return p[vertex];
            return VecPoint{static_cast<float>(x0 + t * dx), static_cast<float>(y0 + t * dy)};
        };
        // The current piece continues only when the previous segment reached its end vertex and
        // this one starts there unclipped; any other case starts a new piece.
        if (!(open && t0 == 0)) {
            close(false);
            cur.startsAtFirst = i == 0 && t0 == 0;
            cur.pts.push_back(at(t0, i));
        }
        cur.pts.push_back(at(t1, i + 1));
        open = t1 == 1;
        // A segment cut short of its end closes the piece, and the next inside part starts a new
        // one.
        if (!open) close(false);
    }
    // The last piece ends at the line's end only when the final segment reached its last vertex.
    close(open);
    return out;
}

std::vector<VecPoint> pointsOf(const ConstLineRecord& l) {
    std::vector<VecPoint> v(l.usablePointCount());
    for (size_t i = 0; i < v.size(); ++i) v[i] = l.point(i);
    return v;
}

// A line record with the original's attributes and style and the piece's points.
void appendPieceBytes(std::vector<uint8_t>& out, const uint8_t* original, const Piece& piece) {
    const ConstLineRecord orig(original);
    const size_t n = piece.pts.size();
    const size_t at = out.size();
    // The header is copied from the original, so attributes and style stay; the capacity and point
    // count are then set to the piece's size.
    out.resize(at + lineRecordSize(n));
    uint8_t* rec = out.data() + at;
    std::memcpy(rec, original, kLineRecordHeaderSize);
    const LineRecord l(rec);
    storeLE(rec + line_field::kCapacity, static_cast<uint16_t>(n));
    l.setPointCount(static_cast<uint16_t>(n));
    // A cut end gets no node (0), while an end that is the original's own end keeps its node.
    l.setStartNode(piece.startsAtFirst ? orig.startNode() : 0);
    l.setEndNode(piece.endsAtLast ? orig.endNode() : 0);
    for (size_t i = 0; i < n; ++i) l.setPoint(i, piece.pts[i]);
}

// Applies fn to every coordinate pair of a record (line points and label, point
// position, text reference points, circle and arc centres and extra points).
template <typename Fn>
void convertRecord(uint8_t* rec, Fn&& fn) {
    // Kinds not listed here keep their bytes unchanged.
    switch (static_cast<RecordKind>(rec[0])) {
        case RecordKind::Line: {
            const LineRecord l(rec);
            for (size_t i = 0; i < l.usablePointCount(); ++i) l.setPoint(i, fn(l.point(i)));
            // The label point is converted only for closed lines.
            if (l.closedFlag() != 0) {
                const VecPoint q = fn(VecPoint{l.labelX(), l.labelY()});
                l.setLabel(q.x, q.y);
            }
            break;
        }
        case RecordKind::Point: {
            const PointRecord pr(rec);
            const VecPoint q = fn(VecPoint{pr.x(), pr.y()});
            pr.setPosition(q.x, q.y);
            break;
        }
        case RecordKind::Text:
        case RecordKind::Circle:
        case RecordKind::Arc: {
            const ObjectRecord o(rec);
            const RecordKind kind = o.kind();
            const VecPoint c = fn(VecPoint{o.x1(), o.y1()});
            if (kind == RecordKind::Text) {
                const VecPoint c2 = fn(VecPoint{o.x2(), o.y2()});
                o.setGeometry(c.x, c.y, c2.x, c2.y);
            } else {
                o.setGeometry(c.x, c.y, o.x2(), o.y2());
            }
            // Extra values come in x,y pairs: two pairs for an arc, one for a circle, none for
            // text.
            const size_t extras = kind == RecordKind::Arc ? 4 : kind == RecordKind::Circle ? 2 : 0;
            for (size_t i = 0; i + 1 < extras; i += 2) {
                const VecPoint e = fn(VecPoint{o.extra(i), o.extra(i + 1)});
                o.setExtra(i, e.x);
                o.setExtra(i + 1, e.y);
            }
            break;
        }
    }
}

// Appends raw record bytes at the end of the store's block; false when it cannot
// make room (nothing written).
bool appendRaw(VectorStore& store, const uint8_t* bytes, size_t size) {
    RecordBlock& b = store.recordBlock();
    // Only the bytes and the used size change; the caller rebuilds the index once all records are
    // in.
    if (!b.makeRoom(size, false)) return false;
    std::memcpy(b.at(static_cast<RecordOffset>(b.used())), bytes, size);
    b.setUsed(b.used() + size);
    return true;
}

// Copies one record (by its bytes) into the output, cutting lines to the area.
// Returns the pieces a line became (1 for any other record).
size_t copyClipped(std::vector<uint8_t>& out, const uint8_t* rec, size_t size, const ClipArea& area,
                   ClipCounts* counts) {
    // Non-line records and lines with fewer than two points are copied byte for byte.
    if (static_cast<RecordKind>(rec[0]) != RecordKind::Line) {
        out.insert(out.end(), rec, rec + size);
        return 1;
    }
    const ConstLineRecord l(rec);
    if (l.usablePointCount() < 2) {
        out.insert(out.end(), rec, rec + size);
        return 1;
    }
    const std::vector<VecPoint> pts = pointsOf(l);
    const std::vector<Piece> pieces = clipPolyline(pts, area);
    // A line wholly inside keeps its original bytes rather than being rebuilt from its points.
    const bool whole = pieces.size() == 1 && pieces[0].startsAtFirst && pieces[0].endsAtLast &&
                       pieces[0].pts.size() == pts.size();
    if (whole) {
        out.insert(out.end(), rec, rec + size);
        return 1;
    }
    if (counts) {
        // Example: a line cut into three pieces adds 1 to linesCut and 2 to piecesAdded, while a
        // line left with no piece adds 1 to linesDropped and the function returns 0.
        if (pieces.empty())
            ++counts->linesDropped;
        else
            ++counts->linesCut;
        if (pieces.size() > 1) counts->piecesAdded += static_cast<int>(pieces.size()) - 1;
    }
    for (const Piece& piece : pieces) appendPieceBytes(out, rec, piece);
    return pieces.size();
}

// Reads the first bytes of a file; false when it cannot be read in full.
bool readPrefix(const std::string& path, uint8_t* dst, size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t got = 0;
    // read may return fewer bytes than asked, so it loops; a result of zero or less (end of file
    // or error) stops it.
    while (got < size) {
        const ssize_t r = ::read(fd, dst + got, size - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    return got == size;
}

// A store of its own holding a header, locating blocks and records, for a save.
VecErrorCode saveRecords(const VectorFileHeader& header, const GeorefBlocks& georef, const std::vector<uint8_t>& block,
                         const std::string& path) {
    VectorStore out;
    if (out.error() != VecErrorCode::NoError) return out.error();
    // The grid is taken from the header before the index is rebuilt over the copied records.
    out.header() = header;
    out.georefBlocks() = georef;
    out.setDocumentLocateCount(header.documentLocateCount());
    out.updateGridFromHeader();
    RecordBlock& b = out.recordBlock();
    if (!b.commit(block.size() + kCommitSlack)) return VecErrorCode::MemAlloc;
    if (!block.empty()) std::memcpy(b.base(), block.data(), block.size());
    b.setUsed(block.size());
    if (!out.RebuildIndex()) return VecErrorCode::MemAlloc;
    return SaveVectorAndIndex(out, path);
}

}  // namespace

std::array<VecPoint, 4> FrameCorners(const VectorStore& store) {
    const SheetLocation loc = sheetLocationOf(store);
    // A located sheet uses the frame corners in pixels from its location. Otherwise the sheet
    // rectangle is used, in the order the callers treat as top-left, top-right, bottom-right,
    // bottom-left: e.g. (0,0), (999,0), (999,799), (0,799) for 1000 by 800.
    if (loc.located()) {
        std::array<VecPoint, 4> c{};
        for (int i = 0; i < 4; ++i) c[i] = {loc.frameCornerPixel[i][0], loc.frameCornerPixel[i][1]};
        return c;
    }
    const float w = static_cast<float>(store.sheetWidth()) - 1, h = static_cast<float>(store.sheetHeight()) - 1;
    return {VecPoint{0, 0}, VecPoint{w, 0}, VecPoint{w, h}, VecPoint{0, h}};
}

bool MarginsUsable(const VectorStore& store, double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy) || dx < 0 || dy < 0) return false;
    const auto c = FrameCorners(store);
    // Width is the shorter of the top and bottom edges, and height the shorter of the side edges;
    // the two margins together must leave some of each. Example: a width of 1000 allows dx only
    // below 500.
    const double width = std::min(std::hypot(c[1].x - c[0].x, c[1].y - c[0].y), std::hypot(c[2].x - c[3].x, c[2].y - c[3].y));
    const double height = std::min(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), std::hypot(c[2].x - c[1].x, c[2].y - c[1].y));
    return 2 * dx < width && 2 * dy < height;
}

std::optional<ClipCounts> ClipVector(VectorStore& store, unsigned mask, const ClipMargins& margins) {
    if (mask == 0 || !MarginsUsable(store, margins.dx, margins.dy)) return std::nullopt;
    const auto c = FrameCorners(store);
    // The mean of the corners is a point inside the convex frame, used to turn each edge's normal
    // inwards.
    const double mx = (c[0].x + c[1].x + c[2].x + c[3].x) / 4.0, my = (c[0].y + c[1].y + c[2].y + c[3].y) / 4.0;
    auto inward = [&](unsigned side, float margin) -> double {
        // A side not selected gets its plane 5 px outside the frame, so lines lying on that frame
        // edge are not cut. A selected side lies margin - 1 inside, or on the frame for a margin
        // of 0; a margin of 10 gives a plane 9 px in.
        if (!(mask & side)) return -5.0;
        return margin == 0 ? 0.0 : margin - 1.0;
    };
    const ClipArea area = {edgePlane(c[0], c[1], mx, my, inward(kSideTop, margins.dy)),
                           edgePlane(c[1], c[2], mx, my, inward(kSideRight, margins.dx)),
                           edgePlane(c[2], c[3], mx, my, inward(kSideBottom, margins.dy)),
                           edgePlane(c[3], c[0], mx, my, inward(kSideLeft, margins.dx))};

    // The clipped block is built beside the store and swapped in only when the store
    // can hold it: unsaved edits survive a failure.
    ClipCounts counts;
    std::vector<uint8_t> block;
    block.reserve(store.usedSize());
    const RecordBlock& rb = store.recordBlock();
    // Record offsets change as the block is rebuilt, so the frame lines' new offsets are found
    // while copying; at is where the first piece of a record lands.
    const int32_t frame1 = store.header().firstFrameLine(), frame2 = store.header().secondFrameLine();
    int32_t newFrame1 = -1, newFrame2 = -1;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        const size_t size = *rb.sizeAt(*off);
        const uint8_t* rec = rb.at(*off);
        const size_t at = block.size();
        // Deleted records are kept as they are (a restore brings them back).
        const bool deleted = store.deletedOf(*off) != 0;
        const size_t pieces = deleted ? (block.insert(block.end(), rec, rec + size), 1)
                                      : copyClipped(block, rec, size, area, &counts);
        if (pieces > 0 && *off == frame1) newFrame1 = static_cast<int32_t>(at);
        if (pieces > 0 && *off == frame2) newFrame2 = static_cast<int32_t>(at);
    }
    RecordBlock& wb = store.recordBlock();
    // The size limit and the commit are checked before any byte of the store's block is
    // overwritten.
    if (block.size() + kCommitSlack > kRegionLimit || !wb.commit(block.size() + kCommitSlack)) return std::nullopt;
    if (!block.empty()) std::memcpy(wb.base(), block.data(), block.size());
    wb.setUsed(block.size());
    // A frame-line field that was set but whose line was clipped away becomes 0, and one that was
    // 0 and gains no line stays untouched.
    if (frame1 != 0 || newFrame1 >= 0) store.header().setFirstFrameLine(newFrame1 >= 0 ? newFrame1 : 0);
    if (frame2 != 0 || newFrame2 >= 0) store.header().setSecondFrameLine(newFrame2 >= 0 ? newFrame2 : 0);
    // Every offset may have moved, so the index is rebuilt from the new block.
    store.RebuildIndex();
    store.setModified(true);
    return counts;
}

int ExtendLines(VectorStore& store, unsigned mask, float dist) {
    if (!(dist > 0) || !std::isfinite(dist)) return 0;
    const auto c = FrameCorners(store);
    struct Edge {
        unsigned side;
        VecPoint a, b;
        // The reach line is the frame edge shifted by dist along x only (left, right) or along y
        // only (top, bottom), even for a tilted frame.
        float ox, oy;  // the outward move
    };
    const Edge edges[4] = {{kSideLeft, c[0], c[3], -dist, 0},
                           {kSideRight, c[1], c[2], dist, 0},
                           {kSideTop, c[0], c[1], 0, -dist},
                           {kSideBottom, c[3], c[2], 0, dist}};
    const double w = static_cast<double>(store.sheetWidth()) - 1, h = static_cast<double>(store.sheetHeight()) - 1;
    int moved = 0;
    for (const Edge& e : edges) {
        if (!(mask & e.side)) continue;
        const double ax = e.a.x + e.ox, ay = e.a.y + e.oy, bx = e.b.x + e.ox, by = e.b.y + e.oy;
        // Only ends inside the edge's bounding box, grown by dist on each side, are considered.
        const double wx0 = std::min(e.a.x, e.b.x) - dist, wx1 = std::max(e.a.x, e.b.x) + dist;
        const double wy0 = std::min(e.a.y, e.b.y) - dist, wy1 = std::max(e.a.y, e.b.y) + dist;
        // Where segment n-t crosses the reach line, as a parameter along n-t.
        auto crossing = [&](double nx, double ny, double tx, double ty) -> std::optional<double> {
            // u is the parameter along n-t and v the parameter along the reach line a-b; a
            // crossing counts only within both segments.
            const double rx = tx - nx, ry = ty - ny, sx = bx - ax, sy = by - ay;
            const double den = rx * sy - ry * sx;
            if (den == 0) return std::nullopt;
            const double u = ((ax - nx) * sy - (ay - ny) * sx) / den;
            const double v = ((ax - nx) * ry - (ay - ny) * rx) / den;
            if (u < 0 || u > 1 || v < 0 || v > 1) return std::nullopt;
            return u;
        };
        for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
            auto line = store.lineAt(*off);
            if (!line || line->deleted() != 0) continue;
            const size_t n = line->usablePointCount();
            // Lines with both ends on nodes, hidden lines, and closed lines (first point equal to
            // last) have no end to extend.
            if (n < 2 || (line->startNode() != 0 && line->endNode() != 0) || store.IsHidden(line->attributes()))
                continue;
            if (line->first().x == line->last().x && line->first().y == line->last().y) continue;
            bool reindexed = false;
            auto tryEnd = [&](size_t ei, size_t ni) {
                const VecPoint E = line->point(ei), N = line->point(ni);
                if (E.x < wx0 || E.x > wx1 || E.y < wy0 || E.y > wy1) return;
                const double d = std::hypot(static_cast<double>(E.x) - N.x, static_cast<double>(E.y) - N.y);
                if (!(d > 0)) return;
                // The probe runs from the neighbour point N through the end E to 2 * dist past E.
                // The end moves to where N-T crosses the reach line, which also pulls back an end
                // already beyond it. Example: dist 10, left edge x = 0, E = (5,100), N = (20,100)
                // give T = (-15,100) and the crossing (-10,100).
                const double tx = E.x + (static_cast<double>(E.x) - N.x) * 2 * dist / d;
                const double ty = E.y + (static_cast<double>(E.y) - N.y) * 2 * dist / d;
                auto u = crossing(N.x, N.y, tx, ty);
                if (!u) return;
                // The moved end stays on the sheet: past its border it stops there.
                double ux = N.x + *u * (tx - N.x), uy = N.y + *u * (ty - N.y);
                // s scales the move from N so that the end stays inside 0..w and 0..h. Continuing
                // the example, x = -10 gives s = (0 - 20) / (-10 - 20) = 2/3, so the end stops at
                // x = 0.
                double s = 1;
                auto limit = [&](double p0, double p1, double lo, double hi) {
                    if (p1 < lo && p1 != p0) s = std::min(s, (lo - p0) / (p1 - p0));
                    if (p1 > hi && p1 != p0) s = std::min(s, (hi - p0) / (p1 - p0));
                };
                limit(N.x, ux, 0, w);
                limit(N.y, uy, 0, h);
                s = std::max(0.0, s);
                ux = N.x + s * (ux - N.x);
                uy = N.y + s * (uy - N.y);
                if (!reindexed) {
                    // The line is registered with false before its first point moves and with true
                    // after both ends are done, once per line however many ends move.
                    store.RegisterLine(*off, 0, false, static_cast<int>(n));
                    reindexed = true;
                }
                line->setPoint(ei, {static_cast<float>(ux), static_cast<float>(uy)});
                ++moved;
            };
            if (line->startNode() == 0) tryEnd(0, 1);
            if (line->endNode() == 0) tryEnd(n - 1, n - 2);
            if (reindexed) store.RegisterLine(*off, 0, true, static_cast<int>(n));
        }
    }
    if (moved > 0) store.setModified(true);
    return moved;
}

bool SecondSheetFits(const SheetLocation& main, const SheetLocation& second, bool down) {
    auto same = [](const GeoPoint& a, const GeoPoint& b) {
        return std::fabs(a.x - b.x) <= 1e-5 && std::fabs(a.y - b.y) <= 1e-5;
    };
    const auto& m = main.frameCornerMap;
    const auto& s = second.frameCornerMap;
    // Corners are compared in map coordinates within 1e-5. Below: the second sheet's corners 0 and
    // 1 must equal the main's corners 3 and 2. Beside: its corners 0 and 3 must equal the main's
    // corners 1 and 2.
    if (down) return same(s[0], m[3]) && same(s[1], m[2]);
    return same(s[0], m[1]) && same(s[3], m[2]);
}

VecPoint SecondToMain(const SecondSheet& s, VecPoint p) {
    double x = p.x, y = p.y;
    // Second-sheet pixels go to map coordinates through the second sheet's location, then to
    // main-sheet pixels through the main location.
    pixelToMap(s.location, nullptr, x, y);
    mapToPixel(s.mainLocation, x, y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

VecPoint MainToSecond(const SecondSheet& s, VecPoint p) {
    // The coefficient sets of a sheet are separate fits, not exact inverses of each
    // other; the way back solves the way in (Newton steps) so that a point loaded and
    // saved again returns to where it was.
    auto forward = [&](double x, double y, double& ox, double& oy) {
        pixelToMap(s.location, nullptr, x, y);
        mapToPixel(s.mainLocation, x, y);
        ox = x, oy = y;
    };
    double x = p.x, y = p.y;
    pixelToMap(s.mainLocation, nullptr, x, y);
    mapToPixel(s.location, x, y);
    // Newton's method on the forward map, starting from the direct way back, with the Jacobian
    // estimated from one-pixel differences. It stops after 8 steps, when both errors fall below
    // 1e-7, or when the Jacobian is nearly singular.
    for (int it = 0; it < 8; ++it) {
        double fx, fy, ax, ay, bx, by;
        forward(x, y, fx, fy);
        const double ex = fx - p.x, ey = fy - p.y;
        if (std::fabs(ex) < 1e-7 && std::fabs(ey) < 1e-7) break;
        forward(x + 1, y, ax, ay);
        forward(x, y + 1, bx, by);
        const double j11 = ax - fx, j21 = ay - fy, j12 = bx - fx, j22 = by - fy;
        const double det = j11 * j22 - j12 * j21;
        if (!(std::fabs(det) > 1e-12)) break;
        // The 2x2 system J * step = error is solved with the explicit inverse.
        x -= (j22 * ex - j12 * ey) / det;
        y -= (-j21 * ex + j11 * ey) / det;
    }
    return {static_cast<float>(x), static_cast<float>(y)};
}

LoadSecondResult LoadSecondSheet(VectorStore& store, const std::string& path, bool down, bool force) {
    LoadSecondResult result;
    const SheetLocation mainLoc = sheetLocationOf(store);
    if (!mainLoc.located()) {
        result.status = LoadSecondStatus::MainNotLocated;
        return result;
    }
    uint8_t headerBytes[kVectorHeaderSize];
    // Only the header is read first, so an unlocated or misfitting file is refused before it is
    // opened in full.
    if (!readPrefix(path, headerBytes, kVectorHeaderSize)) return result;  // OpenError
    const SheetLocation secondLoc = readSheetLocation(headerBytes);
    if (!secondLoc.located()) {
        result.status = LoadSecondStatus::NotLocated;
        return result;
    }
    if (!force && !SecondSheetFits(mainLoc, secondLoc, down)) {
        result.status = LoadSecondStatus::DoesNotFit;
        return result;
    }
    VectorStore file;
    // A file that opens only read-only is refused like one that does not open.
    if (OpenVector(file, path, nullptr) != VecErrorCode::NoError || file.openedReadOnly()) return result;

    SecondSheet s;
    s.down = down;
    s.path = path;
    s.mainHeader = store.header();
    s.header = file.header();
    s.georef = file.georefBlocks();
    s.mainLocation = mainLoc;
    s.location = sheetLocationOf(file);

    // The combined extent covers both sheets in the main sheet's pixels.
    const double W = store.sheetWidth(), H = store.sheetHeight();
    // Both sizes start from the sum of the two sheets' sizes, whatever the direction, then grow to
    // cover the second sheet's far corners once converted.
    const double w2 = file.sheetWidth(), h2 = file.sheetHeight();
    const VecPoint far = SecondToMain(s, {static_cast<float>(w2), static_cast<float>(h2)});
    double newW = std::max(W + w2, static_cast<double>(far.x)), newH = std::max(H + h2, static_cast<double>(far.y));
    if (down)
        newH = std::max(newH, static_cast<double>(SecondToMain(s, {0, static_cast<float>(h2)}).y));
    else
        newW = std::max(newW, static_cast<double>(SecondToMain(s, {static_cast<float>(w2), 0}).x));
    // Sizes beyond 1e6 pixels, or a grid the tile index cannot hold, are refused before the header
    // changes.
    if (!std::isfinite(newW) || !std::isfinite(newH) || newW > 1e6 || newH > 1e6 ||
        !TileIndex::freshSizeFor(TileIndex::columnsFor(static_cast<uint32_t>(std::ceil(newW))),
                                 TileIndex::rowsFor(static_cast<uint32_t>(std::ceil(newH))))) {
        result.status = LoadSecondStatus::StoreError;
        result.error = VecErrorCode::FileSize;
        return result;
    }

    const VectorFileHeader oldHeader = store.header();
    const size_t oldUsed = store.usedSize();
    // Undoes a partial load: records appended so far are cut off by the old used size, and the
    // header, grid and index return to their earlier state.
    auto rollBack = [&](VecErrorCode e) {
        store.recordBlock().setUsed(oldUsed);
        store.header() = oldHeader;
        store.updateGridFromHeader();
        store.RebuildIndex();
        result.status = LoadSecondStatus::StoreError;
        result.error = e;
        return result;
    };
    store.header().setWidth(static_cast<uint32_t>(std::ceil(newW)));
    store.header().setHeight(static_cast<uint32_t>(std::ceil(newH)));
    // Both flag values pass SecondSheetJoined (1.0e-6 or less), so later digitized lines use the
    // checked join.
    store.header().setSheetFlag(down ? -1.0f : 0.0f);
    store.updateGridFromHeader();

    // Lines are cut to the combined image (1 .. size - 2); other records keep all
    // their bytes (symbols, text styles, label points) with converted coordinates.
    const ClipArea image = rectangleArea(1, 1, static_cast<double>(store.sheetWidth()) - 2,
                                         static_cast<double>(store.sheetHeight()) - 2);
    // From here to s.end every appended byte belongs to the second sheet, and the saves split the
    // store by this range.
    s.begin = store.usedSize();
    std::vector<uint8_t> rec, out;
    const RecordBlock& fb = file.recordBlock();
    for (auto off = file.firstRecord(); off; off = file.nextRecord(*off)) {
        const size_t size = *fb.sizeAt(*off);
        rec.assign(fb.at(*off), fb.at(*off) + size);
        // Coordinates are converted before clipping, so the clip area is in main-sheet pixels.
        convertRecord(rec.data(), [&](VecPoint p) { return SecondToMain(s, p); });
        out.clear();
        if (file.deletedOf(*off) != 0)
            out = rec;
        else
            copyClipped(out, rec.data(), size, image, nullptr);
        // out holds whole records one after another; each goes in on its own.
        size_t at = 0;
        while (at < out.size()) {
            // A size of 0 means the bytes cannot be read as a record, and the load is rolled back.
            const size_t rs = recordSizeAt(out.data() + at, out.size() - at);
            if (rs == 0 || !appendRaw(store, out.data() + at, rs)) return rollBack(VecErrorCode::MemAlloc);
            at += rs;
        }
    }
    s.end = store.usedSize();
    if (!store.RebuildIndex()) return rollBack(VecErrorCode::MemAlloc);
    store.setModified(true);
    // The second sheet's records are a range of the record block that the saves leave
    // out or write alone: an undo across the load would hand that range to new records
    // of the main sheet, which Save Main would then drop. The load cannot be undone.
    store.history().reset(store);
    result.status = LoadSecondStatus::Loaded;
    result.sheet = std::move(s);
    return result;
}

SeamJoinCounts SeamJoin(VectorStore& store, const SecondSheet& second, const JoinChecks& checks, double maxOffset,
                        const ClipMargins& margins) {
    SeamJoinCounts counts;
    if (!(maxOffset > 0)) return counts;
    const auto& fc = second.mainLocation.frameCornerPixel;
    // The seam is the main frame's bottom edge (corners 3 to 2) when the second sheet lies below,
    // and its right edge (corners 1 to 2) otherwise.
    const VecPoint a = second.down ? VecPoint{fc[3][0], fc[3][1]} : VecPoint{fc[1][0], fc[1][1]};
    const VecPoint b = {fc[2][0], fc[2][1]};
    double tx = static_cast<double>(b.x) - a.x, ty = static_cast<double>(b.y) - a.y;
    const double len = std::hypot(tx, ty);
    if (!(len > 0)) return counts;
    tx /= len, ty /= len;
    // The normal points away from the main sheet (its centre lies behind the seam).
    double nx = -ty, ny = tx;
    double cx = 0, cy = 0;
    for (const auto& p : fc) cx += p[0] / 4.0, cy += p[1] / 4.0;
    // Turns the normal away from the main frame's centre, so negative distances lie on the main
    // side.
    if (nx * (cx - a.x) + ny * (cy - a.y) > 0) nx = -nx, ny = -ny;
    // Ends count when they lie on either side of the seam within that side's margin plus 10 px;
    // e.g. dx = 15 gives a band of 25 px.
    const double band = (second.down ? margins.dy : margins.dx) + 10.0;

    struct End {
        RecordOffset line;
        bool atLast;
        VecPoint p;
        VecPoint inner;  // the neighbouring point of the line: the end's direction
        double along;
    };
    std::vector<End> mainEnds, secondEnds;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line || line->deleted() != 0 || line->usablePointCount() < 2) continue;
        if ((line->startNode() != 0 && line->endNode() != 0) || store.IsHidden(line->attributes())) continue;
        auto consider = [&](VecPoint p, VecPoint inner, bool atLast) {
            const double d = nx * (p.x - a.x) + ny * (p.y - a.y);
            const double along = tx * (p.x - a.x) + ty * (p.y - a.y);
            // Ends are sorted to a side by position alone, not by which sheet's records they came
            // from; an end on the seam (d = 0) counts as second side.
            if (d < 0 && -d <= band) mainEnds.push_back({*off, atLast, p, inner, along});
            if (d >= 0 && d <= band) secondEnds.push_back({*off, atLast, p, inner, along});
        };
        const size_t n = line->usablePointCount();
        if (line->startNode() == 0) consider(line->first(), line->point(1), false);
        if (line->endNode() == 0) consider(line->last(), line->point(n - 2), true);
    }
    // Sorted along the seam, so lower_bound finds the ends within maxOffset of each main end.
    std::sort(secondEnds.begin(), secondEnds.end(), [](const End& x, const End& y) { return x.along < y.along; });

    // How far each end lies beside the other line's continuation; for lines that
    // cross the seam at right angles this is the offset along the seam, for oblique
    // lines it follows their direction. An end without a direction counts the offset.
    auto lateral = [](const End& a, const End& b, double offset) {
        auto beside = [](const End& from, VecPoint to) -> std::optional<double> {
            const double dx = static_cast<double>(from.p.x) - from.inner.x, dy = static_cast<double>(from.p.y) - from.inner.y;
            const double len = std::hypot(dx, dy);
            if (!(len > 0)) return std::nullopt;
            // The distance of `to` from the line through from.inner and from.p. Example: from.p =
            // (0,0), inner = (-10,0), to = (5,3) gives 3.
            return std::fabs(dx * (to.y - from.p.y) - dy * (to.x - from.p.x)) / len;
        };
        const auto ab = beside(a, b.p), ba = beside(b, a.p);
        if (ab && ba) return (*ab + *ba) / 2;
        return ab ? *ab : ba ? *ba : offset;
    };
    struct Pair {
        size_t m, s;
        double offset, dist;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < mainEnds.size(); ++i) {
        const End& A = mainEnds[i];
        const auto la = store.lineAt(A.line);
        const AttributeBlock aa = la->attributes();
        auto it = std::lower_bound(secondEnds.begin(), secondEnds.end(), A.along - maxOffset,
                                   [](const End& e, double v) { return e.along < v; });
        for (; it != secondEnds.end() && it->along <= A.along + maxOffset; ++it) {
            const double offset = std::fabs(it->along - A.along);
            // The offset along the seam must be strictly below maxOffset, and an end is never
            // paired with the other end of its own line.
            if (!(offset < maxOffset) || it->line == A.line) continue;
            const AttributeBlock ba = store.lineAt(it->line)->attributes();
            // Pairs that fail a selected check are not formed at all.
            if (checks.sameLayer && aa.layer != ba.layer) continue;
            if (checks.sameDescriptor && aa.descriptor != ba.descriptor) continue;
            if (checks.sameElevation && aa.elevation != ba.elevation) continue;
            const double dist = std::hypot(static_cast<double>(A.p.x) - it->p.x, static_cast<double>(A.p.y) - it->p.y);
            pairs.push_back({i, static_cast<size_t>(it - secondEnds.begin()), lateral(A, *it, offset), dist});
        }
    }
    // Nearest first (beside each other's continuation); each end is joined once.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
        // Ties in lateral offset go to the closer pair.
        return x.offset != y.offset ? x.offset < y.offset : x.dist < y.dist;
    });
    std::vector<bool> usedMain(mainEnds.size()), usedSecond(secondEnds.size());
    for (const Pair& pr : pairs) {
        // Greedy matching: a pair is skipped once either of its ends has been joined.
        if (usedMain[pr.m] || usedSecond[pr.s]) continue;
        const End& A = mainEnds[pr.m];
        const End& B = secondEnds[pr.s];
        PointBuffer& buf = store.pointBuffer();
        buf.clear();
        // The new line is two points, from A's end to B's end, joined to A at its start and to B
        // at its end. A's attributes are passed, and the null operator means refusals are only
        // counted.
        buf.push(A.p);
        buf.push(B.p);
        JoinContext& j = store.joinContext();
        j.clear();
        j.startRecord = A.line;
        j.startMeetsEnd = A.atLast;
        j.endRecord = B.line;
        j.endMeetsEnd = B.atLast;
        const AttributeBlock attrs = store.lineAt(A.line)->attributes();
        const CheckedJoinResult r = AddCheckedDigitizedLine(store, checks, attrs, nullptr);
        if (r == CheckedJoinResult::Added) {
            usedMain[pr.m] = usedSecond[pr.s] = true;
            ++counts.joined;
        } else if (IsRefusal(r)) {
            ++counts.refused;
        } else if (r == CheckedJoinResult::StoreError) {
            // A store error ends the joining, while a NothingAdded result leaves both ends free
            // for other pairs.
            break;
        }
    }
    // Cleared even after a break, so no seam join state is left for the next digitized line.
    store.pointBuffer().clear();
    store.joinContext().clear();
    return counts;
}

VecErrorCode SaveMainSheet(const VectorStore& store, const SecondSheet* second, const std::string& path) {
    // Without a second sheet, the store is saved as it is.
    if (!second) return SaveVectorAndIndex(store, path);
    // The main file gets its own records only, under its own header: the grown size
    // and the join direction belong to the merged store, not to the sheet.
    // A store emptied since the load (Delete Current Vector) no longer holds the
    // second sheet: everything in it now is the main sheet's.
    const bool secondGone = second->end > store.usedSize();
    std::vector<uint8_t> block;
    block.reserve(store.usedSize());
    const RecordBlock& rb = store.recordBlock();
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        const size_t o = static_cast<size_t>(*off);
        // The second sheet's range is left out; records are written under the main header kept at
        // load time, with the store's current locating blocks.
        if (!secondGone && o >= second->begin && o < second->end) continue;
        const size_t size = *rb.sizeAt(*off);
        block.insert(block.end(), rb.at(*off), rb.at(*off) + size);
    }
    return saveRecords(second->mainHeader, store.georefBlocks(), block, path);
}

SaveSecondStatus SaveSecondSheet(const VectorStore& store, const SecondSheet& second, const std::string& path,
                                 const std::string& mainPath, VecErrorCode* error) {
    // Writing the second sheet over the main file is refused.
    if (SameFile(path, mainPath)) return SaveSecondStatus::SameAsMain;
    // Its records are gone from the store (emptied since the load): writing now would
    // leave the file without them.
    if (second.end > store.usedSize()) return SaveSecondStatus::WriteError;
    std::error_code ec;
    // The file must still exist, because its header on disk is the one written back, not the
    // store's.
    if (!std::filesystem::is_regular_file(path, ec)) return SaveSecondStatus::Missing;
    uint8_t headerBytes[kVectorHeaderSize];
    if (!readPrefix(path, headerBytes, kVectorHeaderSize)) return SaveSecondStatus::BadHeader;
    const VectorFileHeader header = VectorFileHeader::fromBytes(headerBytes);
    GeorefBlocks georef = second.georef;
    // Locating blocks are read from the file when its header says it has them; otherwise those
    // kept at load time are used.
    if (header.hasLocatingBlocks()) {
        std::vector<uint8_t> prefix(kVectorHeaderSize + 2 * kGeorefBlockSize);
        if (!readPrefix(path, prefix.data(), prefix.size())) return SaveSecondStatus::BadHeader;
        std::memcpy(georef.pixelPoints.data(), prefix.data() + kVectorHeaderSize, kGeorefBlockSize);
        std::memcpy(georef.mapPoints.data(), prefix.data() + kVectorHeaderSize + kGeorefBlockSize, kGeorefBlockSize);
    }
    std::vector<uint8_t> block;
    const RecordBlock& rb = store.recordBlock();
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        const size_t o = static_cast<size_t>(*off);
        if (o < second.begin || o >= second.end) continue;
        const size_t size = *rb.sizeAt(*off);
        const size_t at = block.size();
        block.insert(block.end(), rb.at(*off), rb.at(*off) + size);
        // Each copied record is converted back into second-sheet pixels in the output bytes, while
        // the store keeps main-sheet coordinates.
        convertRecord(block.data() + at, [&](VecPoint p) { return MainToSecond(second, p); });
    }
    const VecErrorCode e = saveRecords(header, georef, block, path);
    // error receives the save's code only when the save was attempted.
    if (error) *error = e;
    return e == VecErrorCode::NoError ? SaveSecondStatus::Saved : SaveSecondStatus::WriteError;
}

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // When both paths exist, the file system decides; otherwise the absolute, weakly canonical
    // paths are compared as text.
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return pa == pb;
}

}  // namespace kestrik

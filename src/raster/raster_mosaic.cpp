#include "raster/raster_mosaic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "raster/large_block.h"

namespace kestrik {

namespace {

// Largest combined raster side; a fit that asks for more is a bad fit, not a sheet.
constexpr int64_t kMaxSide = 200000;

bool isGrayRamp(const RasterImage& img) {
    if (img.colourCount() != 256) return false;
    for (uint32_t i = 0; i < 256; ++i) {
        const Rgb c = img.colour(i);
        if (c.r != i || c.g != i || c.b != i) return false;
    }
    return true;
}

// For every colour of `from`'s table, the index of the nearest colour of `to`'s.
std::vector<uint8_t> nearestColourMap(const RasterImage& from, const RasterImage& to) {
    const std::vector<Rgb> src = from.palette(), dst = to.palette();
    std::vector<uint8_t> map(256, 0);
    for (size_t i = 0; i < src.size() && i < 256; ++i) {
        int best = std::numeric_limits<int>::max();
        for (size_t j = 0; j < dst.size() && j < 256; ++j) {
            const int dr = src[i].r - dst[j].r, dg = src[i].g - dst[j].g, db = src[i].b - dst[j].b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                map[i] = static_cast<uint8_t>(j);
            }
        }
    }
    return map;
}

// Copies the current raster's rows into the combined raster at (ox, oy). Binary rows
// are shifted bit by bit, so any offset works; only ink bits are written (the combined
// raster starts as background everywhere).
void placeCurrent(const RasterImage& current, RasterImage& combined, int32_t ox, int32_t oy) {
    const int32_t w = current.width(), h = current.height();
    const uint32_t bpp = current.bitsPerPixel();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = current.imageRow(y);
        uint8_t* dst = combined.imageRow(y + oy);
        if (bpp == 1) {
            const int32_t sh = ox & 7;
            uint8_t* d = dst + (ox >> 3);
            const int32_t full = w >> 3;
            const int32_t bytes = (w + 7) >> 3;
            for (int32_t i = 0; i < bytes; ++i) {
                uint8_t valid = 0xFF;
                if (i == full) valid = static_cast<uint8_t>(0xFF00u >> (w & 7));
                const uint8_t ink = static_cast<uint8_t>(~src[i] & valid);
                if (!ink) continue;
                d[i] &= static_cast<uint8_t>(~(ink >> sh));
                if (sh) d[i + 1] &= static_cast<uint8_t>(~(ink << (8 - sh)));
            }
        } else {
            const size_t bytesPerPixel = bpp / 8;
            std::memcpy(dst + bytesPerPixel * static_cast<size_t>(ox), src, bytesPerPixel * static_cast<size_t>(w));
        }
    }
}

}  // namespace

MosaicFrame MosaicFrame::wholeRaster(int32_t width, int32_t height) {
    // The merge leaves out X <= left, X >= right, Y <= top + 1 and Y >= bottom - 1.
    MosaicFrame f;
    f.left = -1;
    f.top = -2;
    f.right = width;
    f.bottom = height + 1;
    return f;
}

MosaicResult buildMosaic(const RasterImage& current, const RasterImage& second, const AffineMap& forward,
                         const AffineMap& inverse, const MosaicFrame& frame, int joinType, RasterImage& combined) {
    MosaicResult result;
    if (current.empty() || second.empty()) return {MosaicStatus::Unsupported, 0, 0};
    const uint32_t bpp = current.bitsPerPixel();
    if (bpp == 4) return {MosaicStatus::Colour16, 0, 0};
    if (second.bitsPerPixel() != bpp) return {MosaicStatus::NotSameType, 0, 0};
    if (bpp != 1 && bpp != 8 && bpp != 24) return {MosaicStatus::Unsupported, 0, 0};

    const int32_t w1 = current.width(), h1 = current.height();
    const int32_t w2 = second.width(), h2 = second.height();

    // The second raster's footprint in current pixels, from all four corners.
    double fx0 = std::numeric_limits<double>::max(), fy0 = fx0, fx1 = -fx0, fy1 = -fx0;
    for (const auto& [cx, cy] : {std::pair<double, double>{0, 0}, {w2 - 1.0, 0}, {0, h2 - 1.0}, {w2 - 1.0, h2 - 1.0}}) {
        double x, y;
        forward.apply(cx, cy, x, y);
        fx0 = std::min(fx0, x);
        fy0 = std::min(fy0, y);
        fx1 = std::max(fx1, x);
        fy1 = std::max(fy1, y);
    }
    if (!std::isfinite(fx0) || !std::isfinite(fy0) || !std::isfinite(fx1) || !std::isfinite(fy1) ||
        std::fabs(fx0) > kMaxSide || std::fabs(fy0) > kMaxSide || std::fabs(fx1) > kMaxSide ||
        std::fabs(fy1) > kMaxSide)
        return {MosaicStatus::NoMemory, 0, 0};
    // Whole pixels that hold the footprint; a fitted corner a hair off a whole
    // position (rounding in the fit) does not add a row or column.
    constexpr double kSnap = 1e-6;
    const int64_t footX0 = static_cast<int64_t>(std::floor(fx0 + kSnap));
    const int64_t footY0 = static_cast<int64_t>(std::floor(fy0 + kSnap));
    const int64_t footX1 = static_cast<int64_t>(std::ceil(fx1 - kSnap));
    const int64_t footY1 = static_cast<int64_t>(std::ceil(fy1 - kSnap));
    const int64_t minX = std::min<int64_t>(0, footX0), minY = std::min<int64_t>(0, footY0);
    const int64_t maxX = std::max<int64_t>(w1 - 1, footX1), maxY = std::max<int64_t>(h1 - 1, footY1);
    const int64_t cw = maxX - minX + 1, ch = maxY - minY + 1;
    if (cw > kMaxSide || ch > kMaxSide) return {MosaicStatus::NoMemory, 0, 0};
    result.offsetX = static_cast<int32_t>(-minX);
    result.offsetY = static_cast<int32_t>(-minY);

    // The combined raster: the header and colour table of a new raster of this depth,
    // with the current raster's resolution and colours, and every pixel byte 0xFF —
    // allocated and filled in one pass (a sheet is hundreds of megabytes).
    RasterImage layout;
    if (!layout.create(1, 1, bpp)) return {MosaicStatus::NoMemory, 0, 0};
    const size_t headerBytes = dib::pixelOffset(layout.header());
    const uint64_t rowBytes = dib::rowBytes(static_cast<int32_t>(cw), bpp);
    const uint64_t total = headerBytes + rowBytes * static_cast<uint64_t>(ch);
    if (total > (uint64_t{1} << 34)) return {MosaicStatus::NoMemory, 0, 0};
    RasterImage out;
    try {
        std::vector<uint8_t> block = makeLargeBlock(static_cast<size_t>(total), 0xFF);
        std::memcpy(block.data(), layout.header(), headerBytes);
        writeI32(block.data() + 4, static_cast<int32_t>(cw));
        writeI32(block.data() + 8, static_cast<int32_t>(ch));
        if (!out.adopt(std::move(block))) return {MosaicStatus::NoMemory, 0, 0};
    } catch (const std::bad_alloc&) {
        return {MosaicStatus::NoMemory, 0, 0};
    }
    out.updateImageSize();
    std::memcpy(out.header() + 24, current.header() + 24, 8);  // resolution
    if (bpp <= 8) {
        const uint32_t n = std::min(out.colourCount(), current.colourCount());
        for (uint32_t i = 0; i < n; ++i) out.setColour(i, current.colour(i));
    }
    placeCurrent(current, out, result.offsetX, result.offsetY);

    const bool grayBilinear = bpp == 8 && isGrayRamp(current) && isGrayRamp(second);
    const std::vector<uint8_t> indexMap =
        bpp == 8 && !grayBilinear ? nearestColourMap(second, current) : std::vector<uint8_t>();
    const bool clipToEdges = joinType >= 0 && joinType <= 7 && frame.hasEdges;
    const int64_t x0 = std::max<int64_t>(footX0 - minX, 0), x1 = std::min<int64_t>(footX1 - minX, cw - 1);
    const int64_t y0 = std::max<int64_t>(footY0 - minY, 0), y1 = std::min<int64_t>(footY1 - minY, ch - 1);
    const size_t srcRowBytes = second.rowBytes();
    const uint8_t* const src = second.pixels();

    // Whether combined pixel (tx, ty) takes a value from the second sheet: inside its
    // frame (and edge lines), and inside the second raster.
    auto inside = [&](int64_t tx, int64_t ty) {
        double X, Y;
        inverse.apply(static_cast<double>(tx + minX), static_cast<double>(ty + minY), X, Y);
        if (!(X > frame.left && X < frame.right && Y > frame.top + 1 && Y < frame.bottom - 1)) return false;
        if (clipToEdges &&
            (Y <= frame.topEdge.k * X + frame.topEdge.b || Y >= frame.bottomEdge.k * X + frame.bottomEdge.b ||
             X <= frame.leftEdge.k * Y + frame.leftEdge.b || X >= frame.rightEdge.k * Y + frame.rightEdge.b))
            return false;
        return X >= 0 && Y >= 0 && X <= w2 - 1 && Y <= h2 - 1;
    };

    for (int64_t ty = y0; ty <= y1; ++ty) {
        // The pixels of a row that take a value form one run, as the region is an
        // intersection of half-planes: solve each condition for the row's run, then
        // settle both ends with the exact test.
        const double cy = static_cast<double>(ty + minY);
        double X0, Y0;
        inverse.apply(static_cast<double>(x0 + minX), cy, X0, Y0);
        double lo = static_cast<double>(x0), hi = static_cast<double>(x1);
        // a + b*t > 0 for t = tx - x0, narrowed into [lo, hi].
        auto keep = [&](double a, double b) {
            if (b == 0) {
                if (!(a > 0)) hi = lo - 1;
                return;
            }
            const double t = static_cast<double>(x0) - a / b;
            if (b > 0)
                lo = std::max(lo, std::floor(t) - 1);
            else
                hi = std::min(hi, std::ceil(t) + 1);
        };
        const double ax = inverse.ax, ay = inverse.ay;
        keep(X0 - std::max(frame.left, -0.5), ax);
        keep(std::min(frame.right, w2 - 0.5) - X0, -ax);
        keep(Y0 - std::max(frame.top + 1, -0.5), ay);
        keep(std::min(frame.bottom - 1, h2 - 0.5) - Y0, -ay);
        if (clipToEdges) {
            keep(Y0 - (frame.topEdge.k * X0 + frame.topEdge.b), ay - frame.topEdge.k * ax);
            keep((frame.bottomEdge.k * X0 + frame.bottomEdge.b) - Y0, frame.bottomEdge.k * ax - ay);
            keep(X0 - (frame.leftEdge.k * Y0 + frame.leftEdge.b), ax - frame.leftEdge.k * ay);
            keep((frame.rightEdge.k * Y0 + frame.rightEdge.b) - X0, frame.rightEdge.k * ay - ax);
        }
        if (hi < lo) continue;
        int64_t a = std::max<int64_t>(x0, static_cast<int64_t>(lo)),
                b = std::min<int64_t>(x1, static_cast<int64_t>(hi));
        while (a <= b && !inside(a, ty)) ++a;
        while (b >= a && !inside(b, ty)) --b;
        if (a > b) continue;

        uint8_t* dst = out.imageRow(static_cast<int32_t>(ty));
        double X, Y;
        inverse.apply(static_cast<double>(a + minX), cy, X, Y);
        if (bpp == 1) {
            for (int64_t tx = a; tx <= b; ++tx, X += ax, Y += ay) {
                // The nearest source pixel: truncating X and Y would shift the second
                // sheet by half a pixel to the right and down.
                const int32_t nx = std::min(static_cast<int32_t>(X + 0.5), w2 - 1);
                const int32_t ny = std::min(static_cast<int32_t>(Y + 0.5), h2 - 1);
                const uint8_t* row = src + srcRowBytes * static_cast<size_t>(h2 - 1 - ny);
                const bool ink = !((row[nx >> 3] >> (7 - (nx & 7))) & 1);
                uint8_t& byte = dst[tx >> 3];
                const uint8_t bit = static_cast<uint8_t>(0x80u >> (tx & 7));
                if (ink)
                    byte &= static_cast<uint8_t>(~bit);
                else if (joinType != 9)
                    byte |= bit;
            }
        } else if (bpp == 8 && !grayBilinear) {
            for (int64_t tx = a; tx <= b; ++tx, X += ax, Y += ay) {
                const int32_t nx = std::min(static_cast<int32_t>(X + 0.5), w2 - 1);
                const int32_t ny = std::min(static_cast<int32_t>(Y + 0.5), h2 - 1);
                const uint8_t* row = src + srcRowBytes * static_cast<size_t>(h2 - 1 - ny);
                dst[tx] = indexMap[row[nx]];
            }
        } else {
            // Bilinear over the four neighbours, in fixed point with 11-bit weights;
            // stored rows of the second raster count from the bottom.
            const int channels = bpp == 8 ? 1 : 3;
            for (int64_t tx = a; tx <= b; ++tx, X += ax, Y += ay) {
                const double Ys = (h2 - 1) - Y;
                const int32_t ix = static_cast<int32_t>(X), sy = static_cast<int32_t>(Ys);
                const int32_t wx = static_cast<int32_t>((X - ix) * 2048), wy = static_cast<int32_t>((Ys - sy) * 2048);
                const int32_t step = ix + 1 < w2 ? channels : 0;
                const uint8_t* p0 = src + srcRowBytes * static_cast<size_t>(sy) + channels * ix;
                const uint8_t* p1 = sy + 1 < h2 ? p0 + srcRowBytes : p0;
                uint8_t v[3];
                for (int c = 0; c < channels; ++c) {
                    // At most 255 * 2048 * 2048 < 2^31: no overflow in 32 bits.
                    const uint32_t top = p0[c] * uint32_t(2048 - wx) + p0[c + step] * uint32_t(wx);
                    const uint32_t bottom = p1[c] * uint32_t(2048 - wx) + p1[c + step] * uint32_t(wx);
                    v[c] = static_cast<uint8_t>((top * uint32_t(2048 - wy) + bottom * uint32_t(wy)) >> 22);
                }
                if (channels == 1) {
                    dst[tx] = v[0];
                } else if (!(v[0] == 255 && v[1] == 255 && v[2] == 255)) {  // white is not written
                    std::memcpy(dst + 3 * tx, v, 3);
                }
            }
        }
    }
    combined.swap(out);
    return result;
}

}  // namespace kestrik

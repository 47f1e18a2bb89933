/*
 * Converts a raster to 8-bit palette form in place, trying exact paths before falling back to
 * reducing colours. Gray mode always maps through luminance, and 8-bit rasters are left untouched.
 * 1- and 4-bit indices are widened. Other depths are read as three bytes per pixel. Pixels whose
 * channels are all equal go through the luminance path. Up to 256 distinct colours get an exact
 * sorted palette. Anything else goes through median cut over a 5-bit-per-channel histogram,
 * followed by one refinement pass. The result is built in a separate raster and swapped in only
 * after every step has succeeded.
 */
#include "raster/convert_to_8bit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

#include "raster/binarize_methods.h"

namespace kestrik {

namespace {

// The output takes the source's size, the given number of colours and the source's resolution. A
// failed create returns create's error.
bool makeEightBit(const RasterImage& src, uint32_t colours, RasterImage& out, std::string& error) {
    if (!out.create(src.width(), src.height(), 8, &error, static_cast<int32_t>(colours))) return false;
    out.setDpi(src.xDpi(), src.yDpi());
    return true;
}

// 1- and 4-bit: every index widened to a byte, the colour table kept.
bool widen(const RasterImage& src, RasterImage& out, std::string& error) {
    const uint32_t bits = src.bitsPerPixel();
    // At least one entry is used, so a source without a colour table still gives an output.
    const uint32_t n = std::max<uint32_t>(src.colourCount(), 1);
    if (!makeEightBit(src, n, out, error)) return false;
    for (uint32_t i = 0; i < n; ++i) out.setColour(i, src.colour(i));
    const int32_t w = src.width(), h = src.height();
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = src.storedRow(r);
        uint8_t* d = out.storedRow(r);
        for (int32_t x = 0; x < w; ++x)
            d[x] = bits == 1 ? static_cast<uint8_t>((s[x >> 3] >> (7 - (x & 7))) & 1)
                             : static_cast<uint8_t>(x & 1 ? s[x >> 1] & 0x0F : s[x >> 1] >> 4);
    }
    return true;
}

// The colours of a 24-bit raster as 0xRRGGBB, up to `limit` distinct ones; false when
// there are more.
bool fewColours(const RasterImage& src, size_t limit, std::vector<uint32_t>& colours) {
    std::unordered_map<uint32_t, int> seen;
    const int32_t w = src.width(), h = src.height();
    // No 24-bit colour equals 0xFFFFFFFF, so the first pixel is never skipped.
    uint32_t last = 0xFFFFFFFFu;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = src.storedRow(r);
        for (int32_t x = 0; x < w; ++x, s += 3) {
            const uint32_t c = (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
            // A run of one colour needs only one map lookup, even across the end of a row.
            if (c == last) continue;
            last = c;
            // The scan stops at the first colour beyond the limit.
            if (seen.emplace(c, 0).second && seen.size() > limit) return false;
        }
    }
    colours.clear();
    for (const auto& kv : seen) colours.push_back(kv.first);
    // The list is sorted so that a binary search finds each colour's palette index.
    std::sort(colours.begin(), colours.end());
    return true;
}

bool allGray(const RasterImage& src) {
    const int32_t w = src.width(), h = src.height();
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = src.storedRow(r);
        for (int32_t x = 0; x < w; ++x, s += 3)
            if (s[0] != s[1] || s[1] != s[2]) return false;
    }
    return true;
}

constexpr int kCellBits = 5;
// There are 32768 cells, one for each combination of 5-bit red, green and blue.
constexpr int kCells = 1 << (3 * kCellBits);
inline uint32_t cellOf(const uint8_t* bgr) {
    // The top five bits of each channel are kept. Red 50, green 100, blue 200 give (6 << 10) | (12
    // << 5) | 25 = 6553.
    return (uint32_t{bgr[2]} >> 3 << 10) | (uint32_t{bgr[1]} >> 3 << 5) | (uint32_t{bgr[0]} >> 3);
}

struct Cell {
    uint32_t index;
    uint64_t count;
    uint64_t sum[3];  // r, g, b
    uint8_t pos[3];   // cell coordinates r, g, b
};

// A box is the range [begin, end) of the cell list, with its pixel count and inclusive bounds on
// the 0..31 grid. volume counts the grid cells it spans.
struct Box {
    size_t begin, end;  // into the cell list
    uint64_t count;
    int lo[3], hi[3];
    uint64_t volume() const {
        return uint64_t(hi[0] - lo[0] + 1) * uint64_t(hi[1] - lo[1] + 1) * uint64_t(hi[2] - lo[2] + 1);
    }
};

// Starting lo at 255 puts it above every coordinate, so the first cell sets the bounds.
void shrink(Box& b, const std::vector<Cell>& cells) {
    b.count = 0;
    for (int a = 0; a < 3; ++a) b.lo[a] = 255, b.hi[a] = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
        b.count += cells[i].count;
        for (int a = 0; a < 3; ++a) {
            b.lo[a] = std::min<int>(b.lo[a], cells[i].pos[a]);
            b.hi[a] = std::max<int>(b.hi[a], cells[i].pos[a]);
        }
    }
}

std::vector<Rgb> medianCut(std::vector<Cell>& cells, size_t wanted) {
    std::vector<Box> boxes;
    Box all{0, cells.size(), 0, {}, {}};
    shrink(all, cells);
    boxes.push_back(all);
    // For 256 entries, while fewer than 153 boxes exist the fullest is split. After that, pixel
    // count times volume favours boxes that are large but sparse.
    const size_t byCount = wanted * 6 / 10;
    while (boxes.size() < wanted) {
        // The box to split: the most pixels first, then most pixels times volume.
        size_t pick = boxes.size();
        long double best = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A box holding a single cell cannot be split. When no box can be split, the loop ends
            // with fewer boxes than wanted.
            if (boxes[i].end - boxes[i].begin < 2) continue;
            const long double score = boxes.size() < byCount ? static_cast<long double>(boxes[i].count)
                                                             : static_cast<long double>(boxes[i].count) * boxes[i].volume();
            if (score > best) best = score, pick = i;
        }
        if (pick == boxes.size()) break;
        Box& b = boxes[pick];
        int axis = 0;
        // The split runs along the widest axis. On a tie the earlier axis wins, red before green
        // before blue.
        for (int a = 1; a < 3; ++a)
            if (b.hi[a] - b.lo[a] > b.hi[axis] - b.lo[axis]) axis = a;
        std::sort(cells.begin() + static_cast<std::ptrdiff_t>(b.begin), cells.begin() + static_cast<std::ptrdiff_t>(b.end),
                  [axis](const Cell& x, const Cell& y) { return x.pos[axis] < y.pos[axis]; });
        uint64_t half = b.count / 2, run = 0;
        size_t cut = b.begin;
        while (cut < b.end - 1 && run + cells[cut].count <= half) run += cells[cut++].count;
        if (cut == b.begin) cut = b.begin + 1;
        Box second{cut, b.end, 0, {}, {}};
        b.end = cut;
        shrink(b, cells);
        shrink(second, cells);
        boxes.push_back(second);
    }
    std::vector<Rgb> palette;
    for (const Box& b : boxes) {
        uint64_t s[3] = {0, 0, 0};
        for (size_t i = b.begin; i < b.end; ++i)
            for (int a = 0; a < 3; ++a) s[a] += cells[i].sum[a];
        const uint64_t n = std::max<uint64_t>(b.count, 1);
        // Each palette entry is the rounded mean of every pixel in its box.
        palette.push_back({uint8_t((s[0] + n / 2) / n), uint8_t((s[1] + n / 2) / n), uint8_t((s[2] + n / 2) / n)});
    }
    return palette;
}

uint8_t nearest(const std::vector<Rgb>& palette, int r, int g, int b) {
    int best = std::numeric_limits<int>::max();
    size_t pick = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
        // The squared distance is weighted 3, 4, 2 for red, green and blue, and the first entry
        // wins a tie. The largest possible value, 9 x 65025, fits in int.
        const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best) best = d, pick = i;
    }
    return static_cast<uint8_t>(pick);
}

bool quantise(const RasterImage& src, RasterImage& out, std::string& error) {
    std::vector<Cell> table(kCells);
    for (uint32_t i = 0; i < static_cast<uint32_t>(kCells); ++i)
        table[i] = Cell{i, 0, {0, 0, 0}, {uint8_t(i >> 10), uint8_t((i >> 5) & 31), uint8_t(i & 31)}};
    const int32_t w = src.width(), h = src.height();
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = src.storedRow(r);
        for (int32_t x = 0; x < w; ++x, s += 3) {
            Cell& c = table[cellOf(s)];
            ++c.count;
            // The sums are kept as red, green, blue, while pixels are stored as blue, green, red.
            c.sum[0] += s[2];
            c.sum[1] += s[1];
            c.sum[2] += s[0];
        }
    }
    std::vector<Cell> cells;
    for (const Cell& c : table)
        if (c.count) cells.push_back(c);
    std::vector<Rgb> palette = medianCut(cells, 256);
    // One refinement pass: cells to their nearest entry by their mean colour, entries to
    // the mean of their cells.
    auto meanOf = [](const Cell& c, int a) { return static_cast<int>((c.sum[a] + c.count / 2) / c.count); };
    std::vector<std::array<uint64_t, 4>> acc(palette.size(), {0, 0, 0, 0});
    for (const Cell& c : cells) {
        auto& a = acc[nearest(palette, meanOf(c, 0), meanOf(c, 1), meanOf(c, 2))];
        a[0] += c.sum[0], a[1] += c.sum[1], a[2] += c.sum[2], a[3] += c.count;
    }
    for (size_t i = 0; i < palette.size(); ++i)
        if (acc[i][3])
            palette[i] = {uint8_t((acc[i][0] + acc[i][3] / 2) / acc[i][3]), uint8_t((acc[i][1] + acc[i][3] / 2) / acc[i][3]),
                          uint8_t((acc[i][2] + acc[i][3] / 2) / acc[i][3])};
    std::vector<uint8_t> lut(kCells, 0);
    // Each cell is looked up once, and every pixel in it maps to the same entry.
    for (const Cell& c : cells) lut[c.index] = nearest(palette, meanOf(c, 0), meanOf(c, 1), meanOf(c, 2));
    if (!makeEightBit(src, static_cast<uint32_t>(palette.size()), out, error)) return false;
    for (size_t i = 0; i < palette.size(); ++i) out.setColour(static_cast<uint32_t>(i), palette[i]);
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = src.storedRow(r);
        uint8_t* d = out.storedRow(r);
        for (int32_t x = 0; x < w; ++x, s += 3) d[x] = lut[cellOf(s)];
    }
    return true;
}

bool grayByLuminance(const RasterImage& src, RasterImage& out, std::string& error) {
    if (!makeEightBit(src, 256, out, error)) return false;
    const int32_t w = src.width(), h = src.height();
    const uint32_t bits = src.bitsPerPixel();
    std::array<uint8_t, 256> lut{};
    // Only depths up to 8 fill the table. Entries beyond the source's colour count stay 0.
    for (uint32_t i = 0; bits <= 8 && i < std::min<uint32_t>(src.colourCount(), 256); ++i)
        lut[i] = static_cast<uint8_t>(mapLuminance(src.colour(i)));
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = src.storedRow(r);
        uint8_t* d = out.storedRow(r);
        for (int32_t x = 0; x < w; ++x) {
            switch (bits) {
                case 24:
                    // Luminance is 0.30 R + 0.59 G + 0.11 B, truncated, so equal channels of value
                    // v give exactly v.
                    d[x] = static_cast<uint8_t>((30 * s[3 * x + 2] + 59 * s[3 * x + 1] + 11 * s[3 * x]) / 100);
                    break;
                case 8:
                    d[x] = lut[s[x]];
                    break;
                case 4:
                    d[x] = lut[x & 1 ? s[x >> 1] & 0x0F : s[x >> 1] >> 4];
                    break;
                default:
                    d[x] = lut[(s[x >> 3] >> (7 - (x & 7))) & 1];
            }
        }
    }
    return true;
}

}  // namespace

bool convertTo8Bit(RasterImage& image, EightBitMode mode, std::string& error, EightBitReport* report) {
    if (image.empty()) {
        error = "No raster";
        return false;
    }
    EightBitReport rep;
    const uint32_t bits = image.bitsPerPixel();
    RasterImage out;
    try {
        if (mode == EightBitMode::Gray) {
            if (!grayByLuminance(image, out, error)) return false;
            rep.lossless = false;
        } else if (bits == 8) {
            rep.lossless = true;
            rep.colours = static_cast<int>(image.colourCount());
            if (report) *report = rep;
            return true;
        } else if (bits == 1 || bits == 4) {
            if (!widen(image, out, error)) return false;
            rep.lossless = true;
        } else if (allGray(image)) {
            if (!grayByLuminance(image, out, error)) return false;
            rep.lossless = true;
        } else if (std::vector<uint32_t> colours; fewColours(image, 256, colours)) {
            if (!makeEightBit(image, static_cast<uint32_t>(colours.size()), out, error)) return false;
            for (size_t i = 0; i < colours.size(); ++i)
                out.setColour(static_cast<uint32_t>(i), {uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i])});
            const int32_t w = image.width(), h = image.height();
            for (int32_t r = 0; r < h; ++r) {
                const uint8_t* s = image.storedRow(r);
                uint8_t* d = out.storedRow(r);
                for (int32_t x = 0; x < w; ++x, s += 3) {
                    const uint32_t c = (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
                    // A colour's position in the sorted list is its palette index.
                    d[x] = static_cast<uint8_t>(std::lower_bound(colours.begin(), colours.end(), c) - colours.begin());
                }
            }
            rep.lossless = true;
        } else {
            if (!quantise(image, out, error)) return false;
        }
    } catch (const std::bad_alloc&) {
        error = "Out of memory converting to 8 bits";
        return false;
    }
    rep.colours = static_cast<int>(out.colourCount());
    out.swap(image);
    if (report) *report = rep;
    return true;
}

}  // namespace kestrik

/*
 * Gathers colour statistics of 24-bit tiles and appends them, one line per tile, to two text
 * files. computeTileStatistics walks the area inside the gaps once. It builds a per-channel
 * histogram with the first and last position of each value, then reads the minimum, maximum and
 * median off each histogram. The header and line functions lay those numbers out in fixed columns.
 * runTileStatistics drives a batch: listTiffTiles names the files, each one is loaded, measured
 * and appended through appendLine, and the outcome of every tile lands in a TileBatchReport that
 * tileBatchSummary turns into the closing message.
 */
#include "raster/tile_statistics.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/operator.h"
#include "raster/raster_codec.h"

namespace kestrik {

namespace {

// Stored rows run bottom-up, so in a tile 100 rows high stored row 0 is y = 99 and stored row 99
// is y = 0.
TilePosition at(int32_t x, int32_t storedRow, int32_t height) {
    return {static_cast<uint32_t>(x), static_cast<uint32_t>(height - 1 - storedRow)};
}

// The first call only measures the text and the second writes it into the string. The string's
// buffer has room for the terminating NUL at s[size()], hence size() + 1. A negative length from a
// formatting error gives an empty string.
std::string format(const char* fmt, auto... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<size_t>(std::max(n, 0)), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

// Appends `line` to `path`, writing `header` first when the file does not exist yet.
bool appendLine(const std::string& path, const std::string& header, const std::string& line) {
    // The existence check has to come before fopen, because opening in append mode creates the
    // file and it would then always look present.
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    std::string text = existed ? line : header + line;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close result counts too, because buffered bytes are only flushed there.
    return (std::fclose(f) == 0) && ok;
}

// The name must be strictly longer than the extension, so a file named just ".tif" is not taken.
bool endsWithTiff(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    auto ends = [&](const char* e) {
        const std::string s(e);
        return lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
    };
    return ends(".tif") || ends(".tiff");
}

}  // namespace

bool computeTileStatistics(const RasterImage& tile, const TileGaps& gaps, TileStatistics& out) {
    if (tile.empty() || tile.bitsPerPixel() != 24) return false;
    const int32_t w = tile.width(), h = tile.height();
    // Columns x0 .. x1 - 1 and stored rows r0 .. r1 - 1 are examined; the bottom gap cuts from
    // stored row 0 because stored rows start at the bottom. Example: width 100, left 10, right 5
    // gives x0 = 10, x1 = 95; a right gap of 120 clamps x1 to 0 and the tile is rejected.
    const int32_t x0 = std::clamp(gaps.left, 0, w), x1 = std::clamp(w - std::max(gaps.right, 0), 0, w);
    const int32_t r0 = std::clamp(gaps.bottom, 0, h), r1 = std::clamp(h - std::max(gaps.top, 0), 0, h);
    if (x1 <= x0 || r1 <= r0) return false;
    const uint64_t count = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(r1 - r0);
    // A single pixel is rejected as well. From here on every channel histogram holds count values,
    // so the minimum and maximum searches below always stop.
    if (count <= 1) return false;

    TileStatistics s;
    s.examined = count;
    for (int32_t r = r0; r < r1; ++r) {
        // Three bytes per pixel; the row pointer starts at column x0.
        const uint8_t* p = tile.storedRow(r) + 3 * static_cast<size_t>(x0);
        for (int32_t x = x0; x < x1; ++x, p += 3) {
            // Bytes are blue, green, red; channels are kept red, green, blue.
            for (int c = 0; c < 3; ++c) {
                ChannelStatistics& ch = s.channel[static_cast<size_t>(c)];
                const uint8_t v = p[2 - c];
                // The post-increment yields the count before this pixel, so firstAt is set only on
                // a value's first appearance. lastAt is overwritten each time and ends at the
                // value's last appearance.
                if (ch.histogram[v]++ == 0) ch.firstAt[v] = at(x, r, h);
                ch.lastAt[v] = at(x, r, h);
            }
        }
    }
    for (ChannelStatistics& ch : s.channel) {
        int lo = 0, hi = 255;
        while (ch.histogram[static_cast<size_t>(lo)] == 0) ++lo;
        while (ch.histogram[static_cast<size_t>(hi)] == 0) --hi;
        ch.min = static_cast<uint8_t>(lo);
        ch.max = static_cast<uint8_t>(hi);
        // The first pixel holding the extreme is the one that set it in the scan.
        ch.minAt = ch.firstAt[ch.min];
        ch.maxAt = ch.firstAt[ch.max];
        // Median: the smallest value whose cumulative count reaches half the pixels.
        const double half = static_cast<double>(count) / 2.0;
        uint64_t cumulative = 0;
        int v = lo;
        for (; v < hi; ++v) {
            cumulative += ch.histogram[static_cast<size_t>(v)];
            if (static_cast<double>(cumulative) >= half) break;
        }
        ch.median = static_cast<uint8_t>(v);
        ch.medianAt = ch.firstAt[ch.median];
    }
    // `out` is written only here, so a rejected tile leaves it untouched.
    out = s;
    return true;
}

std::string tileValuesHeader() {
    // Column titles of the values file; tileValuesLine produces the matching columns.
    return "           filename     minR  medianR  maxR     minG  medianG  maxG     minB  medianB  maxB\r\n";
}

std::string tilePositionsHeader() {
    return "           filename     minR.x  minR.y  medianR.x  medianR.y  maxR.x    maxR.y     minG.x   minG.y  "
           "medianG.x  medianG.y  maxG.x    maxG.y      minB.x     minB.y  medianB.x  medianB.y  maxB.x   maxB.y\r\n";
}

std::string tileValuesLine(const std::string& name, const TileStatistics& s) {
    const auto& R = s.channel[0];
    const auto& G = s.channel[1];
    const auto& B = s.channel[2];
    return format(",  %15s,,     %3u,   %3u,   %3u,      %3u,   %3u,   %3u,      %3u,   %3u,   %3u\r\n", name.c_str(),
                  unsigned{R.min}, unsigned{R.median}, unsigned{R.max}, unsigned{G.min}, unsigned{G.median},
                  unsigned{G.max}, unsigned{B.min}, unsigned{B.median}, unsigned{B.max});
}

std::string tilePositionsLine(const std::string& name, const TileStatistics& s) {
    // The header's order: per channel min, median, max, each as x then y.
    unsigned v[18];
    size_t i = 0;
    // Eighteen numbers in all: three channels, three positions each, and x and y per position.
    for (const ChannelStatistics& ch : s.channel)
        for (const TilePosition& p : {ch.minAt, ch.medianAt, ch.maxAt}) {
            v[i++] = p.x;
            v[i++] = p.y;
        }
    return format(
        "  %15s,    %6u, %6u,  %6u,   %6u,    %6u,  %6u,    %6u,   %6u,   %6u,   %6u,   %6u,   %6u,      "
        "%6u,   %6u,   %6u,   %6u,   %6u,   %6u\r\n",
        name.c_str(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
        v[15], v[16], v[17]);
}

std::vector<std::string> listTiffTiles(const std::string& directory, std::string& error) {
    std::vector<std::string> names;
    // A listing failure leaves `error` set and the list empty. Entries whose type cannot be read
    // are skipped silently. The sort is by byte value, so upper-case names come before lower-case
    // ones.
    std::error_code ec;
    std::filesystem::directory_iterator it(directory, ec);
    if (ec) {
        error = "cannot list " + directory + ": " + ec.message();
        return names;
    }
    for (const auto& entry : it) {
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc)) continue;
        const std::string name = entry.path().filename().string();
        if (endsWithTiff(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TileBatchReport runTileStatistics(const TileBatchOptions& options, Operator& op) {
    TileBatchReport report;
    // Both output files sit in the tile directory itself, made absolute so that the report holds
    // full paths.
    const std::filesystem::path dir = std::filesystem::absolute(options.directory);
    report.valuesPath = (dir / options.outputName).string();
    report.positionsPath = (dir / (options.outputName + "_xy")).string();
    std::string error;
    const std::vector<std::string> tiles = listTiffTiles(dir.string(), error);
    if (!error.empty()) {
        op.message(error, MessageIcon::Error);
        return report;
    }
    op.setWaitCursor(true);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const std::string& name = tiles[i];
        // This is the integer percent of tiles done before this one: three tiles report 0, 33 and
        // 66, and 100 is sent after the loop. An empty list never reaches the division.
        op.progress("RGB: ", static_cast<long>(100 * i / tiles.size()));
        RasterImage tile;
        std::string why;
        if (!loadImage((dir / name).string(), ImageFormatCode::Tiff, tile, why)) {
            report.failed.push_back(name + ": " + why);
            continue;
        }
        TileStatistics s;
        if (!computeTileStatistics(tile, options.gaps, s)) {
            report.skipped.push_back(name);
            continue;
        }
        // The name without its extension (.tif or .tiff).
        const std::string stem = std::filesystem::path(name).stem().string();
        // The positions file is only written after the values line succeeded, so if it then fails,
        // the values file already holds this tile's line. Either failure ends the whole batch.
        if (!appendLine(report.valuesPath, tileValuesHeader(), tileValuesLine(stem, s)) ||
            !appendLine(report.positionsPath, tilePositionsHeader(), tilePositionsLine(stem, s))) {
            report.outputFailed = true;
            op.setWaitCursor(false);
            op.message("Create file error!", MessageIcon::Error);
            return report;
        }
        report.written.push_back(name);
    }
    op.progress("RGB: ", 100);
    op.setWaitCursor(false);
    // Skipped tiles alone keep the information icon; only unreadable tiles turn it into a warning.
    op.message(tileBatchSummary(report), report.failed.empty() ? MessageIcon::Information : MessageIcon::Warning);
    return report;
}

std::string tileBatchSummary(const TileBatchReport& report) {
    // The count is of tiles whose lines were written, not of tiles found.
    std::string text = format("Finished! ----- Processing %d tif tile.", static_cast<int>(report.written.size()));
    if (!report.skipped.empty()) {
        text +=
            format("\n%d skipped (not 24-bit, or nothing inside the gaps):", static_cast<int>(report.skipped.size()));
        for (const auto& n : report.skipped) text += "\n  " + n;
    }
    if (!report.failed.empty()) {
        text += format("\n%d could not be read:", static_cast<int>(report.failed.size()));
        for (const auto& n : report.failed) text += "\n  " + n;
    }
    return text;
}

}  // namespace kestrik

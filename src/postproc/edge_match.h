// Edge matching of adjacent sheets: extend line ends to the sheet frame, clip the
// vectors back to the frame on chosen sides, load the neighbouring sheet (right or
// below) into the same store in this sheet's pixels, join the lines that meet across
// the common edge, and save each sheet's records back to its own file.
//
// Every operation works in memory and changes the store only when it has succeeded:
// a clip or a load that cannot be completed leaves the store as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "georef/sheet_location.h"
#include "postproc/checked_join.h"
#include "vector/georef_blocks.h"
#include "vector/line_record.h"
#include "vector/vec_error.h"
#include "vector/vector_file_header.h"

namespace kestrik {

class VectorStore;

// Side mask bits (the "矢量裁剪  选择边：" form).
inline constexpr unsigned kSideLeft = 1, kSideRight = 2, kSideTop = 4, kSideBottom = 8;

// Clip margins in pixels (default 10 each).
struct ClipMargins {
    float dx = 10;
    float dy = 10;
};

// Margins are usable when both are finite, not negative, and leave some of the
// sheet's frame inside the clip area (each margin below half the frame's size).
bool MarginsUsable(const VectorStore& store, double dx, double dy);

// Frame corners P1..P4 in pixels: the located frame, or the image rectangle
// (0, 0)-(w - 1, h - 1) of an unlocated sheet.
std::array<VecPoint, 4> FrameCorners(const VectorStore& store);

// Clip Vector: every line is cut to the clip area (on a selected side (margin - 1)
// pixels inside the frame edge, on the others 5 pixels outside), segment by segment,
// so a line that crosses the area between two outside points keeps its middle. A
// piece keeps the start node only when it starts at the line's first point and the
// end node only when it ends at the line's last point. Other records are kept. Done
// in memory; false (store unchanged) when the store cannot hold the result.
struct ClipCounts {
    int linesCut = 0;      // lines that lost something
    int linesDropped = 0;  // lines with nothing inside
    int piecesAdded = 0;   // extra pieces from lines cut into several
};
std::optional<ClipCounts> ClipVector(VectorStore& store, unsigned mask, const ClipMargins& margins);

// Vector Extend: free ends of open lines near a selected frame edge, pointing at it,
// move to where their last segment's extension (2 x dist long) crosses the edge moved
// dist outwards. Moved lines are re-indexed; a moved end never leaves the sheet (it
// stops at the sheet's border). Returns the number of moved ends.
int ExtendLines(VectorStore& store, unsigned mask, float dist);

// The second sheet while it is loaded: which records came from it and what its file
// needs to be written again.
struct SecondSheet {
    bool down = false;              // below the main sheet (else to its right)
    std::string path;               // the file it came from
    VectorFileHeader mainHeader;    // the main sheet's header as it was before the load
    VectorFileHeader header;        // the second sheet's own header
    GeorefBlocks georef;            // and its locating blocks
    SheetLocation mainLocation;     // both locatings, for the conversions
    SheetLocation location;
    size_t begin = 0;               // its records: [begin, end) of the record block
    size_t end = 0;
};

enum class LoadSecondStatus {
    Loaded,
    MainNotLocated,   // "Map is not located"
    OpenError,        // "Open second vector file error."
    NotLocated,       // "Second vector no located."
    DoesNotFit,       // refused (no force): the corners do not meet
    AlreadyLoaded,
    StoreError,       // the store could not take it (rolled back)
};

// The fit test: right: second P1, P4 equal main P2, P3; down: second P1, P2 equal
// main P4, P3; each coordinate within 1e-5.
bool SecondSheetFits(const SheetLocation& main, const SheetLocation& second, bool down);

// Loads the second sheet's records into the store, converted into the main sheet's
// pixels, grows the store's extent over both sheets and sets the join direction in
// the header (0 right, -1 down). A sheet that does not fit is loaded only with
// `force`. On any failure the store is left as it was.
struct LoadSecondResult {
    LoadSecondStatus status = LoadSecondStatus::OpenError;
    std::optional<SecondSheet> sheet;
    VecErrorCode error = VecErrorCode::NoError;
};
LoadSecondResult LoadSecondSheet(VectorStore& store, const std::string& path, bool down, bool force);

// Main pixels of a second-sheet pixel and back (the exact inverse, by iteration).
VecPoint SecondToMain(const SecondSheet& s, VecPoint p);
VecPoint MainToSecond(const SecondSheet& s, VecPoint p);

// The seam join: free line ends within the band (clip margin + 10 pixels) of the
// seam on the main side are paired with free ends of other lines on the second
// side, nearest first (beside each other's continuation: for lines square to the seam, nearest along it), each end used once, when they differ along the
// seam by less than maxOffset and pass the join checks; each pair gets a two-point
// connector attached at both ends.
struct SeamJoinCounts {
    int joined = 0;
    int refused = 0;  // pairs the join checks refused
};
SeamJoinCounts SeamJoin(VectorStore& store, const SecondSheet& second, const JoinChecks& checks, double maxOffset,
                        const ClipMargins& margins);

// Save main: the store's records except the second sheet's, with the main sheet's
// own header (as it was before the load) and a fresh index. Without a second sheet
// it is the ordinary save of the store to `path`.
VecErrorCode SaveMainSheet(const VectorStore& store, const SecondSheet* second, const std::string& path);

enum class SaveSecondStatus {
    Saved,
    SameAsMain,   // "second vector file name error."
    Missing,      // "打开从矢量文件错!\n必须打开已有的矢量文件."
    BadHeader,    // "打开从矢量文件错!"
    WriteError,
};
// Save second: the second sheet's records converted back into its own pixels, with
// the header and locating blocks of the existing file at `path` and a fresh index.
SaveSecondStatus SaveSecondSheet(const VectorStore& store, const SecondSheet& second, const std::string& path,
                                 const std::string& mainPath, VecErrorCode* error = nullptr);

// What edge matching keeps between commands: the clip margins and, while it is
// loaded, the second sheet.
struct EdgeMatchState {
    ClipMargins margins;
    std::optional<SecondSheet> second;
};

// Two names of one file (links and relative spellings included).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace kestrik

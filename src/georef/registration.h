// Registration of a raster to a matched vector file through numbered control points,
// the registration report, and reading the report back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/operator.h"
#include "georef/sheet_location.h"

namespace kestrik {

struct ControlPoint {
    int32_t number = 0;
    double x = 0, y = 0;  // position in the store it came from
    double h = 0;         // the point record's attrA
};

inline constexpr size_t kMaxControlPoints = 200;
using ControlPointList = std::vector<ControlPoint>;

// A point record as registration sees it: its descriptor text (the point number in
// decimal), position and attrA. Deleted records are not passed in.
struct ControlPointRecord {
    std::string_view descriptor;
    double x = 0, y = 0;
    double attrA = 0;
};

// Control points from point records, in the order given; collection stops at 200.
ControlPointList collectControlPoints(const std::vector<ControlPointRecord>& records);

// Coefficient sets (coefficient of x, of y, constant).
using AffineSet = std::array<double, 3>;

struct RegistrationParameters {
    AffineSet ToUserX{}, ToUserY{};    // raster -> matched-file coordinates
    AffineSet ToPixelX{}, ToPixelY{};  // matched-file -> raster
    double mX = 0, mY = 0;             // millimetres
    double largestResidual = 0;
    int32_t largestIndex = 0;
};

// The paired control points of a solve: raster[i] and matched[i] carry the same number.
struct ControlPointPairs {
    ControlPointList raster;
    ControlPointList matched;
};

struct PairingResult {
    std::optional<ControlPointPairs> pairs;
    std::string message;  // duplicate or missing numbers
};

// Pairs the raster's control points with the matched file's by number. A number that
// occurs twice on either side, or a raster number without a partner, fails with the
// operator's message.
PairingResult pairControlPoints(const ControlPointList& raster, const ControlPointList& matched);

// The four regressions. nullopt when the points admit no affine fit.
std::optional<RegistrationParameters> fitRegistration(const ControlPointPairs& pairs);

struct RegistrationReportInput {
    const RegistrationParameters& params;
    const ControlPointPairs& pairs;
    const SheetLocation& sheet;  // when located, both sides are also taken to map units
    std::string imageName;
    long photoNumber = 0;
};

// Writes the registration report text and fills mX, mY and the largest residual into
// `params`. Returns the stored bytes (GB 2312, CR LF).
std::string formatRegistrationReport(const RegistrationReportInput& input, RegistrationParameters& params);

// What reading a registration report back gives.
struct RegistrationReadBack {
    RegistrationParameters params;
    ControlPointList matched;  // the matched-side positions (Xt, Yt)
};
// Parses a stored report; on failure the message says what was wrong.
std::optional<RegistrationReadBack> parseRegistrationReport(std::string_view bytes, std::string& message);

// The state the view keeps between solves.
struct RegistrationState {
    RegistrationParameters params;
    ControlPointPairs pairs;
    int controlPointCount = 0;
};

// The solve command: raster control points (at least 4), the matched file chosen by
// the operator and read by `loadMatched`, pairing, fitting, the report (written beside
// the document as .txt through a temporary file) and the save question. A failed
// solve leaves the previous parameters untouched and sets the count to 0.
struct RegistrationSolveContext {
    Operator& op;
    RegistrationState& state;
    const SheetLocation& sheet;
    std::string documentPath;
    // Reads the control points of a vector file; nullopt (after telling the operator)
    // when it cannot be read.
    std::function<std::optional<ControlPointList>(const std::string& path)> loadMatched;
    std::function<void()> saveControlPointFile;
};
bool solveRegistration(RegistrationSolveContext& ctx, const ControlPointList& rasterPoints);

// Open Matched Vector File, first half: reads the parameters back from the document's
// report. Tells the operator and returns nullopt when the report is missing or damaged.
std::optional<RegistrationReadBack> readRegistrationReport(const std::string& documentPath, Operator& op);

// The report file of a document: the last three characters become "txt".
std::string reportFileName(const std::string& documentPath);

inline constexpr const char* kDamagedReportMessage = "套合参数文件格式不对!";

}  // namespace kestrik

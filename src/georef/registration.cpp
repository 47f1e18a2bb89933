/*
 * Registers a raster against a matched vector file by numbered control points. solveRegistration
 * needs at least 4 raster points and asks for the matched file. It pairs the points by number,
 * refusing duplicates and unmatched raster numbers, and fits four least-squares affine planes. It
 * then writes a residual report next to the document, and only after that does it store the
 * parameters and pairs in the shared state. From pairing on, each failure resets controlPointCount
 * to 0. parseRegistrationReport reads such a report back by following the line layout that
 * formatRegistrationReport writes.
 */
#include "base/message_text.h"
#include "georef/registration.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "georef/atomic_file.h"
#include "georef/report_text.h"
#include "georef/solvers.h"
#include "georef/trans_coordinate.h"

namespace kestrik {

namespace {

// The decimal value of a descriptor, as atoi reads it (0 when it has none).
int32_t descriptorNumber(std::string_view s) {
    // Leading blanks and one sign are skipped, and digits are read up to the first non-digit:
    // "12a" gives 12 and "abc" gives 0. The magnitude is clamped at INT32_MAX, so a long negative
    // number gives -2147483647.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > INT32_MAX) {
            v = INT32_MAX;
            break;
        }
    }
    return static_cast<int32_t>(negative ? -v : v);
}

// Set order: x coefficient, y coefficient, constant.
double applyAffine(const AffineSet& c, double x, double y) { return c[0] * x + c[1] * y + c[2]; }

}  // namespace

// Only the first kMaxControlPoints records are kept. Descriptors without digits all get number 0,
// so two of them make pairing report a duplicate.
ControlPointList collectControlPoints(const std::vector<ControlPointRecord>& records) {
    ControlPointList list;
    for (const auto& r : records) {
        if (list.size() >= kMaxControlPoints) break;
        list.push_back({descriptorNumber(r.descriptor), r.x, r.y, r.attrA});
    }
    return list;
}

PairingResult pairControlPoints(const ControlPointList& raster, const ControlPointList& matched) {
    PairingResult result;
    char buf[128];
    // The raster side is checked before the matched side. The first repeat found ends pairing with
    // the number and both points' coordinates, and no pairs are returned.
    for (const ControlPointList* side : {&raster, &matched}) {
        std::map<int32_t, size_t> seen;
        for (size_t i = 0; i < side->size(); ++i) {
            auto [it, fresh] = seen.emplace((*side)[i].number, i);
            if (fresh) continue;
            const ControlPoint& a = (*side)[it->second];
            const ControlPoint& b = (*side)[i];
            result.message = "重复的点号: ";
            std::snprintf(buf, sizeof buf, "%d,\nDRG 像素坐标:\n", static_cast<int>(b.number));
            result.message += buf;
            std::snprintf(buf, sizeof buf, "(%0.1f, %0.1f)\n", a.x, a.y);
            result.message += buf;
            std::snprintf(buf, sizeof buf, "(%0.1f, %0.1f)\n", b.x, b.y);
            result.message += buf;
            return result;
        }
    }
    std::map<int32_t, size_t> byNumber;
    // Matched points with no raster counterpart are simply left out.
    for (size_t i = 0; i < matched.size(); ++i) byNumber.emplace(matched[i].number, i);
    ControlPointPairs pairs;
    std::string missing;
    for (const auto& r : raster) {
        auto it = byNumber.find(r.number);
        if (it == byNumber.end()) {
            // The list is cut once it has grown beyond 180 characters.
            if (missing.size() <= 180) {
                std::snprintf(buf, sizeof buf, "%d,", static_cast<int>(r.number));
                missing += buf;
            }
            continue;
        }
        pairs.raster.push_back(r);
        pairs.matched.push_back(matched[it->second]);
    }
    // One missing raster number refuses the whole pairing, however many other points matched.
    if (!missing.empty()) {
        result.message = std::string(MessageText(MessageId::DrgShouldHasControlPoints)) + missing;
        return result;
    }
    result.pairs = std::move(pairs);
    return result;
}

std::optional<RegistrationParameters> fitRegistration(const ControlPointPairs& pairs) {
    const size_t n = pairs.raster.size();
    std::vector<double> rx(n), ry(n), mx(n), my(n);
    for (size_t i = 0; i < n; ++i) {
        rx[i] = pairs.raster[i].x;
        ry[i] = pairs.raster[i].y;
        mx[i] = pairs.matched[i].x;
        my[i] = pairs.matched[i].y;
    }
    // The inverse direction is fitted on its own rather than derived from the forward fit, and all
    // four planes must succeed.
    AffineFit ux = fitAffineLeastSquares(rx.data(), ry.data(), mx.data(), n);
    AffineFit uy = fitAffineLeastSquares(rx.data(), ry.data(), my.data(), n);
    AffineFit px = fitAffineLeastSquares(mx.data(), my.data(), rx.data(), n);
    AffineFit py = fitAffineLeastSquares(mx.data(), my.data(), ry.data(), n);
    if (!ux.ok || !uy.ok || !px.ok || !py.ok) return std::nullopt;
    RegistrationParameters p;
    p.ToUserX = {ux.au, ux.av, ux.a0};
    p.ToUserY = {uy.au, uy.av, uy.a0};
    p.ToPixelX = {px.au, px.av, px.a0};
    p.ToPixelY = {py.au, py.av, py.a0};
    return p;
}

// The text is written from in.params; params receives a copy of it with the residual statistics
// added.
std::string formatRegistrationReport(const RegistrationReportInput& in, RegistrationParameters& params) {
    ReportWriter w;
    const RegistrationParameters& p = in.params;
    w.printf("ToPixelX[]: %0.4f %0.4f %0.4f\n", p.ToPixelX[0], p.ToPixelX[1], p.ToPixelX[2]);
    w.printf("ToPixelY[]: %0.4f %0.4f %0.4f\n", p.ToPixelY[0], p.ToPixelY[1], p.ToPixelY[2]);
    w.printf("ToUserX[]: %0.4f %0.4f %0.4f\n", p.ToUserX[0], p.ToUserX[1], p.ToUserX[2]);
    w.printf("ToUserY[]: %0.4f %0.4f %0.4f\n\n", p.ToUserY[0], p.ToUserY[1], p.ToUserY[2]);
    w.printf("   影像文件名:  %s\n", in.imageName.c_str());
    w.printf("       航片号:  %ld\n", in.photoNumber);
    const size_t n = in.pairs.raster.size();
    w.printf("     配准点数:  %ld\n", static_cast<long>(n));
    w.printf("配准点大地坐标(DRG坐标): (Xt, Yt)(米)   配准点影像坐标: (Xs, Ys)(米)\n ");
    w.printf("\n");
    double sx = 0, sy = 0, largest = 0;
    int32_t largestIndex = 0;
    for (size_t i = 0; i < n; ++i) {
        const ControlPoint& r = in.pairs.raster[i];
        const ControlPoint& m = in.pairs.matched[i];
        // Xs is the raster point through the fitted ToUser planes, and Xt is the matched point as
        // stored. On a located sheet both then go through the sheet's pixel-to-map coefficients.
        double Xs = applyAffine(p.ToUserX, r.x, r.y), Ys = applyAffine(p.ToUserY, r.x, r.y);
        double Xt = m.x, Yt = m.y;
        if (in.sheet.located()) {
            // Sheet coefficients only: the locating grid is not used for reports.
            pixelToMap(in.sheet, nullptr, Xs, Ys);
            pixelToMap(in.sheet, nullptr, Xt, Yt);
        }
        const double d = std::sqrt((Xs - Xt) * (Xs - Xt) + (Ys - Yt) * (Ys - Yt));
        // The strict comparison keeps the first of equal residuals. The index is the position in
        // the pairs, not the point number.
        if (d > largest) {
            largest = d;
            largestIndex = static_cast<int32_t>(i);
        }
        sx += (Xs - Xt) * (Xs - Xt);
        sy += (Ys - Yt) * (Ys - Yt);
        w.printf("Xt= %13.4f   Yt= %13.4f\n", Xt, Yt);
        w.printf("Xs= %13.4f   Ys= %13.4f  h= %13.4f\n\n", Xs, Ys, m.h);
    }
    // An empty pair list divides by 1, so the results are 0 rather than NaN.
    const double count = n ? static_cast<double>(n) : 1.0;
    params = p;
    // This is the RMS per axis divided by 50: sx 400 over 4 pairs gives sqrt(100) = 10 and mX 0.2.
    params.mX = std::sqrt(sx / count) / 50.0;
    params.mY = std::sqrt(sy / count) / 50.0;
    params.largestResidual = largest / 50.0;
    params.largestIndex = largestIndex;
    w.printf("配准中误差(图上):  mX = %0.4f(毫米),  mY = %0.4f(毫米)\n\n", params.mX, params.mY);
    w.printf("粗差点号= %d  粗差= %13.4f\n\n", static_cast<int>(largestIndex), params.largestResidual);
    return w.stored();
}

std::optional<RegistrationReadBack> parseRegistrationReport(std::string_view bytes, std::string& message) {
    // message is cleared only on full success, so every early return leaves the damaged-report
    // text in it.
    message = kDamagedReportMessage;
    ReportReader r(bytes);
    RegistrationReadBack out;
    // Same order as the writer, each set being a label word followed by three numbers.
    AffineSet* sets[4] = {&out.params.ToPixelX, &out.params.ToPixelY, &out.params.ToUserX, &out.params.ToUserY};
    for (AffineSet* s : sets) {
        if (!r.word()) return std::nullopt;  // the label
        for (double& c : *s) {
            auto v = r.number();
            if (!v) return std::nullopt;
            c = *v;
        }
    }
    // These lines, which hold the image name and the photo number, are passed over and not read
    // back.
    for (int i = 0; i < 4; ++i)
        if (!r.skipLine()) return std::nullopt;
    if (!r.word()) return std::nullopt;
    auto count = r.number();
    // The count must be a whole number from 0 to kMaxControlPoints, so the cast to n is exact.
    if (!count || *count < 0 || *count > static_cast<double>(kMaxControlPoints) || *count != std::floor(*count))
        return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (!r.skipLine()) return std::nullopt;
    const size_t n = static_cast<size_t>(*count);
    for (size_t i = 0; i < n; ++i) {
        if (r.word() != "Xt=") return std::nullopt;
        auto xt = r.number();
        if (!xt || r.word() != "Yt=") return std::nullopt;
        auto yt = r.number();
        if (!yt) return std::nullopt;
        // Only Xt and Yt return: the number is the position i and h is 0, and the Xs line is
        // skipped.
        out.matched.push_back({static_cast<int32_t>(i), *xt, *yt, 0.0});
        if (!r.skipLine() || !r.skipLine()) return std::nullopt;
    }
    for (int i = 0; i < 2; ++i)
        if (!r.skipLine()) return std::nullopt;
    if (!r.word()) return std::nullopt;
    auto index = r.number();
    if (!index || *index < 0 || *index > static_cast<double>(kMaxControlPoints)) return std::nullopt;
    out.params.largestIndex = static_cast<int32_t>(*index);
    message.clear();
    return out;
}

std::string reportFileName(const std::string& documentPath) { return replaceLastThree(documentPath, "txt"); }

bool solveRegistration(RegistrationSolveContext& ctx, const ControlPointList& rasterPoints) {
    Operator& op = ctx.op;
    if (rasterPoints.size() < 4) {
        op.message(MessageText(MessageId::RasterControlPointsFewerThan4), MessageIcon::Warning);
        return false;
    }
    FileChoice choice;
    choice.title = MessageText(MessageId::MatchedVectorFile);
    choice.filter = "(*.vec)|*.VEC||";
    choice.defaultName = "*.vec";
    auto path = op.chooseFile(choice);
    if (!path) return false;
    // Without a loadMatched callback the command ends as a cancelled choice does.
    auto matched = ctx.loadMatched ? ctx.loadMatched(*path) : std::nullopt;
    if (!matched) return false;

    PairingResult paired = pairControlPoints(rasterPoints, *matched);
    if (!paired.pairs) {
        op.message(paired.message, MessageIcon::Warning);
        ctx.state.controlPointCount = 0;
        return false;
    }
    auto params = fitRegistration(*paired.pairs);
    if (!params) {
        op.message(kSingularLocatingMessage, MessageIcon::Warning);
        ctx.state.controlPointCount = 0;
        return false;
    }

    // The report: the photo number first; Cancel ends without a report.
    auto photo = op.prompt("请输入航片号: ", "0");
    if (!photo) {
        ctx.state.controlPointCount = 0;
        return false;
    }
    // filled collects the report's residual figures, while in carries the raw fit.
    RegistrationParameters filled = *params;
    // strtol gives 0 for text that does not start with a number.
    RegistrationReportInput in{*params, *paired.pairs, ctx.sheet, ctx.documentPath, std::strtol(photo->c_str(), nullptr, 10)};
    const std::string text = formatRegistrationReport(in, filled);
    const std::string reportPath = reportFileName(ctx.documentPath);
    // State changes only after the report is written, so a failed write keeps the earlier
    // parameters and pairs but sets the count to 0.
    if (!writeFileAtomically(reportPath, text)) {
        op.message("无法写入报告文件: " + reportPath, MessageIcon::Error);
        ctx.state.controlPointCount = 0;
        return false;
    }
    ctx.state.params = filled;
    ctx.state.pairs = std::move(*paired.pairs);
    ctx.state.controlPointCount = static_cast<int>(ctx.state.pairs.raster.size());
    char buf[96];
    std::snprintf(buf, sizeof buf, "mX=%0.3f毫米  mY=%0.3f毫米 ", filled.mX, filled.mY);
    op.message(buf, MessageIcon::Information);
    // Saving needs both a Yes answer and a callback, and the command succeeds either way.
    if (op.askYesNo(MessageText(MessageId::SaveControlPointFile)) && ctx.saveControlPointFile) ctx.saveControlPointFile();
    return true;
}

std::optional<RegistrationReadBack> readRegistrationReport(const std::string& documentPath, Operator& op) {
    std::string bytes;
    // A file that is missing or that readWholeFile refuses both give the no-parameter-file
    // message.
    if (!readWholeFile(reportFileName(documentPath), bytes, 16u << 20)) {
        op.message(MessageText(MessageId::NoParameterFile), MessageIcon::Warning);
        return std::nullopt;
    }
    std::string message;
    auto back = parseRegistrationReport(bytes, message);
    if (!back) op.message(message, MessageIcon::Warning);
    return back;
}

}  // namespace kestrik

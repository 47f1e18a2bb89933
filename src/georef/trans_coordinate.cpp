/*
 * Computes the locating transformation from the table of locating points and runs the dialogs
 * around it. transCoordinate fits both coefficient directions: an exact bilinear fit for four
 * points and an affine least-squares fit above four. It can apply a 54/80 offset and commits into
 * the context's SheetLocation only after every fit succeeded. It then reports residuals, converts
 * the sheet frame edges and offers drawing and saving through the context's callbacks.
 * clearLocatingPoints resets the table, point count, grid and edges, and askExportScale reads a
 * scale denominator.
 */
#include "base/message_text.h"
#include "georef/trans_coordinate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestrik {

namespace {

// The fit routines work on plain arrays of points 1..count.
struct PointColumns {
    std::vector<double> px, py, mx, my;
};

// Table entries start at index 1, with P1..P4 as entries 1..4, so entry 0 is skipped and column
// position i holds point i+1.
PointColumns columns(const LocatingPointTable& t) {
    PointColumns c;
    for (int i = 1; i <= t.count; ++i) {
        c.px.push_back(t.pixelPoints[static_cast<size_t>(i)].x);
        c.py.push_back(t.pixelPoints[static_cast<size_t>(i)].y);
        c.mx.push_back(t.mapPoints[static_cast<size_t>(i)].x);
        c.my.push_back(t.mapPoints[static_cast<size_t>(i)].y);
    }
    return c;
}

// strtod skips leading white space, and trailing spaces and tabs are allowed; any other trailing
// text, an empty string, or an infinite or NaN value gives nullopt. For example, "12.5 " gives
// 12.5 and "12x" fails.
std::optional<double> parseReal(const std::string& s) {
    const char* b = s.c_str();
    char* e = nullptr;
    double v = std::strtod(b, &e);
    if (e == b) return std::nullopt;
    while (*e == ' ' || *e == '\t') ++e;
    if (*e != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The 54/80 shift dialog. Returns the X and Y offsets, or nullopt on cancel.
std::optional<std::pair<double, double>> askShift(Operator& op) {
    Form form;
    form.title = "输入:";
    // Every field starts at its neutral value: offsets 0 and scale factor 1.
    form.fields.push_back({FormField::Kind::Real, "dx", "X偏移量:", "0", {}, true});
    form.fields.push_back({FormField::Kind::Real, "dy", "Y偏移量:", "0", {}, true});
    form.fields.push_back({FormField::Kind::Real, "scale", "比例因子: 1:", "1", {}, true});
    form.fields.push_back({FormField::Kind::Real, "dz", "高程偏移量:", "0", {}, true});
    if (!op.fillForm(form)) return std::nullopt;
    return std::make_pair(form.find("dx")->realValue(), form.find("dy")->realValue());
}

}  // namespace

void SheetFrameEdges::convertToPixels(const SheetLocation& transform) {
    for (size_t e = 0; e < 4; ++e) {
        // The map edges are copied and each vertex is then converted in place, so map is left
        // unchanged; while the transform is not located, the copies keep their map values.
        pixel[e] = map[e];
        for (GeoPoint& p : pixel[e]) mapToPixel(transform, p.x, p.y);
    }
    hasPixels = true;
}

TransCoordinateResult transCoordinate(TransCoordinateContext& ctx) {
    LocatingPointTable& table = ctx.table;
    Operator& op = ctx.op;
    if (table.count < 4) {
        op.message(MessageText(MessageId::LocateFirst), MessageIcon::Warning);
        return TransCoordinateResult::TooFewPoints;
    }
    // Both P1 and P2 lying at the map origin is taken to mean the frame corners were never given
    // map coordinates.
    if (table.mapPoints[1].x == 0.0 && table.mapPoints[1].y == 0.0 && table.mapPoints[2].x == 0.0 &&
        table.mapPoints[2].y == 0.0) {
        op.message("图廓点不对!", MessageIcon::Warning);
        return TransCoordinateResult::NoFramePoints;
    }

    // Everything is computed into copies and committed only when every fit succeeded,
    // so a degenerate point set leaves the previous transformation in force.
    SheetLocation next = ctx.transform;
    std::array<GeoPoint, 4> mapCorners;
    for (size_t i = 0; i < 4; ++i) {
        // Entries 1..4 are the frame corners P1..P4, and their pixel positions are kept as f32
        // like the header's corner slots.
        next.frameCornerPixel[i] = {static_cast<float>(table.pixelPoints[i + 1].x),
                                    static_cast<float>(table.pixelPoints[i + 1].y)};
        mapCorners[i] = table.mapPoints[i + 1];
    }
    next.locatePointCount = table.count;

    std::optional<std::pair<double, double>> shift;
    // With exactly four points, both directions are exact bilinear fits; pixel-to-map is solved
    // first so the offset can be added to it before the inverse is fitted.
    if (table.count == 4) {
        std::array<double, 4> px, py, mx, my;
        for (size_t i = 0; i < 4; ++i) {
            px[i] = table.pixelPoints[i + 1].x;
            py[i] = table.pixelPoints[i + 1].y;
            mx[i] = mapCorners[i].x;
            my[i] = mapCorners[i].y;
        }
        BilinearSolution ux = solveBilinear4(px, py, mx);
        BilinearSolution uy = solveBilinear4(px, py, my);
        if (!ux.ok || !uy.ok) {
            op.message(kSingularLocatingMessage, MessageIcon::Warning);
            return TransCoordinateResult::Singular;
        }
        next.transform.toUserX = ux.c;
        next.transform.toUserY = uy.c;
        if (op.askYesNo("矢量变换: 54<-->80 ?")) {
            shift = askShift(op);
            if (shift) {
                // Adding the offset to c4 shifts every output by that amount. The corners shift
                // too and feed the inverse fit, so both directions agree: with dx = 100, a pixel
                // that gave X = 500,000 now gives 500,100, and 500,100 maps back to that pixel.
                next.transform.toUserX[3] += shift->first;
                next.transform.toUserY[3] += shift->second;
                for (size_t i = 0; i < 4; ++i) {
                    mapCorners[i].x += shift->first;
                    mapCorners[i].y += shift->second;
                    mx[i] = mapCorners[i].x;
                    my[i] = mapCorners[i].y;
                }
            }
        }
        BilinearSolution tx = solveBilinear4(mx, my, px);
        BilinearSolution ty = solveBilinear4(mx, my, py);
        if (!tx.ok || !ty.ok) {
            op.message(kSingularLocatingMessage, MessageIcon::Warning);
            return TransCoordinateResult::Singular;
        }
        next.transform.toPixelX = tx.c;
        next.transform.toPixelY = ty.c;
    } else {
        // Above four points, each direction is an affine least-squares fit over all points; c1 is
        // set to 0 so applyCoefficients evaluates these sets unchanged.
        PointColumns c = columns(table);
        const size_t n = c.px.size();
        AffineFit toPixelX = fitAffineLeastSquares(c.mx.data(), c.my.data(), c.px.data(), n);
        AffineFit toPixelY = fitAffineLeastSquares(c.mx.data(), c.my.data(), c.py.data(), n);
        AffineFit toUserX = fitAffineLeastSquares(c.px.data(), c.py.data(), c.mx.data(), n);
        AffineFit toUserY = fitAffineLeastSquares(c.px.data(), c.py.data(), c.my.data(), n);
        if (!toPixelX.ok || !toPixelY.ok || !toUserX.ok || !toUserY.ok) {
            op.message(kSingularLocatingMessage, MessageIcon::Warning);
            return TransCoordinateResult::Singular;
        }
        next.transform.toPixelX = {0.0, toPixelX.au, toPixelX.av, toPixelX.a0};
        next.transform.toPixelY = {0.0, toPixelY.au, toPixelY.av, toPixelY.a0};
        next.transform.toUserX = {0.0, toUserX.au, toUserX.av, toUserX.a0};
        next.transform.toUserY = {0.0, toUserY.au, toUserY.av, toUserY.a0};
    }

    // Commit.
    next.frameCornerMap = mapCorners;
    // The table's map corners take the offset only here, after every fit succeeded.
    ctx.transform = next;
    if (shift)
        for (size_t i = 0; i < 4; ++i) table.mapPoints[i + 1] = mapCorners[i];

    if (table.count > 4) {
        // Residuals of the pixel-to-map direction. The divisor 50 turns metres into
        // millimetres on the sheet at the common 1:50,000 scale, whatever the scale.
        double sx = 0, sy = 0;
        for (int i = 1; i <= table.count; ++i) {
            const GeoPoint& p = table.pixelPoints[static_cast<size_t>(i)];
            const GeoPoint& m = table.mapPoints[static_cast<size_t>(i)];
            const double dx = applyCoefficients(next.transform.toUserX, p.x, p.y) - m.x;
            const double dy = applyCoefficients(next.transform.toUserY, p.x, p.y) - m.y;
            sx += dx * dx;
            sy += dy * dy;
        }
        // For example, a root-mean-square X residual of 25 m gives mX = 0.5.
        const double mX = std::sqrt(sx / table.count) / 50.0;
        const double mY = std::sqrt(sy / table.count) / 50.0;
        char buf[128];
        std::snprintf(buf, sizeof buf, "中误差:\n\nmX=%0.3f(毫米)\nmY=%0.3f(毫米)", mX, mY);
        op.message(buf, MessageIcon::Information);
    }

    // Any grid is deactivated so pixelToMap uses the new coefficients instead of it.
    if (ctx.grid) ctx.grid->active = false;

    // Frame edges are converted only in sheet-number corner mode, using the committed transform;
    // drawing needs both the operator's consent and a callback.
    if (table.locateMode == kSheetNumberCorners && ctx.frameEdges && !ctx.frameEdges->empty()) {
        ctx.frameEdges->convertToPixels(ctx.transform);
        if (op.askYesNo("绘制梯形图廓线?") && ctx.drawSheetFrame) ctx.drawSheetFrame();
    }
    // The question is asked even when no save callback is set.
    if (op.askYesNo(MessageText(MessageId::SaveVectorTrans)) && ctx.saveVectorFile) {
        WaitCursor wait(op);
        ctx.saveVectorFile();
    }
    return TransCoordinateResult::Computed;
}

void clearLocatingPoints(LocatingPointTable& table, SheetLocation& transform, LocatingGrid* grid,
                         SheetFrameEdges* edges, Operator& op) {
    // The point count is zeroed only in the locating-point and sheet-number corner modes;
    // presetCorners is carried across clear() so that choice survives.
    if (table.locateMode == kLocatePoints || table.locateMode == kSheetNumberCorners) transform.locatePointCount = 0;
    const bool preset = table.presetCorners;
    table.clear();
    table.presetCorners = preset;
    op.setStatus(2, "");  // the map-coordinate pane
    if (grid) *grid = LocatingGrid{};
    if (edges) edges->clear();
}

std::optional<float> askExportScale(Operator& op, float current) {
    char def[32];
    // %g shows the current value without trailing zeros, for example 50000 rather than
    // 50000.000000.
    std::snprintf(def, sizeof def, "%g", static_cast<double>(current));
    auto answer = op.prompt("比例尺 1:Scale", def);
    if (!answer) return std::nullopt;
    auto v = parseReal(*answer);
    if (!v) return std::nullopt;
    // A denominator of 0 is taken as 1:1; a cancelled prompt or text that parseReal rejects gives
    // nullopt.
    if (*v == 0.0) return 1.0f;
    return static_cast<float>(*v);
}

}  // namespace kestrik

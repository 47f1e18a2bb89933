#include "georef/mosaic_fit.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kestrik {

MosaicFit fitMosaic(const ControlPointList& current, const ControlPointList& second) {
    MosaicFit fit;
    std::map<int32_t, const ControlPoint*> byNumber;
    for (const ControlPoint& p : second) {
        if (!byNumber.emplace(p.number, &p).second) {
            fit.status = MosaicFitStatus::PointError;
            return fit;
        }
    }
    ControlPointPairs pairs;
    std::map<int32_t, bool> seen;
    for (const ControlPoint& p : current) {
        if (!seen.emplace(p.number, true).second) {
            fit.status = MosaicFitStatus::PointError;
            return fit;
        }
        auto it = byNumber.find(p.number);
        if (it == byNumber.end()) continue;
        pairs.raster.push_back(p);
        pairs.matched.push_back(*it->second);
    }
    fit.pairs = pairs.raster.size();
    if (fit.pairs < kMosaicMinimumPairs) {
        fit.status = MosaicFitStatus::TooFewPoints;
        return fit;
    }
    // The registration fit does the four planes: "user" is the second sheet here.
    const std::optional<RegistrationParameters> p = fitRegistration(pairs);
    if (!p) {
        fit.status = MosaicFitStatus::Singular;
        return fit;
    }
    fit.inverse = {p->ToUserX[0], p->ToUserX[1], p->ToUserX[2], p->ToUserY[0], p->ToUserY[1], p->ToUserY[2]};
    fit.forward = {p->ToPixelX[0], p->ToPixelX[1], p->ToPixelX[2], p->ToPixelY[0], p->ToPixelY[1], p->ToPixelY[2]};
    return fit;
}

MosaicFrame mosaicFrameOf(const SheetLocation& location, int32_t width, int32_t height) {
    if (!location.located()) return MosaicFrame::wholeRaster(width, height);
    const auto& c = location.frameCornerPixel;  // P1 TL, P2 TR, P3 BR, P4 BL
    const double x1 = c[0][0], y1 = c[0][1], x2 = c[1][0], y2 = c[1][1];
    const double x3 = c[2][0], y3 = c[2][1], x4 = c[3][0], y4 = c[3][1];
    // An upright face has its top-right corner right of the top-left one and its
    // bottom-left corner below it; anything else is not a frame to clip to.
    if (!(x2 - x1 > 1 && x3 - x4 > 1 && y4 - y1 > 1 && y3 - y2 > 1)) return MosaicFrame::wholeRaster(width, height);
    MosaicFrame f;
    f.left = std::min(x1, x4);
    f.right = std::max(x2, x3);
    f.top = std::min(y1, y2);
    f.bottom = std::max(y3, y4);
    f.hasEdges = true;
    f.topEdge.k = (y2 - y1) / (x2 - x1);
    f.topEdge.b = y1 - f.topEdge.k * x1;
    f.bottomEdge.k = (y3 - y4) / (x3 - x4);
    f.bottomEdge.b = y4 - f.bottomEdge.k * x4;
    f.leftEdge.k = (x4 - x1) / (y4 - y1);
    f.leftEdge.b = x1 - f.leftEdge.k * y1;
    f.rightEdge.k = (x3 - x2) / (y3 - y2);
    f.rightEdge.b = x2 - f.rightEdge.k * y2;
    return f;
}

void shiftSheetLocation(SheetLocation& location, double dx, double dy) {
    if (!location.located()) return;
    for (auto& corner : location.frameCornerPixel) {
        corner[0] = static_cast<float>(corner[0] + dx);
        corner[1] = static_cast<float>(corner[1] + dy);
    }
    // Pixel -> map: f(x - dx, y - dy) for f = c0·x·y + c1·x + c2·y + c3.
    for (auto* c : {&location.transform.toUserX, &location.transform.toUserY}) {
        const double c0 = (*c)[0], c1 = (*c)[1], c2 = (*c)[2], c3 = (*c)[3];
        (*c)[1] = c1 - c0 * dy;
        (*c)[2] = c2 - c0 * dx;
        (*c)[3] = c3 - c1 * dx - c2 * dy + c0 * dx * dy;
    }
    // Map -> pixel: the result moves by the shift.
    location.transform.toPixelX[3] += dx;
    location.transform.toPixelY[3] += dy;
}

}  // namespace kestrik

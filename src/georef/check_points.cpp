/*
 * Builds and reads the check-point section of the report file that reportFileName names beside the
 * document. Both writers convert the table's 1-based point pairs with the sheet coefficients,
 * never the grid, and add up squared differences. They report root-mean-square errors divided by
 * 50, then write the file through writeFileAtomically. The parser reads that text back after the
 * gross-error line and converts the points to pixels in a fresh table. Every entry point first
 * requires a located sheet.
 */
#include "base/message_text.h"
#include "georef/check_points.h"

#include <cmath>
#include <cstdio>

#include "georef/atomic_file.h"
#include "georef/registration.h"
#include "georef/report_text.h"

namespace kestrik {

void selectCheckPointMode(LocatingPointTable& table, uint32_t mode) {
    table.clear();
    table.locateMode = mode;
    // Only kLocatePoints marks the table as holding check points; every other mode clears the
    // flag.
    table.checkPointEntry = mode == kLocatePoints;
}

bool writeCheckPointReport(const std::string& documentPath, const SheetLocation& sheet,
                           const LocatingPointTable& table, Operator& op) {
    if (!sheet.located()) {
        op.message(MessageText(MessageId::NoFramePoint), MessageIcon::Warning);
        return false;
    }
    ReportWriter w;
    w.printf("名  称         X             Y \n");
    const auto& c = sheet.frameCornerMap;
    w.printf("左上角  %14.5f  %14.5f\n", c[0].x, c[0].y);
    w.printf("右上角  %14.5f  %14.5f\n", c[1].x, c[1].y);
    w.printf("右下角  %14.5f  %14.5f\n", c[2].x, c[2].y);
    w.printf("左下角  %14.5f  %14.5f\n\n", c[3].x, c[3].y);
    const std::string path = reportFileName(documentPath);
    const int n = table.count;
    // With no usable points the report still gets the corner header, and the function then warns
    // and returns false.
    if (n <= 0 || n > 48) {
        if (!writeFileAtomically(path, w.stored())) {
            op.message("创建图廓点文件!", MessageIcon::Error);
            return false;
        }
        op.message("无检查点\n\n 请输入检查点!", MessageIcon::Warning);
        return false;
    }
    double sx = 0, sy = 0;
    ReportWriter points;
    // The tables are indexed from 1, so entries 1 through n are read.
    for (int i = 1; i <= n; ++i) {
        const GeoPoint& p = table.pixelPoints[static_cast<size_t>(i)];
        const GeoPoint& m = table.mapPoints[static_cast<size_t>(i)];
        double Xd = p.x, Yd = p.y;
        pixelToMap(sheet, nullptr, Xd, Yd);  // sheet coefficients, never the grid
        sx += (Xd - m.x) * (Xd - m.x);
        sy += (Yd - m.y) * (Yd - m.y);
        points.printf("Xd= %13.4f,  Yd= %13.4f\n", Xd, Yd);
        points.printf("Xm= %13.4f,  Ym= %13.4f\n\n", m.x, m.y);
    }
    // Worked: two points each off by 1 m in x give sx = 2, sqrt(2 / 2) = 1 and mX = 0.02.
    const double mX = std::sqrt(sx / n) / 50.0, mY = std::sqrt(sy / n) / 50.0;
    w.printf("        矢量化检查点点数: %d\n", n);
    w.printf("矢量化检查点中误差(图上): mX=%f(毫米)     mY=%f(毫米)\n\n", mX, mY);
    w.printf("DRG 矢量图坐标: (Xd, Yd)(米)    理论坐标:  (Xm, Ym)(米)\n");
    if (!writeFileAtomically(path, w.stored() + points.stored())) {
        op.message("创建图廓点文件!", MessageIcon::Error);
        return false;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "mX=%0.3f(毫米)  mY=%0.3f(毫米)", mX, mY);
    op.message(buf, MessageIcon::Warning);
    return true;
}

bool writeRegistrationAccuracy(const std::string& documentPath, const SheetLocation& sheet,
                               const LocatingPointTable& table, Operator& op) {
    if (!sheet.located()) {
        op.message(MessageText(MessageId::NoFramePoint), MessageIcon::Warning);
        return false;
    }
    const int n = table.count;
    if (n <= 0) return false;
    char buf[128];
    for (int k = 1; k <= n; ++k) {
        const GeoPoint& m = table.mapPoints[static_cast<size_t>(k)];
        // A measurement left at exactly (0, 0) stops the run, and the message names its 1-based
        // index.
        if (m.x == 0.0 && m.y == 0.0) {
            std::snprintf(buf, sizeof buf, MessageText(MessageId::NoImagePointN).data(), static_cast<long>(k));
            op.message(buf, MessageIcon::Warning);
            return false;
        }
    }
    const std::string path = reportFileName(documentPath);
    std::string old;
    // The report must already exist, since this rewrite only replaces its tail.
    if (!readWholeFile(path, old, 16u << 20)) {
        op.message(MessageText(MessageId::NoFramePointFile), MessageIcon::Warning);
        return false;
    }
    // Keep everything through the gross-error line; the new text replaces the rest.
    // The file is rewritten whole, so nothing of the old tail survives.
    const size_t keep = afterGrossErrorLine(old);

    double sx = 0, sy = 0;
    ReportWriter points;
    for (int i = 1; i <= n; ++i) {
        double Xd = table.pixelPoints[static_cast<size_t>(i)].x, Yd = table.pixelPoints[static_cast<size_t>(i)].y;
        double Xm = table.mapPoints[static_cast<size_t>(i)].x, Ym = table.mapPoints[static_cast<size_t>(i)].y;
        pixelToMap(sheet, nullptr, Xd, Yd);
        // The measured points also go through pixelToMap, so both columns are in map coordinates
        // before they are compared.
        pixelToMap(sheet, nullptr, Xm, Ym);
        sx += (Xd - Xm) * (Xd - Xm);
        sy += (Yd - Ym) * (Yd - Ym);
        points.printf("Xd= %13.4f,  Yd= %13.4f\n", Xd, Yd);
        points.printf("Xm= %13.4f,  Ym= %13.4f\n\n", Xm, Ym);
    }
    const double mX = std::sqrt(sx / n) / 50.0, mY = std::sqrt(sy / n) / 50.0;
    ReportWriter w;
    w.printf("\n        检查点点数: %d\n", n);
    w.printf("检查点中误差(图上): mX=%0.4f(毫米)     mY=%0.4f(毫米)\n\n", mX, mY);
    w.printf("DRG 矢量图上检查点坐标: (Xd, Yd)(米)    影像上检查点量测坐标:  (Xm, Ym)(米)\n");
    if (!writeFileAtomically(path, old.substr(0, keep) + w.stored() + points.stored())) {
        op.message(MessageText(MessageId::NoFramePointFile), MessageIcon::Error);
        return false;
    }
    std::snprintf(buf, sizeof buf, "中误差:\n\n mX=%0.4f(毫米)  mY=%0.4f(毫米)", mX, mY);
    op.message(buf, MessageIcon::Information);
    return true;
}

bool parseCheckPointsFromReport(std::string_view bytes, const SheetLocation& sheet, LocatingPointTable& table,
                                std::string& message) {
    bool found = false;
    const size_t start = afterGrossErrorLine(bytes, &found);
    if (!found) {
        message = MessageText(MessageId::NoCheckPoint);
        return false;
    }
    ReportReader r(bytes.substr(start));
    // The message is set before each stage, so an early return carries the error of the stage that
    // failed; it is cleared on success.
    message = MessageText(MessageId::CheckPointNumberError);
    if (!r.skipLine() || !r.word()) return false;
    auto count = r.number();
    // The count must be a whole number from 1 to 49, so 12.5 or 0 fails.
    if (!count || *count < 1 || *count > 49 || *count != std::floor(*count)) return false;
    const int n = static_cast<int>(*count);
    // Points go into a local table, so the caller's table is untouched unless every line parses.
    LocatingPointTable loaded;
    loaded.locateMode = table.locateMode;
    loaded.checkPointEntry = table.checkPointEntry;
    loaded.count = static_cast<int16_t>(n);
    message = kDamagedReportMessage;
    for (int i = 0; i < 4; ++i)
        if (!r.skipLine()) return false;
    for (int i = 1; i <= n; ++i) {
        double v[4];
        for (int k = 0; k < 2; ++k) {
            // Each point takes two lines, each read as label, number, label, number; the first
            // pair becomes pixelPoints and the second mapPoints.
            auto l1 = r.word();
            auto a = r.number();
            auto l2 = r.word();
            auto b = r.number();
            if (!l1 || !a || !l2 || !b) return false;
            v[2 * k] = *a;
            v[2 * k + 1] = *b;
            r.skipLine();
        }
        // Both pairs are turned from the map coordinates the report holds back into pixels.
        mapToPixel(sheet, v[0], v[1]);
        mapToPixel(sheet, v[2], v[3]);
        loaded.pixelPoints[static_cast<size_t>(i)] = {v[0], v[1]};
        loaded.mapPoints[static_cast<size_t>(i)] = {v[2], v[3]};
    }
    table = loaded;
    message.clear();
    return true;
}

bool loadCheckPointsFromReport(const std::string& documentPath, const SheetLocation& sheet,
                               LocatingPointTable& table, Operator& op) {
    if (!sheet.located()) {
        op.message(MessageText(MessageId::NoFramePoint), MessageIcon::Warning);
        return false;
    }
    // An already filled table is shown as it is, without reading the report.
    if (table.count != 0) return true;
    std::string bytes;
    if (!readWholeFile(reportFileName(documentPath), bytes, 16u << 20)) {
        op.message(MessageText(MessageId::NoFramePointFile), MessageIcon::Warning);
        return false;
    }
    std::string message;
    if (!parseCheckPointsFromReport(bytes, sheet, table, message)) {
        op.message(message, MessageIcon::Warning);
        return false;
    }
    return true;
}

}  // namespace kestrik

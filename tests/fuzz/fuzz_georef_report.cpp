// Report files and sheet numbers typed by the operator: the registration report and
// the check points read back from a report, and the sheet-number entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "georef/check_points.h"
#include "georef/registration.h"
#include "georef/sheet_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string message;
    (void)kestrik::parseRegistrationReport(bytes, message);

    kestrik::SheetLocation sheet;
    sheet.locatePointCount = 4;
    sheet.transform.toPixelX = {0, 0.5, 0, -10};
    sheet.transform.toPixelY = {0, 0, -0.5, 100};
    kestrik::LocatingPointTable table;
    (void)kestrik::parseCheckPointsFromReport(bytes, sheet, table, message);

    if (size < 64) {
        auto entry = kestrik::enterSheetNumber(bytes, size > 0 ? data[0] * 1000.0 : 0.0);
        (void)entry;
    }
    return 0;
}

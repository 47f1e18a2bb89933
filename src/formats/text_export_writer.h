// The plain-text exports of the export walk:
//  - "dat": x y z per point and per line vertex, only for objects with an elevation;
//  - boundary points (*.dot): points whose code is the chosen symbol code;
//  - check points: points whose descriptor, read as an integer, is the chosen value;
//  - surveying-system file (*.szt): every object, lines with their vertices backwards.
#pragma once

#include "formats/coordinate_mapping.h"
#include "formats/export_frame.h"
#include "formats/export_writer.h"
#include "formats/text_output.h"

namespace kestrik {

// Font code of a face name (GB 2312) in the surveying-system file: "黑体" -> "hzdh",
// "宋体" and "仿宋_GB_2312" -> "hzfs", anything else "hz5".
const char* sztFontCode(const std::string& faceName);

class TextExportWriter : public ExportWriter {
public:
    // mode: Dat, BoundaryPoints, CheckPoints or Szt.
    TextExportWriter(TextOutput& out, const CoordinateMapping& mapping, ExportMode mode)
        : m_out(out), m_map(mapping), m_mode(mode) {}

    int writePoint(const ConstPointRecord& point) override;
    int writeLine(const JoinedLine& line) override;
    bool writesObjects() const override { return m_mode == ExportMode::Szt; }
    int writeText(const ConstObjectRecord& text) override;
    int writeCircleOrArc(const ConstObjectRecord& record) override;

private:
    int status() const { return m_out.error() ? 1 : 0; }

    TextOutput& m_out;
    const CoordinateMapping& m_map;
    ExportMode m_mode;
};

// A descriptor read as an integer the way the check-point export reads it: leading
// blanks, an optional sign, digits, anything after them ignored; "0" when empty.
long descriptorNumber(const std::string& descriptor);

}  // namespace kestrik

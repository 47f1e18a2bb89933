// ArcInfo export file (E00, uncompressed) writer of the export walk, in single or
// double precision.
//
// Each section is first written into its own work file (ARC, LAB, TXT/TX7 and the
// INFO tables SS.AAT, SS.BND, SS.PAT, SS.TIC); when the walk is over the BND and TIC
// tables and the trailers are added, the record counts are patched into the table
// headers in place, and the work files are concatenated into the E00 file. The work
// files live in a private directory made for the export and removed afterwards.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "formats/coordinate_mapping.h"
#include "formats/export_frame.h"
#include "formats/export_writer.h"
#include "formats/text_output.h"

namespace kestrik {

// A float in E notation with exactly two exponent digits, as printf formats it with
// `format` ("% 8.7E", "% 15.14E" or "% 18.17E"). A three-digit exponent whose first
// digit is 0 loses that digit; one that needs all three digits (|exponent| >= 100)
// keeps them, so the value stays right though the field is one character wider.
std::string e00Number(const char* format, double value);

class E00Writer : public ExportWriter {
public:
    // `out` receives the assembled file. doublePrecision: mode 5.
    E00Writer(TextOutput& out, const CoordinateMapping& mapping, const ExportOptions& options, bool doublePrecision);
    ~E00Writer() override;

    int prepare() override;
    int writePoint(const ConstPointRecord& point) override;
    int writeLine(const JoinedLine& line) override;
    bool writesObjects() const override { return true; }
    int writeText(const ConstObjectRecord& text) override;
    int complete() override;

    // The work directory of the running export ("" before prepare()).
    const std::string& workDirectory() const { return m_dir; }

private:
    enum Slot { Arc = 0, Lab, Txt, Aat, Bnd, Pat, Tic, SlotCount };

    std::string coord(double v) const;  // "% 8.7E" or "% 15.14E"
    std::string wide(double v) const;   // "% 8.7E" or "% 18.17E"
    std::string attributeValues(const AttributeBlock& a, double z) const;
    // An INFO record in lines of at most 80 characters.
    void writeInfoRecord(TextOutput& file, const std::string& record);
    void writeTableHeader(TextOutput& file, const char* header, const char* const* items, int itemCount, long count);
    int patchCount(Slot slot, long count);
    void removeWorkFiles();

    TextOutput& m_out;
    const CoordinateMapping& m_map;
    const ExportOptions& m_options;
    bool m_double;
    std::string m_dir;
    std::array<std::string, SlotCount> m_paths;
    std::array<TextOutput, SlotCount> m_files;
    long m_arcCounter = 1;
    long m_labelCounter = 1;
    std::vector<double> m_coords;  // mapped x, y of the current line
};

}  // namespace kestrik

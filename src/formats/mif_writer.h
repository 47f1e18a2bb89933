// MapInfo interchange writer of the export walk: geometry into the MIF file, one
// attribute row per object into the MID file beside it.
#pragma once

#include "formats/coordinate_mapping.h"
#include "formats/export_writer.h"
#include "formats/text_output.h"

namespace kestrik {

// The MIF header up to "Data" and its empty line; the bounds are the output extent
// widened by 7000 on every side.
void writeMifHeader(TextOutput& mif, MapPoint minimum, MapPoint maximum);

class MifWriter : public ExportWriter {
public:
    MifWriter(TextOutput& mif, TextOutput& mid, const CoordinateMapping& mapping)
        : m_mif(mif), m_mid(mid), m_map(mapping) {}

    int writePoint(const ConstPointRecord& point) override;
    int writeLine(const JoinedLine& line) override;
    bool writesObjects() const override { return true; }
    int writeText(const ConstObjectRecord& text) override;
    int writeCircleOrArc(const ConstObjectRecord& record) override;

private:
    void midRow(const AttributeBlock& a, double z);
    int status() const { return m_mif.error() || m_mid.error() ? 1 : 0; }

    TextOutput& m_mif;
    TextOutput& m_mid;
    const CoordinateMapping& m_map;
};

}  // namespace kestrik

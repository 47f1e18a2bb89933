// DXF (AutoCAD Release 12, header version AC1009) writer of the export walk.
//
// The file is a HEADER section, an empty BLOCKS section and the ENTITIES: lines as
// POLYLINE/VERTEX/SEQEND (no closed flag: a closed line repeats its first vertex),
// points as POINT, texts as TEXT, circles and arcs as CIRCLE and ARC. Points and lines
// go on the layer named after their layer number or object code; texts, circles and
// arcs on layer "0".
#pragma once

#include <cstdint>

#include "formats/coordinate_mapping.h"
#include "formats/export_frame.h"
#include "formats/export_writer.h"
#include "formats/text_output.h"

namespace kestrik {

// AutoCAD colour index of a 0x00BBGGRR colour: red 1, yellow 2, green 3, blue 5,
// 0x7F007F 236, anything else 7.
int dxfColourIndex(uint32_t colour);

// The header, written before the entities, for a raster of width x height pixels.
void writeDxfHeader(TextOutput& out, uint32_t width, uint32_t height);
// The trailer that ends the ENTITIES section and the file.
void writeDxfTrailer(TextOutput& out);

class DxfWriter : public ExportWriter {
public:
    DxfWriter(TextOutput& out, const CoordinateMapping& mapping, const ExportOptions& options)
        : m_out(out), m_map(mapping), m_options(options) {}

    int writePoint(const ConstPointRecord& point) override;
    int writeLine(const JoinedLine& line) override;
    bool writesObjects() const override { return true; }
    int writeText(const ConstObjectRecord& text) override;
    int writeCircleOrArc(const ConstObjectRecord& record) override;

private:
    // Layer name of a point or line: its code or its layer number, "%u".
    void layerName(const AttributeBlock& a, char (&buf)[16]) const;
    int status() const { return m_out.error() ? 1 : 0; }

    TextOutput& m_out;
    const CoordinateMapping& m_map;
    const ExportOptions& m_options;
};

}  // namespace kestrik

// The per-kind writers of one export format, as the export walk calls them.
//
// Each returns nonzero on an output error (the primary stream's error indicator,
// tested after the writes), which stops the walk. Objects a format does not carry
// are passed over with 0.
#pragma once

#include <cstdint>

#include "vector/attribute_block.h"
#include "vector/line_record.h"
#include "vector/object_record.h"
#include "vector/point_record.h"

namespace kestrik {

// A joined line: the points of every piece of a chain, head to tail, with the
// attributes and style of its first piece. Coordinates are sheet pixels.
struct JoinedLine {
    const VecPoint* points = nullptr;
    int count = 0;
    AttributeBlock attributes;
    int16_t symbolNumber = 0;
    float lineWidth = 0;
};

class ExportWriter {
public:
    virtual ~ExportWriter() = default;

    // Before the walk: work files and buffers. Nonzero stops the export.
    virtual int prepare() { return 0; }
    virtual int writePoint(const ConstPointRecord& point) = 0;
    virtual int writeLine(const JoinedLine& line) = 0;
    // Texts, circles and arcs (list 0 of the tile index); only when writesObjects().
    virtual bool writesObjects() const = 0;
    virtual int writeText(const ConstObjectRecord&) { return 0; }
    virtual int writeCircleOrArc(const ConstObjectRecord&) { return 0; }
    // After a walk whose passes all succeeded. Nonzero is a failure.
    virtual int complete() { return 0; }
};

}  // namespace kestrik

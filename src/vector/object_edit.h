// Editing of whole records by hand: finding the text, circle or arc near a point,
// moving it, and copying any record (point, line, text, circle, arc) to a displaced
// position. Coordinates are sheet pixels (y from the top).
#pragma once

#include <optional>
#include <string>

#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;

struct ObjectHit {
    RecordOffset record = kNoRecord;
    RecordKind kind = RecordKind::Text;
    double distance = 0;
};

// Kinds accepted by FindObject, as a bit mask.
inline constexpr int kFindText = 1, kFindCircle = 2, kFindArc = 4, kFindAnyObject = 7;

// The live, visible text, circle or arc nearest to (px, py) within `tolerance`
// pixels: a text by the distance to the segment between its two reference points, a
// circle by the distance to its outline, an arc by the distance to its curve (the
// nearer end point outside its span).
std::optional<ObjectHit> FindObject(const VectorStore& store, double px, double py, double tolerance, int kinds);

// Distance from (px, py) to the arc of centre (cx, cy) and radius r running
// counter-clockwise on the sheet's screen (y downwards) from (x1, y1) to (x2, y2).
double ArcDistance(double px, double py, double cx, double cy, double r, double x1, double y1, double x2, double y2);

// Shifts a text, circle or arc by (dx, dy). False for any other record, or when the
// shifted reference point would leave the sheet.
bool MoveObject(VectorStore& store, RecordOffset record, float dx, float dy);

// Appends a copy of the live record at `record` shifted by (dx, dy): attributes,
// symbol, width, closed kind, angle, text and font as the original; a copied line has
// free ends. Returns the new record, nullopt when nothing was added (a point shifted
// off the sheet, a line with a point off the sheet, a failed append).
std::optional<RecordOffset> CopyRecord(VectorStore& store, RecordOffset record, float dx, float dy);

}  // namespace kestrik

// Import of x,y point lists from a text file into point records of the store.
//
// Each usable line holds two decimal numbers separated by a comma or a blank: map
// coordinates on a located sheet (turned into pixels by the locating
// transformation), pixel coordinates otherwise. Lines of 200 characters or more,
// lines that do not start with a sign or a digit and lines without a separator are
// skipped without a message; so are points outside the image.
#pragma once

#include <string>

#include "vector/attribute_block.h"

namespace kestrik {

class Operator;
class VectorStore;

struct PointImportStats {
    long added = 0;
    long skipped = 0;  // lines that did not parse, and points outside the image
};

// Reads `path` and adds a point (angle 0) with `attributes` for every usable line.
// false when the file cannot be opened.
bool importPoints(VectorStore& store, const std::string& path, const AttributeBlock& attributes,
                  PointImportStats* stats = nullptr);

// Parses one line as the importer does; false when the line is skipped.
bool parsePointLine(const std::string& line, double& x, double& y);

// The command: on an unlocated sheet asks "Vector is not located.\nExit?" (Yes ends
// it), then the open-file dialog, then the import; "Open file error." when the file
// cannot be read. `attributes` is the store's point attribute template.
void runPointImportCommand(VectorStore* store, Operator& op, const AttributeBlock& attributes);

}  // namespace kestrik

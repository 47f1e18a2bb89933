// Colouring contours by their role: on a sheet with contour interval d, a contour whose
// elevation is a multiple of 5d is an index contour (red), the other multiples of d are
// intermediate contours (green, yellow, cyan, grey as they step up from an index
// contour), and a contour off the interval is white, so a wrong elevation stands out
// as a break in the colour sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrik {

class VectorStore;

// The class of an elevation at `interval` (both in metres), computed in whole
// centimetres rounded to the nearest (so 4.6 is 460 cm, never 459): k = (h / d) mod 5
// when h is a multiple of d (0 is an index contour; negative elevations fall into the
// same five classes as positive ones), else 5. -1 when the interval is not positive
// (below half a centimetre).
int ContourClass(double elevation, double interval);

// Colour of a class, 0x00BBGGRR: 0 red, 1 green, 2 yellow, 3 cyan, 4 silver, 5 white.
uint32_t ContourClassColour(int k);

// The answers of the "Set Contour and Color" form.
struct ContourColourOptions {
    double interval = 10.0;
    bool changeIndex = true;  // write the index UserID and layer into index contours
    std::string indexUserId;  // GB 2312, at most 20 bytes
    int indexLayer = 0;
    bool changeIntermediate = true;
    std::string intermediateUserId;
    int intermediateLayer = 0;
};

struct ContourColourResult {
    std::array<size_t, 6> byClass{};  // lines coloured per class
    size_t lines() const;
};

// Colours every line that is live, visible, has at least 2 points and an elevation;
// index and intermediate contours also take the UserID (padded with spaces to 22
// bytes) and layer of their role when its check box is set. nullopt (nothing changed)
// when the interval is not positive.
std::optional<ContourColourResult> SetContourColours(VectorStore& store, const ContourColourOptions& options);

}  // namespace kestrik

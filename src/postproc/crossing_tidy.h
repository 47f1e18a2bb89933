// The work of the crossing tools: tidying the line ends at one crossing the operator
// clicks, with the joining of the clean-up passes.
//
// Tidy crossings (32914): the free ends around the click are joined as broken lines
// are joined (the crossing joiner's join at a free end); with `deleteFirst` the line
// nearest to the click is deleted first (restorably), so that a wrong stub can be
// taken away and the ends around it tied in one click.
//
// Tidy straight-line crossings (33004): the free ends within reach of the click all
// move to one crossing point and share a node there: the clicked point itself, or the
// intersection of the lines of the two ends nearest to the click.
#pragma once

#include "vector/line_record.h"
#include "vectorize/vectorize_settings.h"

namespace kestrik {

class VectorStore;

inline constexpr float kTidyReach = 20.0f;  // pixels around the click

// True when anything changed.
bool TidyCrossingAt(VectorStore& store, const VectorizeSettings& settings, VecPoint click, bool deleteFirst);
bool TidyStraightCrossingAt(VectorStore& store, VecPoint click, bool clickIsCrossing);

}  // namespace kestrik

// A parcel sheet built from lines as a digitizer leaves them: a frame drawn as one
// closed line, band lines and parcel walls that end on the interior of other lines
// (T-junctions), a slanted wall (its direction has dx * dy < 0), a U-shaped parcel
// around an inner one, and a spur that ends free inside a parcel. The truth parcels
// are listed beside it.
#pragma once

#include <vector>

#include "vector/store_fixture.h"

namespace kestrik::testing {

inline void addParcelSheet(VectorStore& store) {
    addLine(store, {{100, 100}, {900, 100}, {900, 700}, {100, 700}, {100, 100}});  // frame
    addLine(store, {{100, 300}, {900, 300}});
    addLine(store, {{100, 500}, {900, 500}});
    addLine(store, {{300, 100}, {260, 300}});  // slanted
    addLine(store, {{600, 100}, {600, 300}});
    addLine(store, {{400, 300}, {400, 500}});
    addLine(store, {{700, 300}, {700, 500}});
    addLine(store, {{250, 500}, {250, 700}});
    addLine(store, {{500, 500}, {500, 700}});
    addLine(store, {{600, 700}, {600, 560}, {800, 560}, {800, 700}});  // the inner parcel's walls
    addLine(store, {{400, 420}, {340, 420}});                          // spur
}

inline std::vector<std::vector<VecPoint>> parcelTruth() {
    return {
        {{100, 100}, {300, 100}, {260, 300}, {100, 300}},
        {{300, 100}, {600, 100}, {600, 300}, {260, 300}},
        {{600, 100}, {900, 100}, {900, 300}, {600, 300}},
        {{100, 300}, {400, 300}, {400, 500}, {100, 500}},
        {{400, 300}, {700, 300}, {700, 500}, {400, 500}},
        {{700, 300}, {900, 300}, {900, 500}, {700, 500}},
        {{100, 500}, {250, 500}, {250, 700}, {100, 700}},
        {{250, 500}, {500, 500}, {500, 700}, {250, 700}},
        {{500, 500}, {900, 500}, {900, 700}, {800, 700}, {800, 560}, {600, 560}, {600, 700}, {500, 700}},  // U
        {{600, 560}, {800, 560}, {800, 700}, {600, 700}},
    };
}

}  // namespace kestrik::testing

/*
 * Checks that PointCodeCounts counts point records only, skips deleted points and lines, and
 * returns one entry per code in ascending order, negative codes included.
 */
#include "view/attribute_highlight.h"

#include <gtest/gtest.h>

#include "view_fixtures.h"

namespace kestrik {
namespace {

using testing::AddLine;
using testing::MakeStore;

TEST(AttributeHighlight, CountsTheCodesOfLivePointsOnly) {
    auto s = MakeStore(1000, 800);
    auto point = [&](float x, int32_t code) {
        AttributeBlock a = AttributeBlock::defaults(1, 0xFFFFFF);
        a.code = code;
        s->AddPoint(x, 100, a, 0);
        return s->lastAdded();
    };
    point(10, 7101);
    point(20, 3);
    point(30, 7101);
    const RecordOffset gone = point(40, 3);
    point(50, -2);
    AddLine(*s, {{0, 0}, {100, 100}}, 0, 0);  // lines do not count
    s->pointAt(gone)->setDeleted(3);
    EXPECT_EQ(PointCodeCounts(*s), (std::vector<CodeCount>{{-2, 1}, {3, 1}, {7101, 2}}));
}

}  // namespace
}  // namespace kestrik

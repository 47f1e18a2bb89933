// The series projection against PROJ's transverse Mercator, run through the proj
// command-line program over a grid of the country at up to 3 degrees from the
// central meridian.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "georef/gauss_kruger.h"

namespace kestrik {
namespace {

// Degrees to radians; `gaussKrugerForward` takes its angles in radians, while `Sample` and the
// proj input stay in degrees.
constexpr double kDeg = 3.141592653589793 / 180.0;

// The shell's `command -v` exits 0 only when `proj` is found on the PATH, so `std::system` returns
// 0 exactly then; all of its output is thrown away.
bool haveProj() { return std::system("command -v proj >/dev/null 2>&1") == 0; }

// One geographic point and the central meridian it is projected about, all in degrees, so a worst
// case can be reported in the same units.
struct Sample {
    double lon, lat, cm;
};

// Runs proj for one central meridian over the given samples and returns easting,
// northing pairs, in order.
std::vector<std::pair<double, double>> runProj(const std::string& ellps, double cm, const std::vector<Sample>& samples,
                                               const testing::TempDir& dir) {
    // proj reads one "longitude latitude" pair per line, so each sample is written longitude
    // first.
    const std::string in = dir.file("in.txt");
    {
        // The inner block closes the stream before proj is started, so the file is complete when
        // proj reads it.
        std::ofstream out(in);
        // Twelve significant digits keep the half-degree grid values exact in the text file.
        out.precision(12);
        for (const auto& s : samples) out << s.lon << ' ' << s.lat << '\n';
    }
    char cmd[512];
    // `%%` gives proj a literal `%.6f` output format. The projection uses scale 1, false easting
    // 500000 and false northing 0, which are the same values `compare` passes to
    // `gaussKrugerForward`.
    std::snprintf(cmd, sizeof cmd, "proj -f %%.6f +proj=tmerc %s +lon_0=%g +lat_0=0 +k=1 +x_0=500000 +y_0=0 '%s'",
                  ellps.c_str(), cm, in.c_str());
    std::vector<std::pair<double, double>> result;
    FILE* p = popen(cmd, "r");
    // A failed `popen` returns an empty list, which the size check in `compare` then reports as a
    // failure.
    if (!p) return result;
    double e = 0, n = 0;
    while (std::fscanf(p, "%lf %lf", &e, &n) == 2) result.emplace_back(e, n);
    pclose(p);
    return result;
}

struct Worst {
    double diff = 0;
    double lon = 0, lat = 0, cm = 0;
};

// Runs proj once per central meridian, then projects the same samples with the series formula and
// keeps the single largest coordinate difference.
Worst compare(const Ellipsoid& ellipsoid, const std::string& projEllps) {
    testing::TempDir dir;
    Worst worst;
    // Central meridians of the 6-degree zones over 72E..138E, samples every 0.5
    // degree up to 3 degrees either side, latitudes 3N..56N.
    for (double cm = 75.0; cm <= 135.0; cm += 6.0) {
        // For each meridian this gives 13 longitude offsets times 107 latitudes (3.0 to 56.0 by
        // 0.5), or 1391 samples; half-degree steps add up exactly in binary, so no point is lost
        // to rounding.
        std::vector<Sample> samples;
        for (double dl = -3.0; dl <= 3.0; dl += 0.5)
            for (double lat = 3.0; lat <= 56.0; lat += 0.5) samples.push_back({cm + dl, lat, cm});
        auto ref = runProj(projEllps, cm, samples, dir);
        EXPECT_EQ(ref.size(), samples.size());
        // Stops before indexing `ref` past its end when proj printed fewer pairs than it was
        // given.
        if (ref.size() != samples.size()) return worst;
        for (size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            auto p = gaussKrugerForward(ellipsoid, s.lat * kDeg, s.lon * kDeg, s.cm * kDeg, 0.0, 500000.0);
            // The larger of the easting and northing differences in metres, so one bad axis is
            // enough to make a point the worst.
            const double d = std::max(std::fabs(p.easting - ref[i].first), std::fabs(p.northing - ref[i].second));
            // The strict comparison keeps the first point found when two differences are equal.
            if (d > worst.diff) worst = {d, s.lon, s.lat, s.cm};
        }
    }
    return worst;
}

TEST(GaussKrugerForward, MatchesProjWithinAMillimetre) {
    if (!haveProj()) GTEST_SKIP() << "the proj program is not installed";
    const struct {
        const char* name;
        Ellipsoid ellipsoid;
        const char* proj;
    } systems[] = {
        {"1954 Krassovsky", Ellipsoid::krassovsky(), "+ellps=krass"},
        {"1980 IAG-75", Ellipsoid::iag1975(), "+a=6378140 +rf=298.257"},
    };
    for (const auto& s : systems) {
        // Labels any failure below with the name of the ellipsoid being checked.
        SCOPED_TRACE(s.name);
        Worst w = compare(s.ellipsoid, s.proj);
        // Puts the worst difference into the test's XML report as well as on the console.
        RecordProperty(std::string(s.name) + " worst metres", std::to_string(w.diff));
        std::printf("[ proj     ] %s: worst difference %.6f m at lon %.1f lat %.1f (central meridian %.0f)\n", s.name,
                    w.diff, w.lon, w.lat, w.cm);
        EXPECT_LT(w.diff, 0.001);
    }
}

TEST(GaussKrugerForward, CentralMeridianAndEquator) {
    const Ellipsoid e;
    // A point on the central meridian at the equator must give exactly the false easting and a
    // zero northing.
    auto p = gaussKrugerForward(e, 0.0, 117 * kDeg, 117 * kDeg, 0.0, 500000.0);
    EXPECT_DOUBLE_EQ(p.easting, 500000.0);
    EXPECT_DOUBLE_EQ(p.northing, 0.0);
    // Symmetric about the central meridian.
    auto w = gaussKrugerForward(e, 40 * kDeg, 115 * kDeg, 117 * kDeg, 0.0, 500000.0);
    auto east = gaussKrugerForward(e, 40 * kDeg, 119 * kDeg, 117 * kDeg, 0.0, 500000.0);
    // Points 2 degrees west and east of the meridian must have easting offsets of equal size and
    // opposite sign.
    EXPECT_NEAR(w.easting - 500000.0, -(east.easting - 500000.0), 1e-6);
    EXPECT_NEAR(w.northing, east.northing, 1e-6);
    // False northing is added as given.
    auto fn = gaussKrugerForward(e, 40 * kDeg, 115 * kDeg, 117 * kDeg, 1000.0, 500000.0);
    // Changing only the false northing from 0 to 1000 must move the northing by exactly 1000.
    EXPECT_NEAR(fn.northing - w.northing, 1000.0, 1e-9);
}

}  // namespace
}  // namespace kestrik

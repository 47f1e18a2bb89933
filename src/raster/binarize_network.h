// The small neural network of the colour binarization: 3 inputs (the colour features
// of a palette entry, each shifted by 255 and divided by 255), 8 hidden units with a
// slightly leaky logistic activation, 1 logistic output; a pixel is ink when the
// output exceeds 0.95. Trained by back-propagation with momentum on the samples.
//
// Weight files (*.wgt) are text: eight lines of three input weights, a line of the
// eight hidden biases, a line of the eight output weights, and the output bias, every
// value with 25 decimals. The momentum terms are not stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "raster/sample_list.h"

namespace kestrik {

// The classic 15-bit linear congruential generator (values 0..32767) with its own
// state, so the starting weights are the same on every platform whatever the C
// library's rand() returns.
class Rand15 {
public:
    explicit Rand15(uint32_t seed) : m_next(seed) {}
    int next() {
        m_next = m_next * 1103515245u + 12345u;
        return static_cast<int>((m_next / 65536u) % 32768u);
    }

private:
    uint32_t m_next;
};

struct TrainingReport {
    int epochs = 0;  // the epoch at which training stopped; kMaxEpochs when it ran out
    double maxError = 0;
};

class BinarizeNetwork {
public:
    static constexpr int kHidden = 8;
    static constexpr int kMaxEpochs = 38000;
    static constexpr double kMomentum = 0.8;
    static constexpr double kRate = (1.0 - kMomentum) * 0.3;
    static constexpr double kLeak = 0.001;
    static constexpr double kTolerance = 0.02;

    // Fresh weights from Rand15 seeded with 6: w[j][0..2] and b[j] for each hidden
    // unit, then v[0..7], then u, each next() / 2 / 65536; every change 0.
    BinarizeNetwork();

    // Inputs as the network sees them.
    static std::array<double, 3> inputsOf(double intensity, double redMinusBlue, double redExcess) {
        return {(intensity + 255.0) / 255.0, (redMinusBlue + 255.0) / 255.0, (redExcess + 255.0) / 255.0};
    }
    // Output and decision (output > 0.95) of one forward pass.
    double forward(const std::array<double, 3>& x);
    bool decide(const std::array<double, 3>& x) { return forward(x) > 0.95; }
    // One training step towards `target`; returns the error (target - output) before
    // the update.
    double trainStep(const std::array<double, 3>& x, double target);
    // Trains on the samples from the current weights until every sample's absolute
    // error is below the tolerance or kMaxEpochs epochs ran. False for an empty list.
    bool train(const SampleList& samples, bool paletteIsColour, TrainingReport& report);

    std::string formatWeights() const;
    // Parses a whole weight file; false (network unchanged) for a short or malformed
    // text or a value that is not finite.
    bool parseWeights(const std::string& text);

    std::array<std::array<double, 3>, kHidden> w{}, dw{};
    std::array<double, kHidden> v{}, dv{}, b{}, db{}, h{};
    double u = 0, du = 0, o = 0;
};

// "权值训练:\n迭代数=%d  误差=%0.3lf"
std::string trainingReportText(const TrainingReport& r);

// Files. Import: "Unable to open weight file" when it cannot be read, "Bad weight
// file" when it does not parse (network unchanged). Export through a temporary file:
// "Unable to open weight file for output." on failure.
bool readWeightFile(const std::string& path, BinarizeNetwork& net, std::string& error);
bool writeWeightFile(const std::string& path, const BinarizeNetwork& net, std::string& error);

}  // namespace kestrik

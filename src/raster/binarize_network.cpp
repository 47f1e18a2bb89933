/*
 * Implements the network's construction, forward pass, back-propagation step and training loop,
 * plus its text weight format and the weight-file import and export. train turns each sample into
 * three inputs through colourFeaturesOf and inputsOf and runs trainStep over every sample once per
 * epoch. trainStep calls forward first, so the hidden activations h and the output o that the
 * gradient reads belong to the current input. The change arrays dw, dv, db and du carry each
 * weight's previous change from step to step, and parseWeights sets them back to zero.
 * readWeightFile parses into a separate network and assigns it to the target only when parsing
 * succeeds.
 */
#include "raster/binarize_network.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "raster/replace_file.h"

namespace kestrik {

BinarizeNetwork::BinarizeNetwork() {
    Rand15 rng(6);
    // rng.next() lies in 0..32767, so each starting weight lies in [0, 0.25): 32767 / 131072 is
    // about 0.24999.
    auto next = [&rng] { return rng.next() / 2.0 / 65536.0; };
    for (int j = 0; j < kHidden; ++j) {
        for (int i = 0; i < 3; ++i) w[j][i] = next();
        b[j] = next();
    }
    for (int j = 0; j < kHidden; ++j) v[j] = next();
    u = next();
}

double BinarizeNetwork::forward(const std::array<double, 3>& x) {
    double sum = u;
    for (int j = 0; j < kHidden; ++j) {
        const double s = x[0] * w[j][0] + x[1] * w[j][1] + x[2] * w[j][2] + b[j];
        // trainStep reads h[j] back as this unit's activation when it computes the hidden deltas.
        h[j] = 1.0 / (1.0 + std::exp(-s)) + kLeak * s;
        sum += h[j] * v[j];
    }
    o = 1.0 / (1.0 + std::exp(-sum));
    return o;
}

double BinarizeNetwork::trainStep(const std::array<double, 3>& x, double target) {
    forward(x);
    const double err = target - o;
    // A sample already within tolerance changes no weight and no momentum term.
    if (std::fabs(err) <= kTolerance) return err;
    // The gradient of the squared error (target - o)^2 with respect to the output's weighted sum:
    // -2 err o (1 - o).
    const double deltaO = -2.0 * (1.0 - o) * o * err;
    std::array<double, kHidden> deltaH{};
    // Uses v before the loop below updates it, so the hidden deltas come from the weights that
    // produced this output.
    for (int j = 0; j < kHidden; ++j) deltaH[j] = deltaO * v[j] * ((1.0 - h[j]) * h[j] + kLeak);
    // Every weight follows new = old + 0.8 × previous change - kRate × gradient, where kRate is
    // 0.2 × 0.3 = 0.06, and the change is kept for the next step.
    const double nu = u + kMomentum * du - kRate * deltaO;
    du = nu - u;
    u = nu;
    for (int j = 0; j < kHidden; ++j) {
        const double nv = v[j] + kMomentum * dv[j] - kRate * deltaO * h[j];
        dv[j] = nv - v[j];
        v[j] = nv;
        const double nb = b[j] + kMomentum * db[j] - kRate * deltaH[j];
        db[j] = nb - b[j];
        b[j] = nb;
        for (int i = 0; i < 3; ++i) {
            const double nw = w[j][i] + kMomentum * dw[j][i] - kRate * deltaH[j] * x[i];
            dw[j][i] = nw - w[j][i];
            w[j][i] = nw;
        }
    }
    return err;
}

bool BinarizeNetwork::train(const SampleList& samples, bool paletteIsColour, TrainingReport& report) {
    // report is left untouched when this returns false, including for more than kMaxSamples
    // samples.
    if (samples.empty() || samples.count() > kMaxSamples) return false;
    std::vector<std::array<double, 3>> inputs;
    std::vector<double> targets;
    for (const Sample& s : samples.samples()) {
        const ColourFeatures f = colourFeaturesOf(s, paletteIsColour);
        inputs.push_back(inputsOf(f.intensity, f.redMinusBlue, f.redExcess));
        // Object samples train towards 1, samples of every other class towards 0.
        targets.push_back(s.sampleClass == kSampleObject ? 1.0 : 0.0);
    }
    report = {};
    // e lives outside the loop so it keeps the epoch of the break: convergence in the first epoch
    // reports 0, and running out reports kMaxEpochs.
    int e = 0;
    for (; e < kMaxEpochs; ++e) {
        double maxErr = 0;
        // The absolute error: a background sample whose output lies above its target
        // has a negative error and must keep training going as well.
        for (size_t k = 0; k < inputs.size(); ++k) maxErr = std::max(maxErr, std::fabs(trainStep(inputs[k], targets[k])));
        report.maxError = maxErr;
        // maxErr is the largest error met during the epoch while the weights kept changing, not
        // one measured again after it.
        if (maxErr < kTolerance) break;
    }
    report.epochs = e;
    return true;
}

std::string BinarizeNetwork::formatWeights() const {
    std::string s;
    char buf[128];
    for (int j = 0; j < kHidden; ++j) {
        std::snprintf(buf, sizeof buf, "%.25lf %.25lf %.25lf\n", w[j][0], w[j][1], w[j][2]);
        s += buf;
    }
    for (int j = 0; j < kHidden; ++j) {
        std::snprintf(buf, sizeof buf, "%.25lf ", b[j]);
        s += buf;
    }
    s += "\n";
    for (int j = 0; j < kHidden; ++j) {
        std::snprintf(buf, sizeof buf, "%.25lf ", v[j]);
        s += buf;
    }
    s += "\n";
    std::snprintf(buf, sizeof buf, "%.25lf\n", u);
    s += buf;
    return s;
}

bool BinarizeNetwork::parseWeights(const std::string& text) {
    std::istringstream in(text);
    // 8 × 3 + 8 + 8 + 1 = 41 values, in the order formatWeights writes them; any words after the
    // 41st are ignored.
    double values[8 * 3 + 8 + 8 + 1];
    for (double& d : values) {
        std::string word;
        if (!(in >> word)) return false;
        char* end = nullptr;
        d = std::strtod(word.c_str(), &end);
        // The whole word must convert, so "1.0x" is rejected. Values go into the local array
        // first, so a failure leaves the weights unchanged.
        if (end == word.c_str() || *end != '\0' || !std::isfinite(d)) return false;
    }
    size_t k = 0;
    for (int j = 0; j < kHidden; ++j)
        for (int i = 0; i < 3; ++i) w[j][i] = values[k++];
    for (int j = 0; j < kHidden; ++j) b[j] = values[k++];
    for (int j = 0; j < kHidden; ++j) v[j] = values[k++];
    u = values[k];
    // The file holds no momentum: training goes on from rest.
    dw = {};
    dv = {};
    db = {};
    du = 0;
    return true;
}

std::string trainingReportText(const TrainingReport& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "权值训练:\n迭代数=%d  误差=%0.3lf", r.epochs, r.maxError);
    return buf;
}

bool readWeightFile(const std::string& path, BinarizeNetwork& net, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "Unable to open weight file";
        return false;
    }
    std::ostringstream buf;
    buf << f.rdbuf();
    const std::string text = buf.str();
    // Parsing into a fresh network keeps net as it was on failure; on success net's change terms
    // are zero as well.
    BinarizeNetwork parsed;
    // Texts over 1 MiB are rejected before any parsing.
    if (text.size() > (1u << 20) || !parsed.parseWeights(text)) {
        error = "Bad weight file: " + path;
        return false;
    }
    net = parsed;
    return true;
}

bool writeWeightFile(const std::string& path, const BinarizeNetwork& net, std::string& error) {
    std::string why;
    // The reason from replaceFileContents is dropped; the caller gets only the fixed message.
    if (!replaceFileContents(path, net.formatWeights(), why)) {
        error = "Unable to open weight file for output.";
        return false;
    }
    return true;
}

}  // namespace kestrik

/*
 * Builds the configuration form from `Settings` and turns a confirmed form back into `Settings`.
 * `ConfigurationForm` writes each setting as text under its own name; the map-scale group is the
 * exception and shows a range index 0..2 instead of the scale code.
 * `SettingsFromConfigurationForm` looks up, parses and range-checks every field, and writes
 * nothing unless all of them pass. `RunConfigurationCommand` chains the two around the operator's
 * `fillForm`, then saves when the saveConfiguration field is on.
 */
#include "base/settings_form.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/message_text.h"

namespace kestrik {
namespace {

using Kind = FormField::Kind;

// Scale ranges of the form's map-scale group, by the settings' scale codes 0..7.
constexpr int kScaleRangeFirst[3] = {0, 3, 5};

// Groups scale codes 0..2, 3..4 and 5..7 into ranges 0, 1 and 2; for example code 4 gives 1, and a
// code outside 0..7 gives -1.
int scaleRangeOf(int32_t mapScale) {
    if (mapScale >= 0 && mapScale <= 2) return 0;
    if (mapScale >= 3 && mapScale <= 4) return 1;
    if (mapScale >= 5 && mapScale <= 7) return 2;
    return -1;
}


// Any nonzero value shows as "1"; for example a stored 7 shows checked and reads back as 1.
std::string flag(int32_t v) { return v ? "1" : "0"; }

// The whole text as a decimal integer within [lo, hi].
std::optional<long long> parseInteger(const std::string& text, long long lo, long long hi) {
    if (text.empty()) return std::nullopt;
    // errno is cleared so that an ERANGE seen afterwards can only come from this strtoll call.
    errno = 0;
    char* end = nullptr;
    // strtoll skips leading whitespace, and the loop below also accepts trailing spaces and tabs,
    // so " 12 " parses as 12.
    long long v = std::strtoll(text.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // The whole text must be consumed: "12a" fails, and so does a value beyond long long that sets
    // ERANGE.
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < lo || v > hi) return std::nullopt;
    return v;
}

// Parses the text as a double, then checks that it is finite and fits in a float; for example
// "1e40" exceeds float range and is rejected.
std::optional<float> parseReal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v) ||
        std::fabs(v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(v);
}

}  // namespace

Form ConfigurationForm(const Settings& s) {
    Form form;
    form.title = "配置";
    // For a scale code outside 0..7 the raw code is shown instead, so the radio answer can echo it
    // back unchanged.
    const int range = scaleRangeOf(s.mapScale);
    form.fields = {
        MakeFormField(Kind::Radio, "mapType", "地图类型", std::to_string(s.mapType), {"曲线", "密集曲线", "曲线 直线", "直线"}),
        MakeFormField(Kind::Radio, "crossingTreatment", "交叉处理", std::to_string(s.crossingTreatment),
              {"交叉处断开", "惯性连接", "不交叉连接"}),
        MakeFormField(Kind::Integer, "maxGap", "最大断线间距(像素):", std::to_string(s.maxGap)),
        MakeFormField(Kind::Integer, "maxShortLine", "删除短线长度(像素):", std::to_string(s.maxShortLine)),
        MakeFormField(Kind::Check, "snapHorizontalVertical", "识别水平线和垂直线", flag(s.snapHorizontalVertical)),
        MakeFormField(Kind::Check, "snapRightAngles", "识别直角", flag(s.snapRightAngles)),
        MakeFormField(Kind::Radio, "mapScale", "比例尺", std::to_string(range >= 0 ? range : s.mapScale),
              {"1:500, 1:1000, 1:2000", "1:5000, 1:10000", "1:25000, 1:50000, 1:100000"}),
        MakeFormField(Kind::Check, "saveConfiguration", "保存配置文件", flag(s.saveConfiguration)),
        MakeFormField(Kind::Integer, "autosaveEdits", "编辑多少次后自动存盘(0 = 不存):", std::to_string(s.autosaveEdits)),
        MakeFormField(Kind::Check, "penSnapsToEnds", "矢量笔捕捉端点", flag(s.penSnapsToEnds)),
        MakeFormField(Kind::Integer, "backgroundValue", "背景灰度值(150--250):", std::to_string(s.backgroundValue)),
        MakeFormField(Kind::Check, "blackBackground", "黑色背景", flag(s.blackBackground)),
        MakeFormField(Kind::Real, "curvatureFactor", "矢量曲率系数(0.8--1.2):", std::to_string(s.curvatureFactor)),
    };
    return form;
}

std::optional<Settings> SettingsFromConfigurationForm(const Form& form, const Settings& current) {
    // Starting from the current settings carries over the fields that are not on the form
    // (regionMode, spurLength, unassigned14).
    Settings s = current;
    // A key missing from the form gives nullopt, and that rejects the whole form at the combined
    // check.
    auto value = [&](const char* key) -> std::optional<std::string> {
        const FormField* f = form.find(key);
        if (!f) return std::nullopt;
        return f->value;
    };
    // A radio answer is one of its choices, or the value shown when the current setting
    // lies outside the group (left as it was).
    auto radio = [&](const char* key, int choices, long long shown) -> std::optional<long long> {
        auto v = value(key);
        if (!v) return std::nullopt;
        // Parsed over the full int32 range so that an out-of-group current value can be
        // recognised.
        auto i = parseInteger(*v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        // For example a crossingTreatment of 5 loaded from the file (loading corrects only
        // negatives) is shown as 5; answering 5 keeps it, answering 4 is rejected.
        if (!i || ((*i < 0 || *i >= choices) && *i != shown)) return std::nullopt;
        return i;
    };
    auto integer = [&](const char* key, long long lo, long long hi) -> std::optional<long long> {
        auto v = value(key);
        return v ? parseInteger(*v, lo, hi) : std::nullopt;
    };
    // Only the exact texts "0" and "1" are accepted; "yes" or " 1" fail.
    auto check = [&](const char* key) -> std::optional<int32_t> {
        auto v = value(key);
        if (!v || (*v != "0" && *v != "1")) return std::nullopt;
        return *v == "1" ? 1 : 0;
    };

    auto mapType = radio("mapType", 4, current.mapType);
    auto crossing = radio("crossingTreatment", 3, current.crossingTreatment);
    const int shownRange = scaleRangeOf(current.mapScale);
    // The shown value is computed the same way ConfigurationForm computed it, so an unchanged
    // answer matches it.
    auto scaleRange = radio("mapScale", 3, shownRange >= 0 ? shownRange : current.mapScale);
    // The upper bound is int16 max, so the later cast to int16_t cannot wrap.
    auto maxGap = integer("maxGap", 0, std::numeric_limits<int16_t>::max());
    auto maxShort = integer("maxShortLine", 0, std::numeric_limits<int16_t>::max());
    auto autosave = integer("autosaveEdits", 0, std::numeric_limits<int32_t>::max());
    auto background = integer("backgroundValue", 150, 250);
    auto snapHV = check("snapHorizontalVertical");
    auto snapRA = check("snapRightAngles");
    auto save = check("saveConfiguration");
    auto penSnap = check("penSnapsToEnds");
    auto black = check("blackBackground");
    auto curvatureText = value("curvatureFactor");
    auto curvature = curvatureText ? parseReal(*curvatureText) : std::nullopt;
    // All or nothing: one bad field returns nullopt and none of the parsed values are applied.
    if (!mapType || !crossing || !scaleRange || !maxGap || !maxShort || !autosave || !background || !snapHV ||
        !snapRA || !save || !penSnap || !black || !curvature)
        return std::nullopt;

    s.mapType = static_cast<int16_t>(*mapType);
    s.crossingTreatment = static_cast<int16_t>(*crossing);
    s.maxGap = static_cast<int16_t>(*maxGap);
    s.maxShortLine = static_cast<int16_t>(*maxShort);
    s.snapHorizontalVertical = *snapHV;
    s.snapRightAngles = *snapRA;
    // For example scale code 4 shows range 1; answering 1 keeps 4, answering 2 sets 5. With an
    // out-of-range code of 9, the echoed 9 is not below 3, so the scale is left as it was.
    if (*scaleRange != shownRange && *scaleRange >= 0 && *scaleRange < 3) s.mapScale = kScaleRangeFirst[*scaleRange];
    s.saveConfiguration = *save;
    s.autosaveEdits = static_cast<int32_t>(*autosave);
    s.penSnapsToEnds = *penSnap;
    s.backgroundValue = static_cast<int32_t>(*background);
    s.blackBackground = *black;
    s.curvatureFactor = *curvature;
    // The character size is reset on every confirmation, whatever it was.
    s.charSize = 0;
    return s;
}

ConfigurationOutcome RunConfigurationCommand(Operator& op, Settings& settings,
                                             const std::filesystem::path& settingsDir) {
    Form form = ConfigurationForm(settings);
    // A cancelled form returns before parsing, so `settings` is left untouched.
    if (!op.fillForm(form)) return ConfigurationOutcome::Cancelled;
    auto updated = SettingsFromConfigurationForm(form, settings);
    if (!updated) {
        // A rejected form changes nothing: `settings` is assigned only after parsing succeeds.
        op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
        return ConfigurationOutcome::Rejected;
    }
    settings = *updated;
    // The result of SaveSettings is ignored; the new settings stay applied in memory either way.
    if (settings.saveConfiguration) SaveSettings(settings, settingsDir);
    return ConfigurationOutcome::Applied;
}

}  // namespace kestrik

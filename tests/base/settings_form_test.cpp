/*
 * Tests the configuration command. ConfigurationForm renders Settings as a form of text fields,
 * and SettingsFromConfigurationForm parses an edited form back into a new Settings, or into
 * nothing when any value is unacceptable. RunConfigurationCommand shows the form through the
 * operator and applies the answer. It saves the block only when saveConfiguration ends up set, and
 * reports Applied, Cancelled or Rejected. The scripted operator supplies each form answer as
 * name/value pairs, or nullopt for a cancel.
 */
#include "base/settings_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;
using Answers = std::vector<std::pair<std::string, std::string>>;

// Sets charSize, spurLength and regionMode, which the form does not show, so the tests can see
// which of them survive a confirm.
Settings nonDefault() {
    Settings s;
    s.charSize = 12;
    s.spurLength = 30;
    s.regionMode = 2;
    s.mapScale = 4;
    return s;
}

TEST(ConfigurationCommandTest, FormShowsTheCurrentValues) {
    Settings s = nonDefault();
    s.maxGap = 31;
    s.blackBackground = 0;
    s.curvatureFactor = 0.85f;
    Form f = ConfigurationForm(s);
    EXPECT_EQ(f.find("maxGap")->value, "31");
    EXPECT_EQ(f.find("blackBackground")->value, "0");
    EXPECT_EQ(f.find("crossingTreatment")->value, "1");
    // The form field holds the index of a scale range, not the scale itself.
    EXPECT_EQ(f.find("mapScale")->value, "1");  // 1:10000 is in the second range
    EXPECT_NEAR(f.find("curvatureFactor")->realValue(), 0.85, 1e-6);
    EXPECT_EQ(f.find("charSize"), nullptr);  // the auto-vectorization dialog's
}

TEST(ConfigurationCommandTest, ConfirmWithSavingOffChangesMemoryOnly) {
    TempDir tmp;
    ScriptedOperator op;
    op.formAnswers.push_back(Answers{{"maxGap", "25"}, {"snapRightAngles", "1"}, {"backgroundValue", "200"}});
    Settings s = nonDefault();
    EXPECT_EQ(RunConfigurationCommand(op, s, tmp.path()), ConfigurationOutcome::Applied);
    EXPECT_EQ(s.maxGap, 25);
    EXPECT_EQ(s.snapRightAngles, 1);
    EXPECT_EQ(s.backgroundValue, 200);
    // Applying resets charSize to 0, while the other fields outside the form below keep their
    // values.
    EXPECT_EQ(s.charSize, 0);
    // Fields that are not on the form stay.
    EXPECT_EQ(s.spurLength, 30);
    EXPECT_EQ(s.regionMode, 2);
    EXPECT_EQ(s.mapScale, 4);
    // No file is written and no message shown when saving is off.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "kestrik.ini"));
    EXPECT_TRUE(op.messages.empty());
}

TEST(ConfigurationCommandTest, ConfirmWithSavingOnWritesTheBlock) {
    TempDir tmp;
    ScriptedOperator op;
    op.formAnswers.push_back(Answers{{"saveConfiguration", "1"}, {"curvatureFactor", "1.1"}});
    Settings s = nonDefault();
    ASSERT_EQ(RunConfigurationCommand(op, s, tmp.path() / "new"), ConfigurationOutcome::Applied);
    EXPECT_FLOAT_EQ(s.curvatureFactor, 1.1f);
    // The target directory does not exist beforehand. Reading it back gives exactly the applied
    // settings, saveConfiguration included.
    EXPECT_EQ(LoadSettings(ConfigPaths::InDirectory(tmp.path() / "new")), s);
}

TEST(ConfigurationCommandTest, CancelLeavesEverything) {
    ScriptedOperator op;
    // A nullopt answer stands for the operator cancelling the form.
    op.formAnswers.push_back(std::nullopt);
    Settings s = nonDefault();
    EXPECT_EQ(RunConfigurationCommand(op, s, {}), ConfigurationOutcome::Cancelled);
    EXPECT_EQ(s, nonDefault());
}

TEST(ConfigurationCommandTest, UnacceptableValuesAreReportedAndChangeNothing) {
    const Answers bad[] = {
        {{"backgroundValue", "100"}},  {{"backgroundValue", "251"}}, {{"maxGap", "12abc"}},
        {{"maxGap", "40000"}},         {{"maxGap", "-1"}},           {{"autosaveEdits", ""}},
        {{"curvatureFactor", "nan"}},  {{"curvatureFactor", "x"}},   {{"mapType", "4"}},
        {{"crossingTreatment", "-1"}}, {{"snapRightAngles", "2"}},   {{"mapScale", "3"}},
    };
    for (const auto& answer : bad) {
        ScriptedOperator op;
        op.formAnswers.push_back(answer);
        Settings s = nonDefault();
        s.saveConfiguration = 1;
        TempDir tmp;
        EXPECT_EQ(RunConfigurationCommand(op, s, tmp.path()), ConfigurationOutcome::Rejected) << answer[0].first;
        // A rejection shows one message, keeps s whole (charSize stays 12), and writes nothing
        // even though saving was on.
        EXPECT_EQ(op.messageTexts(), std::vector<std::string>{"输入值错!"}) << answer[0].first;
        EXPECT_EQ(s.charSize, 12) << answer[0].first;
        EXPECT_FALSE(std::filesystem::exists(tmp.path() / "kestrik.ini"));
    }
}

TEST(ConfigurationCommandTest, ScaleRangeKeepsOrSetsTheScale) {
    struct Case {
        int32_t before;
        const char* range;
        int32_t after;
    };
    const Case cases[] = {
        {4, "1", 4},               // unchanged range keeps 1:10000
        {6, "2", 6},               // 1:50000 stays
        {1, "0", 1}, {4, "0", 0},  // another range: its largest scale
        {0, "1", 3}, {2, "2", 5},
    };
    for (const auto& c : cases) {
        Settings s;
        s.mapScale = c.before;
        Form f = ConfigurationForm(s);
        f.find("mapScale")->value = c.range;
        auto out = SettingsFromConfigurationForm(f, s);
        ASSERT_TRUE(out) << c.before << " " << c.range;
        EXPECT_EQ(out->mapScale, c.after) << c.before << " " << c.range;
    }
}

TEST(ConfigurationCommandTest, CrossingTreatmentOfTheVectorizationDialogSurvivesAnUntouchedForm) {
    Settings s;
    s.crossingTreatment = 4;  // only the auto-vectorization dialog offers it
    // Value 4 is not among the form's choices, yet returning the form unchanged must not overwrite
    // it.
    auto out = SettingsFromConfigurationForm(ConfigurationForm(s), s);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->crossingTreatment, 4);
}

}  // namespace
}  // namespace kestrik

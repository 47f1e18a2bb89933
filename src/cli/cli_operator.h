// The operator of kestrik-cli: messages go to standard error, and every question is
// answered from what the command line said. A question with no answer given is an
// error that names what was missing, never a silent default.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "base/operator.h"

namespace kestrik::cli {

class MissingAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CliOperator : public Operator {
public:
    // Answers keyed by form-field key, prompt label or yes/no text.
    void setAnswer(const std::string& key, const std::string& value) { m_answers[key] = value; }
    // Yes/no questions with no specific answer take this one, when set.
    void setDefaultYes(bool yes) { m_defaultYes = yes ? 1 : 0; }
    void setQuiet(bool quiet) { m_quiet = quiet; }

    void message(std::string_view text, MessageIcon icon) override;
    bool askYesNo(std::string_view text) override;
    std::optional<std::string> prompt(std::string_view label, std::string_view defaultValue) override;
    bool fillForm(Form& form) override;
    std::optional<std::string> chooseFile(const FileChoice& choice) override;
    void setStatus(int pane, std::string_view text) override;
    void setWaitCursor(bool) override {}

    int errorCount() const { return m_errors; }

private:
    std::map<std::string, std::string, std::less<>> m_answers;
    int m_defaultYes = -1;
    bool m_quiet = false;
    int m_errors = 0;
    std::string m_lastProgress;  // on a terminal: the line last shown
    std::string m_lastLabel;     // in a log: the stage and percentage last seen
    long m_lastPercent = -1;
};

}  // namespace kestrik::cli

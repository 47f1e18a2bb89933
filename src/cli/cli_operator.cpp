/*
 * Implements `Operator` for the command line: every question is looked up by its key, label, text
 * or title in `m_answers`, which the command fills through setAnswer before running. Messages and
 * progress go to standard error. A yes/no question without an answer falls back to the default set
 * by setDefaultYes, and otherwise throws `MissingAnswer`, as does a file choice without an answer.
 * Progress and messages share `m_lastProgress`, so that a message first ends an unfinished
 * progress line on a terminal.
 */
#include "cli/cli_operator.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kestrik::cli {

void CliOperator::message(std::string_view text, MessageIcon icon) {
    const char* tag = icon == MessageIcon::Error ? "error: " : icon == MessageIcon::Warning ? "warning: " : "";
    // Counts error messages so that the command can read errorCount afterwards.
    if (icon == MessageIcon::Error) ++m_errors;
    // On a terminal the progress line has no newline of its own; one is written here so the
    // message does not overwrite it.
    if (!m_lastProgress.empty()) {
        std::fputc('\n', stderr);
        m_lastProgress.clear();
    }
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
}

bool CliOperator::askYesNo(std::string_view text) {
    // Only "yes" and "1" mean yes; any other given answer means no.
    if (auto it = m_answers.find(text); it != m_answers.end()) return it->second == "yes" || it->second == "1";
    if (m_defaultYes >= 0) return m_defaultYes == 1;
    throw MissingAnswer("the command needs an answer to: " + std::string(text));
}

std::optional<std::string> CliOperator::prompt(std::string_view label, std::string_view defaultValue) {
    // Never returns nullopt: an unanswered prompt takes its default value.
    if (auto it = m_answers.find(label); it != m_answers.end()) return it->second;
    return std::string(defaultValue);
}

// Always confirms the form; fields without an answer keep the values the form was filled with.
bool CliOperator::fillForm(Form& form) {
    for (auto& f : form.fields)
        if (auto it = m_answers.find(f.key); it != m_answers.end()) f.value = it->second;
    return true;
}

std::optional<std::string> CliOperator::chooseFile(const FileChoice& choice) {
    if (auto it = m_answers.find(choice.title); it != m_answers.end()) return it->second;
    throw MissingAnswer("the command needs a file name for: " + choice.title);
}

void CliOperator::setStatus(int pane, std::string_view text) {
    // Only pane 3 is shown, and nothing at all when quiet.
    if (m_quiet || pane != 3) return;
    if (text == m_lastProgress) return;
    // The terminal check is made once per process.
    static const bool terminal = isatty(fileno(stderr)) != 0;
    if (terminal) {
        // One line, rewritten in place.
        m_lastProgress.assign(text);
        std::fprintf(stderr, "\r%.*s", static_cast<int>(text.size()), text.data());
        std::fflush(stderr);
        return;
    }
    // Into a log: one line when a stage starts and at every quarter, not one per percent.
    size_t cut = text.size();
    if (cut > 0 && text[cut - 1] == '%') --cut;
    size_t digits = cut;
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
    const std::string_view label = text.substr(0, digits);
    const long percent = digits < cut ? std::strtol(std::string(text.substr(digits, cut - digits)).c_str(), nullptr, 10) : 0;
    // A repeat of the same label and percentage prints nothing.
    if (m_lastLabel == label && percent == m_lastPercent) return;
    // A changed label, or a percentage lower than the last one, counts as a new stage.
    const bool newStage = m_lastLabel != label || percent < m_lastPercent;
    m_lastLabel.assign(label);
    m_lastPercent = percent;
    // Inside a stage, only 0, 25, 50, 75 and 100 print; for example "Tracing 37%" after "Tracing
    // 30%" prints nothing.
    if (!newStage && percent % 25 != 0) return;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace kestrik::cli

#include "cli/cli_operator.h"

#include <cstdio>

namespace kestrik::cli {

void CliOperator::message(std::string_view text, MessageIcon icon) {
    const char* tag = icon == MessageIcon::Error ? "error: " : icon == MessageIcon::Warning ? "warning: " : "";
    if (icon == MessageIcon::Error) ++m_errors;
    if (!m_lastProgress.empty()) {
        std::fputc('\n', stderr);
        m_lastProgress.clear();
    }
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
}

bool CliOperator::askYesNo(std::string_view text) {
    if (auto it = m_answers.find(text); it != m_answers.end()) return it->second == "yes" || it->second == "1";
    if (m_defaultYes >= 0) return m_defaultYes == 1;
    throw MissingAnswer("the command needs an answer to: " + std::string(text));
}

std::optional<std::string> CliOperator::prompt(std::string_view label, std::string_view defaultValue) {
    if (auto it = m_answers.find(label); it != m_answers.end()) return it->second;
    return std::string(defaultValue);
}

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
    if (m_quiet || pane != 3) return;
    if (text == m_lastProgress) return;
    m_lastProgress.assign(text);
    std::fprintf(stderr, "\r%.*s", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace kestrik::cli

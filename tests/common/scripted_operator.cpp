/*
 * Implements the Operator interface for tests. Each question records what was asked, then takes
 * the next answer from the queue the test filled. An empty queue fails the test through
 * ADD_FAILURE and gives a refusal (false or nullopt), so the code under test takes its cancel
 * path. Messages, status texts and wait-cursor calls are only recorded.
 */
#include "common/scripted_operator.h"

#include <gtest/gtest.h>

namespace kestrik::testing {

void ScriptedOperator::message(std::string_view text, MessageIcon icon) { messages.push_back({std::string(text), icon}); }

bool ScriptedOperator::askYesNo(std::string_view text) {
    questions.emplace_back(text);
    if (yesNoAnswers.empty()) {
        ADD_FAILURE() << "unexpected yes/no question: " << text;
        return false;
    }
    bool a = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return a;
}

// The default value is ignored; only the queued answer counts.
std::optional<std::string> ScriptedOperator::prompt(std::string_view label, std::string_view) {
    questions.emplace_back(label);
    if (promptAnswers.empty()) {
        ADD_FAILURE() << "unexpected prompt: " << label;
        return std::nullopt;
    }
    auto a = promptAnswers.front();
    promptAnswers.pop_front();
    return a;
}

bool ScriptedOperator::fillForm(Form& form) {
    formsShown.push_back(form.title);
    if (formAnswers.empty()) {
        ADD_FAILURE() << "unexpected form: " << form.title;
        return false;
    }
    auto a = formAnswers.front();
    formAnswers.pop_front();
    // A nullopt answer cancels: the title is already in formsShown, but no field changes.
    if (!a) return false;
    for (const auto& [key, value] : *a) {
        FormField* f = form.find(key);
        if (!f) {
            ADD_FAILURE() << "form " << form.title << " has no field " << key;
            // An unknown key fails the test, but the remaining keys are still applied and the form
            // still confirms.
            continue;
        }
        f->value = value;
    }
    return true;
}

std::optional<std::string> ScriptedOperator::chooseFile(const FileChoice& choice) {
    questions.push_back(choice.title);
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file choice: " << choice.title;
        return std::nullopt;
    }
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

void ScriptedOperator::setStatus(int pane, std::string_view text) {
    // Panes outside 0 to 3 are ignored, matching the four recorded lists.
    if (pane >= 0 && pane < 4) status[pane].emplace_back(text);
}

void ScriptedOperator::setWaitCursor(bool on) {
    // The depth is the number of on calls minus off calls, so nesting shows in the maximum: two
    // ons then two offs leave depth 0 and maximum 2.
    waitCursorDepth += on ? 1 : -1;
    if (waitCursorDepth > waitCursorMaxDepth) waitCursorMaxDepth = waitCursorDepth;
}

std::vector<std::string> ScriptedOperator::messageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

// Compares whole texts only, not substrings.
bool ScriptedOperator::saw(std::string_view text) const {
    for (const auto& m : messages)
        if (m.text == text) return true;
    return false;
}

}  // namespace kestrik::testing

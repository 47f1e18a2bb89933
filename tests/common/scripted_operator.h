// A test operator: records every message, status text and question, and answers
// from queues the test fills beforehand. An unexpected question fails the test.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/operator.h"

namespace kestrik::testing {

class ScriptedOperator : public Operator {
public:
    struct Message {
        std::string text;
        MessageIcon icon;
    };

    // Queued answers, consumed in order.
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<std::string>> promptAnswers;
    // A form answer sets the listed keys and confirms; nullopt cancels the form.
    std::deque<std::optional<std::vector<std::pair<std::string, std::string>>>> formAnswers;
    std::deque<std::optional<std::string>> fileAnswers;

    // What happened.
    std::vector<Message> messages;
    std::vector<std::string> questions;  // yes/no texts and prompt labels, in order
    std::vector<std::string> formsShown;  // form titles
    std::vector<std::string> status[4];  // every text written to each pane
    int waitCursorDepth = 0;
    int waitCursorMaxDepth = 0;

    void message(std::string_view text, MessageIcon icon) override;
    bool askYesNo(std::string_view text) override;
    std::optional<std::string> prompt(std::string_view label, std::string_view defaultValue) override;
    bool fillForm(Form& form) override;
    std::optional<std::string> chooseFile(const FileChoice& choice) override;
    void setStatus(int pane, std::string_view text) override;
    void setWaitCursor(bool on) override;

    // Texts of all messages, for compact assertions.
    std::vector<std::string> messageTexts() const;
    bool saw(std::string_view text) const;
};

}  // namespace kestrik::testing

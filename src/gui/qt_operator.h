// The Operator of the workstation: Qt message boxes, input dialogs, form dialogs, file
// dialogs, the status-bar panes and the wait cursor.
#pragma once

#include <QString>
#include <functional>

#include "base/operator.h"

class QWidget;
class QLabel;

namespace kestrik {

class QtOperator : public Operator {
public:
    explicit QtOperator(QWidget* parent) : m_parent(parent) {}

    void message(std::string_view text, MessageIcon icon) override;
    bool askYesNo(std::string_view text) override;
    std::optional<std::string> prompt(std::string_view label, std::string_view defaultValue) override;
    bool fillForm(Form& form) override;
    std::optional<std::string> chooseFile(const FileChoice& choice) override;
    void setStatus(int pane, std::string_view text) override;
    void setWaitCursor(bool on) override;

    // Panes 0..3 of the status bar.
    QLabel* panes[4] = {nullptr, nullptr, nullptr, nullptr};

    // "desc|pattern|desc|pattern||" to Qt's "desc (pattern);;desc (pattern)".
    static QString qtFilter(const std::string& filter);

private:
    QWidget* m_parent;
};

}  // namespace kestrik

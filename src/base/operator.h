// The person at the workstation, as the core sees them.
//
// The core never shows a window. Everything it asks of, or tells, the operator goes
// through this interface: messages with an icon, yes/no questions, single-value
// prompts, multi-field forms, file choices, status-bar panes and progress, and the
// wait cursor. The GUI answers with Qt dialogs, kestrik-cli from its command-line
// options, and the tests from a scripted queue.
//
// Every text passed here is already the text the operator sees (UTF-8), normally
// taken from the message table (message_text.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrik {

enum class MessageIcon { Information, Warning, Error, Question };

// One labelled field of a form. `value` holds the default on the way in and the
// operator's answer on the way out, always as text: integers and reals in their
// decimal form, check boxes as "0"/"1", radio groups as the index of the chosen
// choice.
struct FormField {
    enum class Kind { Text, Integer, Real, Check, Radio, Label };
    Kind kind = Kind::Text;
    std::string key;                   // stable name used by code and by the CLI
    std::string label;                 // what the operator reads
    std::string value;                 // default in, answer out
    std::vector<std::string> choices;  // radio group labels
    bool enabled = true;

    int intValue() const;
    double realValue() const;
    bool checked() const { return value == "1"; }
};

// A field of the given kind with its default value (and its choices for a radio group).
FormField MakeFormField(FormField::Kind kind, std::string key, std::string label, std::string value,
                        std::vector<std::string> choices = {});

// A dialog described as data.
struct Form {
    std::string title;
    std::vector<FormField> fields;

    FormField* find(std::string_view key);
    const FormField* find(std::string_view key) const;
};

// Names the form's confirm and cancel buttons ("继续" / "退出" instead of OK and
// Cancel). They travel as two label fields with the keys kFormOkKey and
// kFormCancelKey, which a dialog shows as its buttons rather than as rows.
inline constexpr const char* kFormOkKey = "button.ok";
inline constexpr const char* kFormCancelKey = "button.cancel";
void SetFormButtons(Form& form, std::string ok, std::string cancel);

struct FileChoice {
    bool save = false;  // a save dialog (may name a new file) or an open dialog
    std::string title;
    std::string filter;  // e.g. "Vector files (*.vec)|*.vec|All files (*.*)|*.*"
    std::string defaultName;
    // Save dialogs: added to a name typed without extension (before the dialog's
    // overwrite question, so that question is about the file that will be written).
    std::string defaultExtension;
    // Save dialogs: ask before replacing an existing file (false when the command
    // asks its own question).
    bool confirmOverwrite = true;
};

class Operator {
public:
    virtual ~Operator() = default;

    virtual void message(std::string_view text, MessageIcon icon = MessageIcon::Information) = 0;
    // true for yes.
    virtual bool askYesNo(std::string_view text) = 0;
    // A single value; nullopt when the operator cancels.
    virtual std::optional<std::string> prompt(std::string_view label, std::string_view defaultValue) = 0;
    // Fills the form's values; false when the operator cancels (values then untouched).
    virtual bool fillForm(Form& form) = 0;
    // A path; nullopt when the operator cancels.
    virtual std::optional<std::string> chooseFile(const FileChoice& choice) = 0;
    // Status-bar panes 0..3; long operations write their progress into pane 3.
    virtual void setStatus(int pane, std::string_view text) = 0;
    virtual void setWaitCursor(bool on) = 0;

    // Progress in pane 3 as "<label><percent>%", the form every long operation uses.
    void progress(std::string_view label, long percent);
};

// An operator for unattended runs (benchmarks, seed corpora): every form and prompt is
// answered with its defaults, every yes/no with no, no file is chosen, and nothing is
// shown or recorded.
class DefaultsOperator : public Operator {
public:
    void message(std::string_view, MessageIcon) override {}
    bool askYesNo(std::string_view) override { return false; }
    std::optional<std::string> prompt(std::string_view, std::string_view defaultValue) override {
        return std::string(defaultValue);
    }
    bool fillForm(Form&) override { return true; }
    std::optional<std::string> chooseFile(const FileChoice&) override { return std::nullopt; }
    void setStatus(int, std::string_view) override {}
    void setWaitCursor(bool) override {}
};

// Shows the wait cursor for the lifetime of the object.
class WaitCursor {
public:
    explicit WaitCursor(Operator& op) : m_op(op) { m_op.setWaitCursor(true); }
    ~WaitCursor() { m_op.setWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    Operator& m_op;
};

}  // namespace kestrik

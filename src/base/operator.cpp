/*
 * Implements the non-virtual helpers of the operator interface: typed reads of a form field's
 * text, field lookup by key, the progress line and the button label fields.
 */
#include "base/operator.h"

#include <cstdlib>
#include <string>

namespace kestrik {

// strtol reads leading digits and stops at the first other character, so "12abc" gives 12 and text
// with no number gives 0.
int FormField::intValue() const { return static_cast<int>(std::strtol(value.c_str(), nullptr, 10)); }

double FormField::realValue() const { return std::strtod(value.c_str(), nullptr); }

FormField MakeFormField(FormField::Kind kind, std::string key, std::string label, std::string value,
                        std::vector<std::string> choices) {
    FormField f;
    f.kind = kind;
    f.key = std::move(key);
    f.label = std::move(label);
    f.value = std::move(value);
    f.choices = std::move(choices);
    return f;
}

FormField* Form::find(std::string_view key) {
    for (auto& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

const FormField* Form::find(std::string_view key) const {
    for (const auto& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

void Operator::progress(std::string_view label, long percent) {
    std::string text(label);
    text += std::to_string(percent);
    text += '%';
    setStatus(3, text);
}

// Both are appended after the form's existing fields, as Label fields with an empty value.
void SetFormButtons(Form& form, std::string ok, std::string cancel) {
    form.fields.push_back(MakeFormField(FormField::Kind::Label, kFormOkKey, std::move(ok), ""));
    form.fields.push_back(MakeFormField(FormField::Kind::Label, kFormCancelKey, std::move(cancel), ""));
}

}  // namespace kestrik

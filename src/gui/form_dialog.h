// A dialog built from a Form description: one row per field (line edits for text and
// numbers, check boxes, radio groups, labels), OK and Cancel.
#pragma once

#include <QDialog>
#include <vector>

#include "base/operator.h"

class QWidget;

namespace kestrik {

class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(Form& form, QWidget* parent = nullptr);
    // Copies the widgets' values into the form.
    void collect();

private:
    Form& m_form;
    std::vector<QWidget*> m_editors;  // one per field (null for labels)
};

}  // namespace kestrik

/*
 * Builds a modal dialog from a Form and writes the edited values back into it. The constructor
 * makes one widget per field, in field order, and stores it in m_editors at the same index, so
 * collect() can walk the fields and the editors together. Fields with the OK or Cancel key are not
 * shown as rows; their labels only rename the two buttons. After the dialog is accepted, collect()
 * stores every value as text: the line edit's text, '1' or '0' for a check box, or the index of
 * the checked radio button.
 */
#include "gui/form_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace kestrik {

FormDialog::FormDialog(Form& form, QWidget* parent) : QDialog(parent), m_form(form) {
    setWindowTitle(QString::fromStdString(form.title));
    auto* outer = new QVBoxLayout(this);
    // The fields scroll when a long form is taller than the screen; the buttons stay.
    auto* page = new QWidget;
    auto* rows = new QFormLayout(page);
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    for (const FormField& f : form.fields) {
        const QString label = QString::fromStdString(f.label);
        QWidget* editor = nullptr;
        switch (f.kind) {
            case FormField::Kind::Label:
                // Labels get no editor. Fields with the OK or Cancel key are skipped here because
                // their text goes onto the buttons below.
                if (f.key != kFormOkKey && f.key != kFormCancelKey) rows->addRow(new QLabel(label));
                break;
            case FormField::Kind::Check: {
                auto* box = new QCheckBox(label);
                box->setChecked(f.checked());
                rows->addRow(box);
                editor = box;
                break;
            }
            case FormField::Kind::Radio: {
                auto* group = new QGroupBox(label);
                auto* lay = new QVBoxLayout(group);
                auto* buttons = new QButtonGroup(group);
                int i = 0;
                for (const std::string& c : f.choices) {
                    auto* rb = new QRadioButton(QString::fromStdString(c));
                    buttons->addButton(rb, i);
                    // The field's value holds the checked choice's index as text, the same index
                    // used as the button id. atoi gives 0 for text that is not a number, so such a
                    // value checks the first choice.
                    if (i == std::atoi(f.value.c_str())) rb->setChecked(true);
                    lay->addWidget(rb);
                    ++i;
                }
                rows->addRow(group);
                editor = group;
                break;
            }
            default: {
                auto* edit = new QLineEdit(QString::fromStdString(f.value));
                if (f.kind == FormField::Kind::Integer) edit->setValidator(new QIntValidator(edit));
                if (f.kind == FormField::Kind::Real) {
                    auto* v = new QDoubleValidator(edit);
                    // The C locale makes the validator accept '.' as the decimal separator
                    // whatever the system locale is.
                    v->setLocale(QLocale::c());
                    edit->setValidator(v);
                }
                rows->addRow(label, edit);
                editor = edit;
                break;
            }
        }
        // Only real editors are touched; labels leave a null entry.
        if (editor) editor->setEnabled(f.enabled);
        if (editor) editor->setObjectName(QString::fromStdString(f.key));
        // This runs for every field, labels included, so m_editors[i] always belongs to
        // m_form.fields[i]. collect() relies on this pairing.
        m_editors.push_back(editor);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const FormField* okText = form.find(kFormOkKey);
    const FormField* cancelText = form.find(kFormCancelKey);
    box->button(QDialogButtonBox::Ok)->setText(okText ? QString::fromStdString(okText->label) : QStringLiteral("确定"));
    box->button(QDialogButtonBox::Cancel)
        ->setText(cancelText ? QString::fromStdString(cancelText->label) : QStringLiteral("取消"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(box);
    // Show the whole page when it fits on the screen, else as much as fits.
    const QSize want = page->sizeHint();
    int room = want.height();
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        room = std::min(room, screen->availableGeometry().height() - box->sizeHint().height() - 80);
    // The scroll bar's width is added so that a vertical bar, when shown, does not cover the
    // fields. The 120 floor keeps a few rows visible on very small screens.
    scroll->setMinimumSize(want.width() + scroll->verticalScrollBar()->sizeHint().width(), std::max(120, room));
}

void FormDialog::collect() {
    for (size_t i = 0; i < m_form.fields.size(); ++i) {
        FormField& f = m_form.fields[i];
        QWidget* w = m_editors[i];
        // Label fields have no editor and keep their value.
        if (!w) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) f.value = e->text().toStdString();
        if (auto* c = qobject_cast<QCheckBox*>(w)) f.value.assign(1, c->isChecked() ? '1' : '0');
        // The value becomes the position of the checked button among the group's radio children.
        // If no button is checked, the old value stays.
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const auto buttons = g->findChildren<QRadioButton*>();
            for (int k = 0; k < buttons.size(); ++k)
                if (buttons[k]->isChecked()) f.value = std::to_string(k);
        }
    }
}

}  // namespace kestrik

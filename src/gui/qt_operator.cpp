/*
 * Implements the operator interface with modal Qt dialogs parented to one widget, plus the
 * status-bar labels and the application's override cursor. File choices run their filter through
 * qtFilter to reach Qt's format. For saves offering several kinds, SuffixOfFilter gives a bare
 * name the chosen kind's extension, both while the dialog is open and again after it closes.
 */
#include "gui/qt_operator.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "gui/form_dialog.h"

namespace kestrik {

namespace {
// Builds the QString from the view's length, so the text need not be null-terminated.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

void QtOperator::message(std::string_view text, MessageIcon icon) {
    QMessageBox box(m_parent);
    box.setWindowTitle(QStringLiteral("Kestrik"));
    box.setText(Q(text));
    switch (icon) {
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // The single button, and the yes and no buttons below, carry localised captions in place of
    // Qt's defaults.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool QtOperator::askYesNo(std::string_view text) {
    QMessageBox box(m_parent);
    box.setWindowTitle(QStringLiteral("Kestrik"));
    box.setText(Q(text));
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtOperator::prompt(std::string_view label, std::string_view defaultValue) {
    bool ok = false;
    const QString v =
        QInputDialog::getText(m_parent, QStringLiteral("Kestrik"), Q(label), QLineEdit::Normal, Q(defaultValue), &ok);
    // Cancel yields no value, while accepting an empty field yields an empty string.
    if (!ok) return std::nullopt;
    return v.toStdString();
}

bool QtOperator::fillForm(Form& form) {
    FormDialog dlg(form, m_parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    // The form is written back only when the dialog is accepted; a cancelled dialog leaves it
    // untouched.
    dlg.collect();
    return true;
}

QString QtOperator::qtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    // Entries are read as description and pattern pairs, and an empty description ends the list:
    // "Images|*.bmp;*.tif|All|*.*||" gives "Images (*.bmp *.tif);;All (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i], pattern);
    }
    return out.join(QStringLiteral(";;"));
}

namespace {
// The extension a save dialog's name filter gives a bare name: that of its first
// pattern, none when the pattern matches every extension ("*.*").
QString SuffixOfFilter(const QString& nameFilter) {
    // The last pair of parentheses is used, so a description with brackets of its own still works;
    // "Images (*.bmp *.tif)" gives "bmp" and "All (*.*)" gives none.
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('(')), close = nameFilter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return {};
    const QString first = nameFilter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QStringLiteral("*.")) || first.indexOf(QLatin1Char('*'), 1) >= 0) return {};
    return first.mid(2);
}
}  // namespace

std::optional<std::string> QtOperator::chooseFile(const FileChoice& choice) {
    QFileDialog dialog(m_parent, QString::fromStdString(choice.title), QString::fromStdString(choice.defaultName),
                       qtFilter(choice.filter));
    if (choice.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!choice.defaultExtension.empty()) {
            dialog.setDefaultSuffix(QString::fromStdString(choice.defaultExtension));
        } else {
            // Several kinds to save as: a bare name takes the chosen kind's extension.
            dialog.setDefaultSuffix(SuffixOfFilter(dialog.selectedNameFilter()));
            // The lambda holds the dialog by reference; the dialog is also the connection's
            // context object, so the connection ends with the dialog.
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                    [&dialog](const QString& f) { dialog.setDefaultSuffix(SuffixOfFilter(f)); });
        }
        // Qt's own replace prompt runs only when the choice asks for confirmation.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !choice.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly);
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // No selection, or an empty path, counts as a cancel.
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    QString path = files.first();
    if (choice.save && choice.defaultExtension.empty() && QFileInfo(path).suffix().isEmpty()) {
        // A kind chosen without the dialog telling us (no filterSelected): add its
        // extension now, and ask before replacing a file of that name.
        const QString suffix = SuffixOfFilter(dialog.selectedNameFilter());
        if (!suffix.isEmpty()) {
            path += QLatin1Char('.') + suffix;
            if (choice.confirmOverwrite && QFileInfo::exists(path) &&
                !askYesNo(QStringLiteral("%1 已存在。\n要替换它吗?").arg(path).toStdString()))
                return std::nullopt;
        }
    }
    return path.toStdString();
}

void QtOperator::setStatus(int pane, std::string_view text) {
    // Panes outside 0..3 and panes that have no label are ignored.
    if (pane < 0 || pane > 3 || !panes[pane]) return;
    panes[pane]->setText(Q(text));
}

void QtOperator::setWaitCursor(bool on) {
    // Qt stacks override cursors, so each call with true needs one matching call with false.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace kestrik

// kestrik [FILE]: the workstation. Opens FILE (a raster or a vector file) when given.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <cstring>

#include "base/config_paths.h"
#include "base/message_text.h"
#include "gui/main_window.h"
#include "gui/sheet_view.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrik"));
    // Qt's own dialogs (files, colours, printing, standard buttons) in Chinese too,
    // when Qt's translations are installed.
    QTranslator qtTexts;
    if (kestrik::MessageLanguage() == kestrik::Language::Chinese &&
        qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    // The Chinese texts need a CJK font; prefer the Noto CJK family when installed.
    for (const char* family : {"Noto Sans CJK SC", "Noto Serif CJK SC"}) {
        if (QFontDatabase::families().contains(QString::fromLatin1(family))) {
            QFont f(QString::fromLatin1(family));
            f.setPointSize(10);
            QApplication::setFont(f);
            break;
        }
    }

    QString file;
    QString screenshot;  // hidden: grab the window to a PNG once shown, then quit
    QString keys;        // hidden: keys pressed in the view before the grab ("Home,R")
    int command = 0;     // hidden: a menu command run before the grab (its dialog is grabbed)
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--screenshot") && i + 1 < args.size())
            screenshot = args[++i];
        else if (args[i] == QStringLiteral("--press") && i + 1 < args.size())
            keys = args[++i];
        else if (args[i] == QStringLiteral("--command") && i + 1 < args.size())
            command = args[++i].toInt();
        else if (file.isEmpty())
            file = args[i];
    }

    kestrik::MainWindow window(kestrik::ConfigPaths::FromEnvironment());
    // Without a window manager "maximized" means nothing: take the screen's size too.
    if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    if (!file.isEmpty()) window.openPath(file);
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(1500, &window, [&window, screenshot, keys] {
            for (const QString& k : keys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QKeySequence seq(k);
                if (seq.isEmpty()) continue;
                QKeyEvent press(QEvent::KeyPress, seq[0].key(), seq[0].keyboardModifiers());
                QApplication::sendEvent(window.sheetView(), &press);
            }
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->grab().save(screenshot);
            else
                window.grab().save(screenshot);
            QApplication::exit(0);
        });
        if (command != 0) QTimer::singleShot(1000, &window, [&window, command] { window.runCommand(command); });
    }
    return QApplication::exec();
}

// kestrik [FILE]: the workstation. Opens FILE (a raster or a vector file) when given.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScreen>
#include <QTimer>
#include <cstring>

#include "app/config_paths.h"
#include "gui/main_window.h"
#include "gui/sheet_view.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrik"));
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
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--screenshot") && i + 1 < args.size())
            screenshot = args[++i];
        else if (args[i] == QStringLiteral("--press") && i + 1 < args.size())
            keys = args[++i];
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
            window.grab().save(screenshot);
            QApplication::quit();
        });
    }
    return QApplication::exec();
}

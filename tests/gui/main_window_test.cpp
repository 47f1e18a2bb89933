// Drives the real main window on the offscreen platform: opens a sheet, presses view
// keys, clicks with the delete tool, reads the store, the status bar and the back
// buffer, checks that a refused file is reported in a message box, and runs an export
// from the menu through its dialogs.
#include "gui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "app/document.h"
#include "base/layer_table.h"
#include "base/text_encoding.h"
#include "gui/sheet_view.h"
#include "gui/tool_icons.h"
#include "app/command_table.h"
#include "vector/object_record.h"
#include "raster/raster_codec.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

using namespace kestrik;

namespace {

constexpr uint32_t kRed = 0x0000FF;
// A binary sheet on the screen under the default black-background setting.
constexpr uint32_t kInk = 0xFE0000;  // blue
constexpr uint32_t kGround = 0x000000;

// A 1200 x 900 binary sheet with a vector file beside it: three joined lines (red), a
// separate green line and a point.
void WriteSheet(const QString& dir) {
    RasterImage img;
    QVERIFY(img.create(1200, 900, 1));
    for (int x = 600; x < 700; ++x) img.bitPlane().setInk(x, 400, true);
    std::string error;
    QVERIFY(saveImage(img, (dir + "/sheet.tif").toStdString(), ImageFormatCode::Tiff, error));

    StoreEnvironment env;
    env.rasterWidth = 1200;
    env.rasterHeight = 900;
    VectorStore s(env);
    s.header() = VectorFileHeader::makeNew(1200, 900, 300);
    s.updateGridFromHeader();
    s.RebuildIndex();
    s.setVectorPath((dir + "/sheet.vec").toStdString());
    auto add = [&](std::vector<VecPoint> pts, uint16_t a, uint16_t b, uint32_t colour) {
        s.AddLineFromArray(pts.data(), 0, int(pts.size()), b, AttributeBlock::defaults(1, colour), LineStyle{});
        s.lineAt(s.lastAdded())->setStartNode(a);
    };
    add({{50, 100}, {400, 100}}, 0, 21, kRed);
    add({{400, 100}, {400, 300}}, 21, 22, kRed);
    add({{400, 300}, {700, 300}}, 22, 0, kRed);  // crosses into the second tile column
    add({{100, 600}, {300, 600}}, 0, 0, 0x00FF00);
    s.AddPoint(800, 500, AttributeBlock::defaults(1, kRed), 0);
    QCOMPARE(int(s.Save()), 0);
}

void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint p) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonPress, b, p);
    SendMouse(w, QEvent::MouseButtonRelease, b, p);
}

uint32_t BufferPixel(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return uint32_t(qRed(c)) | (uint32_t(qGreen(c)) << 8) | (uint32_t(qBlue(c)) << 16);
}


// Answers every modal dialog as it opens, as an operator accepting what is offered:
// message boxes with Yes (or OK), file dialogs with `typed` in the name field, other
// dialogs with OK; records each one (message text, "file" or the window title). After
// eight dialogs it rejects, so that a dialog that will not close cannot hang a test.
class DialogAnswerer {
public:
    explicit DialogAnswerer(QString typed = {}) : m_typed(std::move(typed)) {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    const QStringList& seen() const { return m_seen; }

private:
    void answer() {
        QWidget* w = QApplication::activeModalWidget();
        if (m_seen.size() > 8) {
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            m_seen << box->text();
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(w)) {
            m_seen << QStringLiteral("file");
            // Typed into the name field, as the operator would.
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(m_typed);
            static_cast<QDialog*>(files)->accept();  // QFileDialog::accept, reached as a QDialog
        } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
            m_seen << dialog->windowTitle();
            dialog->accept();
        }
    }
    QString m_typed;
    QStringList m_seen;
    QTimer m_timer;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        WriteSheet(m_home->path());
        ConfigPaths paths = ConfigPaths::InDirectory(m_home->path().toStdString());
        paths.dataDirs.push_back(std::filesystem::path(KESTRIK_SOURCE_DIR) / "data");  // the shipped symbols
        m_window = std::make_unique<MainWindow>(paths);
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(int(m_window->openPath(m_home->path() + "/sheet.tif")), int(OpenOutcome::Raster));
    }
    void cleanup() {
        m_window.reset();
        m_home.reset();
    }

    void chromeFollowsTheCommandTable() {
        const auto menus = m_window->menuBar()->actions();
        QVERIFY(menus.size() >= 10);
        QCOMPARE(menus[0]->text(), QStringLiteral("文件"));
        QCOMPARE(menus[1]->text(), QStringLiteral("编辑"));
        QCOMPARE(menus[6]->text(), QStringLiteral("显示"));
        QCOMPARE(menus[10]->text(), QStringLiteral("配准"));
        QCOMPARE(m_window->statusText(1), QStringLiteral("   Kestrik"));
        QVERIFY(m_window->action(32792)->isEnabled());   // delete tool
        QVERIFY(m_window->action(32788)->isEnabled());   // tracing
        QVERIFY(m_window->action(32775)->isEnabled());   // Auto Vectorizing
        QVERIFY(m_window->action(32810)->isEnabled());   // Thin: a raster is open
        QVERIFY(m_window->action(33002)->isEnabled());
        QCOMPARE(m_window->action(32792)->toolTip(), QStringLiteral("矢量删除或恢复: 左键对线, 右键对点"));
        QVERIFY(m_window->windowTitle().contains("sheet.tif"));
    }

    void viewShowsVectorsOverTheRaster() {
        SheetView* v = m_window->sheetView();
        const QImage& img = v->backBuffer();
        QCOMPARE(BufferPixel(img, 200, 100), kRed);
        QCOMPARE(BufferPixel(img, 400, 200), kRed);
        QCOMPARE(BufferPixel(img, 200, 600), 0x00FF00u);
        QCOMPARE(BufferPixel(img, 650, 400), kInk);
        QCOMPARE(BufferPixel(img, 200, 140), kGround);
        // Scrolled by 100 sheet pixels: the same line 100 client pixels higher.
        v->verticalScrollBar()->setValue(100);
        QCOMPARE(BufferPixel(v->backBuffer(), 200, 0), kRed);
    }

    void keysZoomAndToggle() {
        SheetView* v = m_window->sheetView();
        Viewport& vp = v->viewport_();
        QTest::keyClick(v, Qt::Key_PageDown);
        QCOMPARE(vp.scale(), 0.5f);
        QTest::keyClick(v, Qt::Key_PageUp);
        QTest::keyClick(v, Qt::Key_PageUp);
        QCOMPARE(vp.scale(), 2.0f);
        QTest::keyClick(v, Qt::Key_End);
        QCOMPARE(vp.scale(), 1.0f);
        QTest::keyClick(v, Qt::Key_Home);
        QVERIFY(vp.wholeSheet());
        QTest::keyClick(v, Qt::Key_Home);
        QCOMPARE(vp.scale(), 1.0f);
        QTest::keyClick(v, Qt::Key_V);
        QVERIFY(!m_window->document().display().showVectors);
        QCOMPARE(BufferPixel(v->backBuffer(), 200, 100), kGround);
        QTest::keyClick(v, Qt::Key_V);
        QCOMPARE(BufferPixel(v->backBuffer(), 200, 100), kRed);
        QTest::keyClick(v, Qt::Key_F1);
        QCOMPARE(m_window->tools().currentId(), 32794);
        QVERIFY(m_window->action(32794)->isChecked());
    }

    void deleteToolDeletesAndRestoresTheChain() {
        QVERIFY(m_window->runCommand(32792));
        QWidget* vp = m_window->sheetView()->viewport();
        VectorStore* s = m_window->document().store();
        Click(vp, QPoint(400, 200));  // the middle line of the chain
        for (RecordOffset r = 0; r >= 0;) {
            const auto l = s->lineAt(r);
            if (!l) break;
            if (l->colour() == kRed) QCOMPARE(int(l->deleted()), 1);
            if (l->colour() == 0x00FF00u) QCOMPARE(int(l->deleted()), 0);
            const auto n = s->nextRecord(r);
            r = n ? *n : -1;
        }
        QVERIFY(s->modified());
        QCOMPARE(BufferPixel(m_window->sheetView()->backBuffer(), 200, 100), kGround);  // gone from the view
        Click(vp, QPoint(650, 300));  // the deleted third line: restores all three
        int live = 0;
        for (auto r = s->firstRecord(); r; r = s->nextRecord(*r))
            if (auto l = s->lineAt(*r)) live += l->deleted() == 0;
        QCOMPARE(live, 4);
        // Right button deletes the point; it stays deleted.
        Click(vp, QPoint(805, 503), Qt::RightButton);
        for (auto r = s->firstRecord(); r; r = s->nextRecord(*r))
            if (auto p = s->pointAt(*r)) QCOMPARE(int(p->deleted()), 3);
    }

    void statusBarFollowsTheMouse() {
        QWidget* vp = m_window->sheetView()->viewport();
        SendMouse(vp, QEvent::MouseMove, Qt::NoButton, QPoint(30, 40));
        QCOMPARE(m_window->statusText(3), QStringLiteral("(30, 40)"));
        QCOMPARE(m_window->statusText(0), QStringLiteral("当前层=0  名=          "));
        QVERIFY(m_window->statusText(2).isEmpty());  // not located
        QTest::keyClick(m_window->sheetView(), Qt::Key_PageUp);
        SendMouse(vp, QEvent::MouseMove, Qt::NoButton, QPoint(30, 40));
        QCOMPARE(m_window->statusText(3), QStringLiteral("(60, 80)"));
    }

    void recentFilesAndTheWholeSheetForPrinting() {
        auto* recent = m_window->findChild<QAction*>(QStringLiteral("recentFile1"));
        QVERIFY(recent != nullptr);
        QVERIFY(recent->text().endsWith(QStringLiteral("sheet.tif")));
        // The whole 1200 x 900 sheet at half size, on white paper, vectors in place.
        const QImage page = m_window->sheetView()->renderWholeSheet(600);
        QCOMPARE(page.size(), QSize(600, 450));
        QCOMPARE(BufferPixel(page, 100, 50), kRed);
        QCOMPARE(BufferPixel(page, 100, 300), 0x00FF00u);
        QCOMPARE(BufferPixel(page, 100, 150), 0xFFFFFFu);
    }

    void highlightListTurnsPointsOfACodeYellow() {
        auto* list = m_window->findChild<QListWidget*>(QStringLiteral("highlightList"));
        QVERIFY(list != nullptr);
        QCOMPARE(list->count(), 2);  // "无" and the one code of the sheet's point
        SheetView* v = m_window->sheetView();
        v->horizontalScrollBar()->setValue(400);  // the point (800, 500) at client (400, 500)
        auto markerHas = [v](uint32_t colour) {
            for (int y = 496; y <= 504; ++y)
                for (int x = 396; x <= 404; ++x)
                    if (BufferPixel(v->backBuffer(), x, y) == colour) return true;
            return false;
        };
        QVERIFY(markerHas(kRed) && !markerHas(0x00FFFF));
        list->setCurrentRow(1);
        QVERIFY(m_window->document().display().highlightCode.has_value());
        QVERIFY(markerHas(0x00FFFF) && !markerHas(kRed));
        list->setCurrentRow(0);
        QVERIFY(markerHas(kRed) && !markerHas(0x00FFFF));
    }

    // A raster menu command changes the pixels in place: the whole-sheet view, drawn
    // from a reduced copy, shows the new pixels; a quarter turn gives the vector file
    // header the new size.
    void rasterMenuCommandsReachTheRasterAndTheView() {
        SheetView* v = m_window->sheetView();
        m_window->action(32796)->trigger();  // whole sheet: a reduced copy is drawn
        QVERIFY(v->viewport_().scale() > 1.0f);
        const int cx = int(v->viewport_().clientX(200)), cy = int(v->viewport_().clientY(140));
        QCOMPARE(BufferPixel(v->backBuffer(), cx, cy), kGround);
        QAction* invert = m_window->action(32807);
        QVERIFY(invert && invert->isEnabled());
        invert->trigger();
        QCOMPARE(m_window->document().raster()->pixel(200, 140), 0u);  // background became ink
        QCOMPARE(BufferPixel(v->backBuffer(), cx, cy), kInk);
        m_window->action(32909)->trigger();  // a quarter turn clockwise
        QCOMPARE(m_window->document().raster()->width(), 900);
        QCOMPARE(m_window->document().store()->sheetWidth(), 900u);
        QCOMPARE(m_window->document().store()->sheetHeight(), 1200u);
    }

    void layerDialogEditsAndSavesTheLayerTable() {
        bool seen = false;
        QTimer::singleShot(100, [&seen] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg || dlg->objectName() != QStringLiteral("layerDialog")) return;
            seen = true;
            dlg->findChild<QPushButton*>(QStringLiteral("layerButton5"))->click();  // hide layer 5, choose it
            auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("layerName"));
            name->setText(QStringLiteral("等高线"));
            dlg->findChild<QCheckBox*>(QStringLiteral("layerEditable"))->setChecked(false);
            dlg->accept();
        });
        QVERIFY(m_window->runCommand(32907));
        QVERIFY(seen);
        const LayerEntry* e = m_window->document().layers().entry(5);
        QCOMPARE(int(e->visible), 0);
        QCOMPARE(int(e->editable), 0);
        QCOMPARE(QString::fromStdString(gb2312ToUtf8(e->nameBytes())), QStringLiteral("等高线"));
        QVERIFY(m_window->document().layers().entry(4)->visible);
        const LayerTable saved = LoadLayerTable(ConfigPaths::InDirectory(m_home->path().toStdString()), true);
        QVERIFY(saved == m_window->document().layers());
    }

    // A quarter turn changes the vector file's header; closing the window asks and saves.
    void closingOffersToSaveChangedVectors() {
        m_window->action(32909)->trigger();
        QVERIFY(m_window->document().modified());
        QString asked;
        QTimer::singleShot(100, [&asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        QVERIFY(m_window->close());
        QCOMPARE(asked, QStringLiteral("保存当前矢量文件?"));
        QVERIFY(!m_window->document().modified());
        StoreEnvironment env;
        VectorStore reread(env);
        QCOMPARE(int(OpenVector(reread, (m_home->path() + "/sheet.vec").toStdString(), nullptr)), 0);
        QCOMPARE(reread.header().width(), 900u);
    }

    // Raster save as: a bare name takes the extension of the kind chosen in the dialog.
    void rasterSaveAsAddsTheChosenKindsExtension() {
        const QString typed = m_home->path() + "/copy";
        bool seen = false;
        QTimer::singleShot(100, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files) return;
            seen = true;
            files->selectNameFilter(QStringLiteral("(*.PNG) (*.png)"));
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(typed);
            static_cast<QDialog*>(files)->accept();
        });
        QVERIFY(m_window->runCommand(32871));
        QVERIFY(seen);
        RasterImage back;
        std::string error;
        QVERIFY2(loadImage((typed + ".png").toStdString(), ImageFormatCode::Png, back, error), error.c_str());
        QCOMPARE(back.width(), 1200);
    }

    // The newcomer's path: Auto Vectorizing from the menu, its settings dialog accepted
    // as offered (and any question answered Yes); the raster's 100-pixel stroke at row
    // 400 comes back as a line of the store.
    void autoVectorizingFromTheMenuAddsTheLine() {
        DialogAnswerer answer;
        QAction* vectorize = m_window->action(32775);
        QVERIFY(vectorize && vectorize->isEnabled());
        vectorize->trigger();
        QVERIFY(!answer.seen().isEmpty());  // the settings dialog was shown
        const VectorStore* s = m_window->document().store();
        bool found = false;
        for (auto off = s->firstRecord(); off && !found; off = s->nextRecord(*off)) {
            const auto l = s->lineAt(*off);
            if (!l || !l->live() || l->usablePointCount() < 2) continue;
            const int n = l->usablePointCount();
            const float x0 = std::min(l->x(0), l->x(n - 1)), x1 = std::max(l->x(0), l->x(n - 1));
            found = std::abs(l->y(0) - 400) <= 1 && std::abs(l->y(n - 1) - 400) <= 1 && x0 <= 610 && x1 >= 690;
        }
        QVERIFY2(found, qPrintable(answer.seen().join(QStringLiteral(" | "))));
    }

    void refusedFileIsReportedInAMessageBox() {
        QString seen;
        QTimer::singleShot(200, [&seen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = box->text();
                box->accept();
            }
        });
        QCOMPARE(int(m_window->openPath(m_home->path() + "/notes.doc")), int(OpenOutcome::Refused));
        QCOMPARE(seen, QStringLiteral("请打开影像文件"));
        QVERIFY(m_window->document().store() != nullptr);  // the open sheet stays
    }

    void dxfExportRunsFromTheMenu() {
        // Every modal dialog of the command is answered as it comes up: the DXF options
        // and the export frame with their defaults, the save dialog with a name typed
        // without extension, and the final message is read.
        const QString typed = m_home->path() + "/out";
        DialogAnswerer answer(typed);
        QAction* dxf = m_window->action(32780);
        QVERIFY(dxf && dxf->isEnabled());
        dxf->trigger();
        QCOMPARE(answer.seen(), (QStringList{QStringLiteral("Dxf "), QStringLiteral("file"), QStringLiteral("输入:"),
                                    QStringLiteral("矢量已导出!")}));
        QFile out(typed + ".dxf");
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(out.readAll().startsWith("  0\r\nSECTION\r\n  2\r\nHEADER\r\n"));

        // Without a sheet the exports are off; the DXF import needs none.
        ConfigPaths paths = ConfigPaths::InDirectory(m_home->path().toStdString());
        paths.dataDirs.push_back(std::filesystem::path(KESTRIK_SOURCE_DIR) / "data");
        MainWindow empty(paths);
        QVERIFY(!empty.action(32780)->isEnabled());
        QVERIFY(!empty.action(32923)->isEnabled());
        QVERIFY(empty.action(32962)->isEnabled());
    }

    void traceClickEnterAndAnEraserStroke() {
        // The sheet has no thin file yet: the first click offers to thin it (yes).
        DialogAnswerer answer;
        SheetView* v = m_window->sheetView();
        QWidget* vp = v->viewport();
        m_window->action(32788)->trigger();
        QCOMPARE(m_window->tools().currentId(), 32788);
        Click(vp, QPoint(650, 401));
        QVERIFY(answer.seen().contains(QStringLiteral("Thin raster?")));
        const VectorStore* s = m_window->document().store();
        QCOMPARE(int(s->pointBuffer().count()), 2);
        QTest::keyClick(v, Qt::Key_Return);
        QCOMPARE(int(s->pointBuffer().count()), 0);
        auto tracedLines = [s] {
            int n = 0;
            for (auto off = s->firstRecord(); off; off = s->nextRecord(*off)) {
                const auto l = s->lineAt(*off);
                n += l && l->live() && std::abs(l->y(0) - 400) <= 1 && std::abs(l->last().y - 400) <= 1;
            }
            return n;
        };
        QCOMPARE(tracedLines(), 1);
        // Tab: the pen, and again with an empty line the eraser; a stroke cuts the line.
        QTest::keyClick(v, Qt::Key_Tab);
        QCOMPARE(m_window->tools().currentId(), 32790);
        QTest::keyClick(v, Qt::Key_Tab);
        QCOMPARE(m_window->tools().currentId(), 32789);
        SendMouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(650, 390));
        for (int y = 392; y <= 410; y += 2) {
            QMouseEvent e(QEvent::MouseMove, QPointF(650, y), vp->mapToGlobal(QPointF(650, y)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        }
        SendMouse(vp, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(650, 410));
        QCOMPARE(tracedLines(), 2);
    }

    void postProcessingMenuAndToolsAreLive() {
        const std::pair<int, const char*> entries[] = {
            {33001, "删除字符"},       {32772, "删除短线"},       {32781, "连接断线"},
            {32983, "连接零距离断线"}, {32953, "直线化"},         {32957, "合并端点"},
            {32958, "产生叠压点"},     {32955, "构建多边形"},     {32998, "产生交叉点上的界址点"},
            {32999, "产生折线上的界址点"},
        };
        for (const auto& [id, text] : entries) {
            QAction* a = m_window->action(id);
            QVERIFY2(a && a->isEnabled(), text);
            QCOMPARE(a->text(), QString::fromUtf8(text));
        }
        for (int tool : {32905, 32914, 32924, 33004, 33012}) QVERIFY(m_window->action(tool)->isEnabled());
        // Construct polygon runs (the sheet's lines hold no ring) and Straight line too.
        QVERIFY(m_window->runCommand(32955));
        QVERIFY(m_window->runCommand(32953));
        // The polygon trace asks for its option when chosen a second time.
        DialogAnswerer answer;
        QVERIFY(m_window->runCommand(32905));
        QVERIFY(answer.seen().isEmpty());
        QVERIFY(m_window->runCommand(32905));
        QCOMPARE(answer.seen(), QStringList{QStringLiteral("多边形跟踪")});
    }

    // The raster eraser erases under the mouse and the view shows it at once; the
    // automatic binarization paints its result red over the raster without changing it.
    void rasterEraserAndBinarizationOverlay() {
        SheetView* v = m_window->sheetView();
        QAction* eraser = m_window->action(32804);
        QVERIFY(eraser && eraser->isEnabled());
        eraser->trigger();
        QCOMPARE(BufferPixel(v->backBuffer(), 650, 400), kInk);
        Click(v->viewport(), QPoint(650, 400));
        QCOMPARE(m_window->document().raster()->pixel(650, 400), 1u);  // erased
        QCOMPARE(m_window->document().raster()->pixel(600, 400), 0u);  // beyond the square
        QCOMPARE(BufferPixel(v->backBuffer(), 650, 400), kGround);
        QCOMPARE(BufferPixel(v->backBuffer(), 600, 400), kInk);

        QAction* autoBinarize = m_window->action(33041);
        QVERIFY(autoBinarize && autoBinarize->isEnabled());
        {
            DialogAnswerer answerer;
            autoBinarize->trigger();
        }
        QCOMPARE(BufferPixel(v->backBuffer(), 600, 400), kRed);
        QCOMPARE(BufferPixel(v->backBuffer(), 200, 140), kGround);
        QCOMPARE(m_window->document().raster()->pixel(600, 400), 0u);  // the raster is unchanged
    }

    void lineAttributeRightDragAssignsRisingElevations() {
        // E = 100, Δ = 5 from the attribute bar; a right drag up across the green line
        // (y = 600) and the red chain (y = 100).
        auto edit = [this](const char* name) { return m_window->findChild<QLineEdit*>(QString::fromLatin1(name)); };
        edit("elevation")->setText(QStringLiteral("100"));
        edit("increment")->setText(QStringLiteral("5"));
        m_window->findChild<QPushButton*>(QStringLiteral("confirmAttributes"))->click();
        QVERIFY(m_window->runCommand(32794));
        QWidget* vp = m_window->sheetView()->viewport();
        DialogAnswerer answer;
        SendMouse(vp, QEvent::MouseButtonPress, Qt::RightButton, QPoint(200, 650));
        SendMouse(vp, QEvent::MouseMove, Qt::RightButton, QPoint(200, 300));
        SendMouse(vp, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(200, 50));
        QTRY_COMPARE(answer.seen().size(), 1);
        QCOMPARE(answer.seen().front(), QStringLiteral("有 2 跟线赋予高程值."));
        VectorStore* s = m_window->document().store();
        for (auto r = s->firstRecord(); r; r = s->nextRecord(*r)) {
            if (auto l = s->lineAt(*r)) QCOMPARE(l->attributes().elevation, l->first().y == 600 ? 100.0 : 105.0);
        }
        QCOMPARE(edit("elevation")->text(), QStringLiteral("110"));
        QVERIFY(m_window->action(32802)->isEnabled());
        QVERIFY(m_window->action(32949)->isEnabled());
        QVERIFY(m_window->action(33120)->isEnabled());
    }

    void drawingToolsHaveIconsTipsAndDrawACircle() {
        // Every tool of the second bar and every command of the first has a drawn icon
        // (not the one-character box that stands in for a missing glyph) and its tip.
        auto image = [](const QIcon& icon) { return icon.pixmap(24, 24).toImage(); };
        for (const ToolDefinition& t : ToolTable()) {
            QAction* a = m_window->action(t.id);
            QVERIFY2(a, qPrintable(QString::number(t.id)));
            QCOMPARE(a->toolTip(), QString::fromUtf8(t.tip));
            QVERIFY2(image(a->icon()) != image(IconFor(-1, QString::fromUtf8(t.name))), qPrintable(QString::number(t.id)));
        }
        for (int id : MainToolBar()) {
            if (id == 0) continue;
            const CommandEntry* c = FindCommand(id);
            QVERIFY(c);
            QVERIFY2(image(m_window->action(id)->icon()) != image(IconFor(-1, QString::fromUtf8(c->chinese))),
                     qPrintable(QString::number(id)));
        }
        // The tools of this bar that need only the store are enabled.
        for (int id : {32786, 32806, 32830, 32835, 32877, 32897, 32927, 32931, 32964, 32967, 32970})
            QVERIFY2(m_window->action(id)->isEnabled(), qPrintable(QString::number(id)));
        // A circle dragged in the view is stored and drawn.
        SheetView* v = m_window->sheetView();
        QWidget* vp = v->viewport();
        m_window->action(32931)->trigger();
        QCOMPARE(m_window->tools().currentId(), 32931);
        SendMouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(300, 300));
        QMouseEvent move(QEvent::MouseMove, QPointF(330, 300), vp->mapToGlobal(QPointF(330, 300)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        SendMouse(vp, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(340, 300));
        const VectorStore* s = m_window->document().store();
        int circles = 0;
        for (auto off = s->firstRecord(); off; off = s->nextRecord(*off))
            if (const auto o = s->objectAt(*off); o && o->kind() == RecordKind::Circle) {
                ++circles;
                QCOMPARE(o->radius(), 40.0f);
            }
        QCOMPARE(circles, 1);
        // Ctrl+Z takes it back, Ctrl+Y brings it again.
        auto liveCircles = [s] {
            int n = 0;
            for (auto off = s->firstRecord(); off; off = s->nextRecord(*off))
                if (const auto o = s->objectAt(*off); o && o->kind() == RecordKind::Circle && o->live()) ++n;
            return n;
        };
        QVERIFY(m_window->action(57643));
        QVERIFY(m_window->runCommand(57643));
        QCOMPARE(liveCircles(), 0);
        QVERIFY(m_window->runCommand(57644));
        QCOMPARE(liveCircles(), 1);
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<MainWindow> m_window;
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MainWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "main_window_test.moc"

/*
 * Main window of the workstation. It wires the document, the tool set, the input handler and the
 * operator (dialogs and status panes) together, and turns menu, toolbar and keyboard commands into
 * calls on them. Command ids go through runCommand, which tries the tools first, then the handlers
 * registered here, then the core command table. refreshActions then sets the enabled and checked
 * state of menu entries and tool buttons. A dock bar edits the current attributes, layer
 * visibility and highlight code. The layer dialog edits a copy of the layer table that is written
 * back only on OK or Save. Opening a file passes through afterOpen and sheetChanged, which refresh
 * the recent list, the highlight list and the tools.
 */
#include "gui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/app_tools.h"
#include "app/command_table.h"
#include "app/georef_commands.h"
#include "base/message_text.h"
#include "base/profile.h"
#include "base/settings_form.h"
#include "base/text_encoding.h"
#include "gui/sheet_view.h"
#include "gui/tool_icons.h"
#include "vector/vector_store.h"
#include "view/attribute_form.h"
#include "view/attribute_highlight.h"
#include "view/edit_tools.h"
#include "view/locating_mode_tool.h"

namespace kestrik {

namespace {
// Uses the view's explicit length, so the text need not be null-terminated.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

MainWindow::MainWindow(ConfigPaths paths, QWidget* parent)
    : QMainWindow(parent), m_doc(std::move(paths)), m_tools(m_ctx), m_input(m_ctx, m_tools), m_op(this),
      m_host{m_doc, m_op, m_ctx, &m_tools} {
    // The context must hold the operator, layers and display before the view and the tools are
    // created below, because they read it.
    m_ctx.op = &m_op;
    m_ctx.layers = &m_doc.layers();
    m_ctx.display = &m_doc.display();
    // Looks up the point symbol for a code in the symbol names loaded at call time, and gives 0
    // when no names are loaded. Names loaded later are therefore picked up.
    m_ctx.symbolForCode = [this](int32_t code) -> uint16_t {
        const SymbolSet sym = m_doc.symbols();
        return sym.names ? sym.names->pointSymbolForCode(code) : 0;
    };
    // The view must exist before the host callbacks and AddAppTools, because those callbacks
    // dereference m_view.
    m_view = new SheetView(m_doc, m_ctx, m_tools, m_input, this);
    setCentralWidget(m_view);
    m_host.redraw = [this] { m_view->redraw(); };
    m_host.sheetChanged = [this] { sheetChanged(); };
    m_host.symbolsChanged = [this] { m_view->symbolsChanged(); };
    m_host.layersChanged = [this] { refreshLayerList(); };
    AddAppTools(m_tools, m_host);
    // The line-attribute tool's right button steps the current elevation: the attribute
    // bar shows the value the next contour will take.
    if (auto* lineTool = dynamic_cast<LineAttributeTool*>(m_tools.tool(kToolLineAttribute))) {
        // Writes the context's current line elevation into the attribute bar, printed with up to
        // 12 significant digits.
        auto showE = [this] {
            const auto e = m_attributeEdits.find(QStringLiteral("elevation"));
            if (e != m_attributeEdits.end()) e->second->setText(QString::number(m_ctx.attributes.line.elevation, 'g', 12));
        };
        // Wraps the tool's existing callback: the original runs first, then the bar is updated. A
        // callback that is empty stays empty.
        if (auto click = lineTool->assignClick)
            lineTool->assignClick = [click, showE](RecordOffset line) { click(line), showE(); };
        if (auto drag = lineTool->assignDrag)
            lineTool->assignDrag = [drag, showE](double x0, double y0, double x1, double y1) {
                drag(x0, y0, x1, y1), showE();
            };
    }
    m_input.defineLineAttributes = [this] { defineLineAttributes(); };
    m_input.runCommand = [this](int id) { runCommand(id); };
    // Runs when the current tool changes, so the cursor and the checked tool button follow it.
    m_ctx.toolChanged = [this] {
        if (m_tools.current()) m_view->setToolCursor(m_tools.current()->cursor());
        refreshActions();
    };
    // This order matters. buildMenus calls commandAvailable, which needs the handlers. It also
    // sets m_fileMenu and m_exitAction, which refreshRecentFiles needs. buildStatusBar fills
    // m_op.panes before anything writes to them.
    registerHandlers();
    buildMenus();
    buildAccelerators();
    refreshRecentFiles();
    buildToolBars();
    buildStatusBar();
    buildAttributeBar();
    setWindowTitle(QStringLiteral("Kestrik"));
    m_doc.LoadSymbolNames(m_op);
    m_view->sheetChanged();
    refreshActions();
}

MainWindow::~MainWindow() = default;

QString MainWindow::statusText(int pane) const {
    // Only panes 0 to 3 exist. Any other index, or a pane not yet created, gives an empty string.
    return pane >= 0 && pane < 4 && m_op.panes[pane] ? m_op.panes[pane]->text() : QString();
}

QAction* MainWindow::action(int id) const {
    // A tool button wins over a command action that has the same id.
    if (auto it = m_toolActions.find(id); it != m_toolActions.end()) return it->second;
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

bool MainWindow::commandAvailable(int id) const {
    // A command is available when a handler is registered here, when a tool has its id, or when
    // the core table enables it for the current host state.
    return m_handlers.count(id) != 0 || m_tools.has(id) || CoreCommands().enabled(id, m_host);
}

bool MainWindow::runCommand(int id) {
    // Tool ids return at once, without the refreshActions call further down.
    if (m_tools.has(id)) {
        chooseTool(id);
        return true;
    }
    auto it = m_handlers.find(id);
    if (it != m_handlers.end()) {
        it->second();
    } else if (!CoreCommands().enabled(id, m_host) || !CoreCommands().run(id, m_host)) {
        return false;
    }
    refreshActions();
    return true;
}

void MainWindow::registerHandlers() {
    auto redraw = [this] { m_view->redraw(); };
    m_handlers[cmd::kOpen] = [this] {
        // A cancelled open changes nothing. Any other outcome refreshes the window and may start
        // locating.
        const OpenOutcome r = m_doc.OpenCommand(m_op);
        if (r == OpenOutcome::Cancelled) return;
        afterOpen();
        locateAfterOpen(r);
    };
    m_handlers[cmd::kSaveVector] = [this] { m_doc.SaveVectorCommand(m_op); };
    m_handlers[cmd::kConfig] = [this] {
        // Only an applied configuration resyncs. Symbol libraries are reloaded only when a raster
        // is open, because the map scale selects the line library.
        if (RunConfigurationCommand(m_op, m_doc.settings(), m_doc.paths().settingsDir) ==
            ConfigurationOutcome::Applied) {
            m_doc.syncEnvironment();
            if (m_doc.raster()) m_doc.LoadSymbolLibraries(m_op);  // the map scale picks the line library
            m_view->symbolsChanged();
            m_view->redraw();
        }
    };
    m_handlers[cmd::kExit] = [this] { close(); };
    m_handlers[cmd::kAutoVectorize] = [this] {
        if (m_doc.AutoVectorizeCommand(m_op, m_ctx.selectionRect)) m_view->redraw();
    };
    m_handlers[cmd::kControlLayer] = [this] { showLayerDialog(); };
    // The first argument is cast to LayerOperation. The second says whether to ask for a new layer
    // number and a colour choice; delete and restore ask for one layer only.
    m_handlers[cmd::kDeleteLayer] = [this] { layerOperation(2, false, "删除层"); };
    m_handlers[cmd::kRestoreLayer] = [this] { layerOperation(3, false, "恢复层"); };
    m_handlers[cmd::kChangeLayer] = [this] { layerOperation(1, true, "改变层"); };
    m_handlers[32956] = [this] { layerOperation(4, true, "改变单一线的层号"); };
    m_handlers[32959] = [this] { layerOperation(5, true, "改变已有属性多边形的层号"); };
    m_handlers[32961] = [this] { layerOperation(7, true, "改变无属性多边形的层号"); };
    m_handlers[32960] = [this] { layerOperation(6, true, "改变无属性矢量的层号"); };
    // The id is captured by value, so each zoom command calls zoomCommand with its own id.
    for (int id : {cmd::kOneToOne, cmd::kWholeSheet, cmd::kZoomIn, cmd::kZoomOut})
        m_handlers[id] = [this, id] { zoomCommand(id); };
    DisplayOptions& d = m_doc.display();
    // Each display command sets one option and repaints. The show and hide forms are separate
    // commands, not toggles.
    m_handlers[cmd::kShowRaster] = [&d, redraw] { d.showRaster = true, redraw(); };
    m_handlers[cmd::kHideRaster] = [&d, redraw] { d.showRaster = false, redraw(); };
    m_handlers[cmd::kShowVectors] = [&d, redraw] { d.showVectors = true, redraw(); };
    m_handlers[cmd::kHideVectors] = [&d, redraw] { d.showVectors = false, redraw(); };
    m_handlers[cmd::kSymbolized] = [&d, redraw] { d.symbolized = true, redraw(); };
    m_handlers[cmd::kPlain] = [&d, redraw] { d.symbolized = false, redraw(); };
    m_handlers[cmd::kShowElevations] = [&d, redraw] { d.elevationMode = 1, redraw(); };
    m_handlers[cmd::kHideElevations] = [&d, redraw] { d.elevationMode = 0, redraw(); };
    m_handlers[cmd::kRedraw] = redraw;
    // Printing: the whole sheet fitted to the page.
    m_handlers[57607] = [this] { printSheet(false); };
    m_handlers[57609] = [this] { printSheet(true); };
    m_handlers[57606] = [this] {
        // The printer is created on first use and shared with printSheet, so page settings chosen
        // here apply to later prints and previews.
        if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPageSetupDialog(m_printer.get(), this).exec();
    };
    // Copy: the view as shown, as an image on the clipboard.
    m_handlers[57634] = [this] { QApplication::clipboard()->setImage(m_view->backBuffer()); };
    // Next and previous pane: between the sheet view and the attribute bar.
    auto otherPane = [this] {
        // Focus moves from the view to the attribute bar when the bar is visible; in every other
        // case it goes to the view. Both pane ids do the same thing.
        if (m_view->hasFocus() && m_attributeBar->isVisible())
            m_attributeBar->widget()->setFocus(Qt::ShortcutFocusReason);
        else
            m_view->setFocus(Qt::ShortcutFocusReason);
    };
    m_handlers[57680] = otherPane;
    m_handlers[57681] = otherPane;
    m_handlers[cmd::kAttributeBar] = [this] { m_attributeBar->setVisible(!m_attributeBar->isVisible()); };
}

void MainWindow::buildMenus() {
    for (const MenuDefinition& m : MenuTable()) {
        QMenu* menu = menuBar()->addMenu(Q(m.chinese));
        // The first menu in the table becomes the menu that holds the recent files.
        if (!m_fileMenu) m_fileMenu = menu;
        // Entries such as undo and redo change with every edit: up to date when shown.
        connect(menu, &QMenu::aboutToShow, this, [this] { refreshActions(); });
        for (const CommandEntry& c : m.commands) {
            // An entry with id 0 stands for a separator.
            if (c.id == 0) {
                menu->addSeparator();
                continue;
            }
            // Entries flagged englishMenuOnly are left out when messages are in Chinese.
            if (c.englishMenuOnly && MessageLanguage() == Language::Chinese) continue;
            QString text = Q(c.chinese);
            // The shortcut after the tab is display text only. The keys themselves are bound in
            // buildAccelerators.
            if (!c.shortcut.empty()) text += QLatin1Char('\t') + Q(c.shortcut);
            QAction* a = menu->addAction(text);
            a->setData(c.id);
            a->setStatusTip(Q(c.english));
            const int id = c.id;
            connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
            // emplace keeps only the first action stored for an id.
            m_actions.emplace(id, a);
            if (id == cmd::kExit) m_exitAction = a;
            // This is only the initial state; refreshActions updates it later.
            a->setEnabled(commandAvailable(id));
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // With unsaved changes the user is asked whether to save. The close is refused only when the
    // user chose to save and saving failed; answering no closes without saving.
    if (m_doc.modified() && m_op.askYesNo(MessageText(MessageId::SaveVectorFile)) && !m_doc.SaveVectorCommand(m_op)) {
        e->ignore();
        return;
    }
    e->accept();
}

void MainWindow::buildAccelerators() {
    // Keys of the frame that work wherever the focus is; those of commands without a
    // handler do nothing, as their menu entries are disabled.
    for (const Accelerator& k : AcceleratorTable()) {
        // Each accelerator becomes a hidden action owned by the window, so its key works wherever
        // the focus is inside the window.
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(Q(k.key)));
        a->setShortcutContext(Qt::WindowShortcut);
        const int id = k.id;
        connect(a, &QAction::triggered, this, [this, id] {
            // Availability is checked when the key is pressed, because it changes with the
            // document.
            if (commandAvailable(id)) runCommand(id);
        });
        addAction(a);
    }
}

void MainWindow::refreshRecentFiles() {
    // deleteLater is needed because this can run from inside a recent entry's own triggered slot,
    // through openPath and afterOpen.
    for (QAction* a : m_recentActions) {
        m_fileMenu->removeAction(a);
        a->deleteLater();
    }
    m_recentActions.clear();
    // Nothing is added until the menus have set the file menu and the Exit action.
    if (!m_fileMenu || !m_exitAction) return;
    const std::vector<std::string> files = LoadRecentFiles(m_doc.paths().settingsDir);
    for (size_t i = 0; i < files.size(); ++i) {
        const QString path = QString::fromStdString(files[i]);
        // Entries are numbered from 1, with '&' as the mnemonic: the first file shows as "&1"
        // followed by its path.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path), m_fileMenu);
        a->setObjectName(QStringLiteral("recentFile%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, path] {
            // The user is asked about saving first. The file is then opened whatever the save
            // returns.
            if (m_doc.modified() && m_op.askYesNo(MessageText(MessageId::SaveVectorFile)))
                m_doc.SaveVectorCommand(m_op);
            openPath(path);
        });
        // Entries are inserted before Exit in list order, followed by one separator, which is also
        // tracked so the next rebuild removes it.
        m_fileMenu->insertAction(m_exitAction, a);
        m_recentActions.push_back(a);
    }
    if (!files.empty()) {
        QAction* sep = new QAction(m_fileMenu);
        sep->setSeparator(true);
        m_fileMenu->insertAction(m_exitAction, sep);
        m_recentActions.push_back(sep);
    }
}

void MainWindow::printSheet(bool preview) {
    // A sheet without size prints nothing, and no printer dialog is shown.
    if (m_doc.sheetWidth() <= 0 || m_doc.sheetHeight() <= 0) return;
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    auto render = [this](QPrinter* printer) {
        QPainter p(printer);
        const QRect page = p.viewport();
        // The sheet is rendered at the page's longer side, capped at 4000. A 4960 by 7016 page
        // therefore renders at 4000.
        const QImage sheet = m_view->renderWholeSheet(std::min(4000, std::max(page.width(), page.height())));
        if (sheet.isNull()) return;
        // The image is fitted inside the page keeping its aspect ratio, and drawn from the page's
        // top-left corner.
        const QSize fitted = sheet.size().scaled(page.size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(page.topLeft(), fitted), sheet);
    };
    if (preview) {
        QPrintPreviewDialog dlg(m_printer.get(), this);
        // The preview dialog calls render each time it needs its pages painted.
        connect(&dlg, &QPrintPreviewDialog::paintRequested, this, render);
        dlg.exec();
        return;
    }
    QPrintDialog dlg(m_printer.get(), this);
    // Printing happens only when the dialog is accepted.
    if (dlg.exec() == QDialog::Accepted) render(m_printer.get());
}

void MainWindow::buildToolBars() {
    QToolBar* main = addToolBar(QStringLiteral("标准"));
    main->setObjectName(QStringLiteral("toolBar128"));
    for (int id : MainToolBar()) {
        if (id == 0) {
            main->addSeparator();
            continue;
        }
        // Every nonzero id in MainToolBar must have a command entry, because c is dereferenced
        // without a check.
        const CommandEntry* c = FindCommand(id);
        QAction* a = main->addAction(IconFor(id, Q(c->chinese)), Q(c->chinese));
        a->setToolTip(Q(c->chinese));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        a->setEnabled(commandAvailable(id));
        m_actions.emplace(id, a);
    }
    QToolBar* tools = addToolBar(QStringLiteral("工具"));
    tools->setObjectName(QStringLiteral("toolBar129"));
    // The exclusive action group keeps at most one tool button checked.
    auto* group = new QActionGroup(this);
    for (const ToolDefinition& t : ToolTable()) {
        QAction* a = tools->addAction(IconFor(t.id, Q(t.name)), Q(t.name));
        a->setToolTip(Q(t.tip));
        a->setStatusTip(Q(t.tip));
        a->setCheckable(true);
        a->setData(t.id);
        group->addAction(a);
        const int id = t.id;
        connect(a, &QAction::triggered, this, [this, id] { chooseTool(id); });
        // This is only the initial state. refreshActions also disables tools that need vectors
        // while no vector store is open.
        a->setEnabled(m_tools.has(id));
        m_toolActions[id] = a;
    }
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    // Pane 0 stretches over the free width; panes 1 to 3 have fixed widths and are added as
    // permanent widgets on the right.
    static const int kWidths[4] = {0, 170, 230, 190};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(i));
        if (i == 0) {
            bar->addWidget(label, 1);
        } else {
            label->setFixedWidth(kWidths[i]);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            bar->addPermanentWidget(label);
        }
        // The operator writes status text through these labels, and statusText reads them back.
        m_op.panes[i] = label;
    }
    m_op.panes[1]->setText(QStringLiteral("   Kestrik"));
}

void MainWindow::buildAttributeBar() {
    m_attributeBar = new QDockWidget(QStringLiteral("属性和层"), this);
    m_attributeBar->setObjectName(QStringLiteral("attributeBar"));
    m_attributeBar->setAllowedAreas(Qt::AllDockWidgetAreas);
    auto* tabs = new QTabWidget(m_attributeBar);

    auto* attrPage = new QWidget;
    auto* form = new QFormLayout(attrPage);
    const std::pair<const char*, const char*> fields[] = {
        {"elevation", "高程 E"},  {"increment", "增量 Δ"}, {"code", "目标码"},
        {"descriptor", "描述符"}, {"attrA", "A"},          {"attrB", "B"},
        {"attrC", "C"},           {"attrD", "D"},          {"attrE", "E"}};
    // Each key is used as the edit's object name and as its key in m_attributeEdits, which
    // applyAttributePanel and the elevation display look up.
    for (const auto& [key, label] : fields) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(key));
        form->addRow(QString::fromUtf8(label), edit);
        m_attributeEdits[QString::fromLatin1(key)] = edit;
    }
    // Starting values. The descriptor starts empty.
    m_attributeEdits[QStringLiteral("elevation")]->setText(QStringLiteral("9999"));
    m_attributeEdits[QStringLiteral("increment")]->setText(QStringLiteral("0"));
    for (const char* k : {"code", "attrA", "attrB", "attrC", "attrD", "attrE"})
        m_attributeEdits[QString::fromLatin1(k)]->setText(QStringLiteral("0"));
    auto* confirm = new QPushButton(QStringLiteral("属性确认"));
    confirm->setObjectName(QStringLiteral("confirmAttributes"));
    connect(confirm, &QPushButton::clicked, this, [this] { applyAttributePanel(); });
    form->addRow(confirm);
    tabs->addTab(attrPage, QStringLiteral("属性"));

    m_layerList = new QListWidget;
    m_layerList->setObjectName(QStringLiteral("layerList"));
    // A check box toggle shows or hides the layer. It returns early when the visibility is
    // unchanged, to avoid a needless sync and redraw.
    connect(m_layerList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int layer = item->data(Qt::UserRole).toInt();
        if (LayerEntry* e = m_doc.layers().entry(layer)) {
            const uint8_t v = item->checkState() == Qt::Checked ? 1 : 0;
            if (e->visible == v) return;
            e->visible = v;
            m_doc.syncEnvironment();
            m_view->redraw();
        }
    });
    // The row number is the layer number, because refreshLayerList adds the layers in order from
    // 0. The chosen layer and its colour go to both the point and the line attribute blocks.
    connect(m_layerList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        m_doc.environment().currentLayer = static_cast<uint8_t>(row);
        m_ctx.attributes.point.layer = m_ctx.attributes.line.layer = static_cast<uint8_t>(row);
        const uint32_t colour = m_doc.environment().layerColour(static_cast<uint8_t>(row));
        m_ctx.attributes.point.colour = m_ctx.attributes.line.colour = colour;
        m_doc.syncEnvironment();
    });
    auto* layerPage = new QWidget;
    auto* layerBox = new QVBoxLayout(layerPage);
    layerBox->setContentsMargins(0, 0, 0, 0);
    layerBox->addWidget(m_layerList, 1);
    // Line colours through the raster's palette (colour and gray sheets only).
    auto* palette = new QCheckBox(QStringLiteral("调色板颜色"));
    palette->setObjectName(QStringLiteral("paletteColour"));
    palette->setChecked(m_doc.display().paletteColour);
    connect(palette, &QCheckBox::toggled, this, [this](bool on) {
        m_doc.display().paletteColour = on;
        m_view->redraw();
    });
    layerBox->addWidget(palette);
    tabs->addTab(layerPage, QStringLiteral("层"));
    refreshLayerList();

    // The attribute highlight list: the point codes of the sheet; the chosen one is
    // drawn yellow. Read again whenever the tab is shown, as edits change the counts.
    m_highlightList = new QListWidget;
    // The list is filled by refreshHighlightList.
    m_highlightList->setObjectName(QStringLiteral("highlightList"));
    connect(m_highlightList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        const QVariant v = m_highlightList->item(row)->data(Qt::UserRole);
        auto& h = m_doc.display().highlightCode;
        // The "无" row carries no user data, so its variant is invalid and choosing it clears the
        // highlight.
        const std::optional<int32_t> chosen = v.isValid() ? std::optional<int32_t>(v.toInt()) : std::nullopt;
        if (h == chosen) return;
        h = chosen;
        m_view->redraw();
    });
    const int highlightTab = tabs->addTab(m_highlightList, QStringLiteral("高亮"));
    // The list is rebuilt each time its tab becomes current.
    connect(tabs, &QTabWidget::currentChanged, this, [this, highlightTab](int i) {
        if (i == highlightTab) refreshHighlightList();
    });

    m_attributeBar->setWidget(tabs);
    m_attributeBar->resize(165, 260);
    addDockWidget(Qt::LeftDockWidgetArea, m_attributeBar);
}

void MainWindow::refreshLayerList() {
    // Blocking signals keeps the rebuild from reaching the itemChanged and currentRowChanged
    // handlers, which would write visibility and the current layer.
    const QSignalBlocker block(m_layerList);
    m_layerList->clear();
    for (int i = 0; i < LayerTable::kLayerCount; ++i) {
        const LayerEntry* e = m_doc.layers().entry(i);
        const QString name = Q(gb2312ToUtf8(e->nameBytes()));
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2").arg(i).arg(name));
        item->setData(Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e->visible ? Qt::Checked : Qt::Unchecked);
        QPixmap swatch(12, 12);
        swatch.fill(QPainterCanvas::toQColor(e->colour));
        item->setIcon(QIcon(swatch));
        m_layerList->addItem(item);
    }
    // Restores the current layer's row, with signals still blocked.
    m_layerList->setCurrentRow(m_doc.environment().currentLayer);
}

void MainWindow::refreshHighlightList() {
    const QSignalBlocker block(m_highlightList);
    m_highlightList->clear();
    m_highlightList->addItem(QStringLiteral("无"));
    const std::optional<int32_t> current = m_doc.display().highlightCode;
    // Row 0 is "无", so the list falls back to it when there is no highlight or the code is no
    // longer present.
    int currentRow = 0;
    if (const VectorStore* s = m_doc.store()) {
        for (const CodeCount& c : PointCodeCounts(*s)) {
            auto* item = new QListWidgetItem(QStringLiteral("%1  (%2)").arg(c.code).arg(c.count));
            item->setData(Qt::UserRole, c.code);
            m_highlightList->addItem(item);
            // count() - 1 is the row that was just added.
            if (current && *current == c.code) currentRow = m_highlightList->count() - 1;
        }
    }
    m_highlightList->setCurrentRow(currentRow);
}

void MainWindow::applyAttributePanel() {
    auto text = [this](const char* k) { return m_attributeEdits[QString::fromLatin1(k)]->text().trimmed(); };
    // ok is reused for each field, and all collects the failures.
    bool ok = true, all = true;
    const double e = text("elevation").toDouble(&ok);
    all &= ok;
    const double inc = text("increment").toDouble(&ok);
    all &= ok;
    const int code = text("code").toInt(&ok);
    all &= ok;
    int attr[5];
    const char* keys[5] = {"attrA", "attrB", "attrC", "attrD", "attrE"};
    for (int i = 0; i < 5; ++i) {
        attr[i] = text(keys[i]).toInt(&ok);
        all &= ok;
    }
    const std::string gb = utf8ToGb2312(text("descriptor").toStdString());
    // A number that fails to parse, or a descriptor over 20 bytes in GB2312, is rejected before
    // any change. For example, 11 Chinese characters take 22 bytes and are rejected.
    if (!all || gb.size() > 20) {
        m_op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
        return;
    }
    // Point and line blocks get the same values. Their layer and colour are left alone, because
    // those come from the layer list.
    for (AttributeBlock* b : {&m_ctx.attributes.point, &m_ctx.attributes.line}) {
        b->elevation = e;
        b->code = code;
        b->setDescriptor(gb);
        for (int i = 0; i < 5; ++i) b->attr[static_cast<size_t>(i)] = attr[i];
    }
    m_ctx.attributes.increment = inc;
    // New points take the symbol of the confirmed code; code 0 also clears the line symbol.
    if (VectorStore* s = m_doc.store()) {
        // This runs only when a vector store is open.
        s->environment().currentPointSymbol = m_ctx.symbolForCode(code);
        if (code == 0) s->environment().currentLineSymbol = 0;
    }
    // Status pane 0 shows the attributes now in force.
    m_op.setStatus(0, m_input.attributeText());
}

void MainWindow::defineLineAttributes() {
    VectorStore* s = m_doc.store();
    // The current line symbol is offered as the default; 0 when no store is open.
    const int symbol = s ? s->environment().currentLineSymbol : 0;
    const auto choice =
        AskAttributes(m_op, std::string(MessageText(MessageId::DefineLineAttr)), m_ctx.attributes.line, true, symbol);
    // Cancelling leaves the attributes and the symbol unchanged.
    if (!choice) return;
    m_ctx.attributes.line = choice->block;
    // The symbol is narrowed to int16_t, the type of the environment field.
    if (s) s->environment().currentLineSymbol = static_cast<int16_t>(choice->symbol);
}

void MainWindow::showLayerDialog() {
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("layerDialog"));
    dlg.setWindowTitle(QStringLiteral("显示/关闭层"));
    auto* outer = new QVBoxLayout(&dlg);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // The dialog edits this copy. The document sees the changes only through apply.
    LayerTable table = m_doc.layers();
    // Clamped so the details always show a real layer entry.
    int current = std::clamp<int>(m_doc.environment().currentLayer, 0, LayerTable::kLayerCount - 1);

    // The chosen layer's details: name, colour, take-colour and editable.
    auto* details = new QFormLayout;
    auto* chosen = new QLabel;
    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("layerName"));
    auto* colour = new QPushButton;
    colour->setObjectName(QStringLiteral("layerColour"));
    auto* takeColour = new QCheckBox(QStringLiteral("取层颜色"));
    takeColour->setObjectName(QStringLiteral("layerTakesColour"));
    auto* editable = new QCheckBox(QStringLiteral("可编辑"));
    editable->setObjectName(QStringLiteral("layerEditable"));
    details->addRow(QStringLiteral("层号"), chosen);
    details->addRow(QStringLiteral("层名"), name);
    details->addRow(QStringLiteral("颜色"), colour);
    details->addRow(takeColour);
    details->addRow(editable);
    outer->addLayout(details);

    // showDetails sets widgets by code, which fires textChanged and toggled. The flag stops those
    // handlers from writing the shown values back into the table.
    bool loading = false;
    auto showDetails = [&] {
        loading = true;
        const LayerEntry* e = table.entry(current);
        chosen->setText(QString::number(current));
        name->setText(Q(gb2312ToUtf8(e->nameBytes())));
        QPixmap swatch(24, 12);
        swatch.fill(QPainterCanvas::toQColor(e->colour));
        colour->setIcon(QIcon(swatch));
        colour->setText(QStringLiteral("%1").arg(e->colour, 6, 16, QLatin1Char('0')).toUpper());
        takeColour->setChecked(e->takesLayerColour != 0);
        editable->setChecked(e->editable != 0);
        loading = false;
    };
    connect(name, &QLineEdit::textChanged, &dlg, [&](const QString& text) {
        if (loading) return;
        const std::string gb = utf8ToGb2312(text.toStdString());
        // The name is stored only if its GB2312 bytes are fewer than kNameBytes. Longer text stays
        // in the edit but is not stored.
        if (gb.size() < LayerEntry::kNameBytes) table.entry(current)->setNameBytes(gb);
    });
    connect(takeColour, &QCheckBox::toggled, &dlg, [&](bool on) {
        if (!loading) table.entry(current)->takesLayerColour = on ? 1 : 0;
    });
    connect(editable, &QCheckBox::toggled, &dlg, [&](bool on) {
        if (!loading) table.entry(current)->editable = on ? 1 : 0;
    });
    connect(colour, &QPushButton::clicked, &dlg, [&] {
        const QColor c = QColorDialog::getColor(QPainterCanvas::toQColor(table.entry(current)->colour), &dlg,
                                                QStringLiteral("颜色"));
        if (!c.isValid()) return;
        // The colour is packed with red in the low byte, then green, then blue. Pure red is
        // 0x0000FF and is shown as "0000FF" by showDetails.
        table.entry(current)->colour =
            uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
        showDetails();
    });

    // One button per layer: pressing it shows or hides the layer and chooses it.
    for (int i = 0; i < LayerTable::kLayerCount; ++i) {
        auto* b = new QPushButton(Q(table.buttonLabel(i)));
        b->setObjectName(QStringLiteral("layerButton%1").arg(i));
        b->setCheckable(true);
        b->setChecked(table.isVisible(i));
        // Capturing by reference is valid because every handler runs inside dlg.exec(), before
        // this function returns.
        connect(b, &QPushButton::toggled, &dlg, [&, b, i](bool on) {
            table.entry(i)->visible = on ? 1 : 0;
            b->setText(Q(table.buttonLabel(i)));
            current = i;
            showDetails();
        });
        // Ten buttons per row: layer 23 goes to row 2, column 3.
        grid->addWidget(b, i / 10, i % 10);
    }
    showDetails();

    auto apply = [&] {
        m_doc.layers() = table;
        m_doc.syncEnvironment();
        refreshLayerList();
        m_view->redraw();
    };
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* save = box->addButton(QStringLiteral("保存配置"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("saveLayers"));
    // Save applies the copy and writes it without closing the dialog. A later Cancel does not undo
    // what was applied.
    connect(save, &QPushButton::clicked, &dlg, [&] {
        apply();
        if (!SaveLayerTable(table, m_doc.paths().settingsDir))
            m_op.message(MessageText(MessageId::SaveFileError), MessageIcon::Error);
    });
    connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    outer->addWidget(box);
    // Cancel discards any edits made since the last save. OK applies and saves, as the Save button
    // does.
    if (dlg.exec() != QDialog::Accepted) return;
    apply();
    if (!SaveLayerTable(table, m_doc.paths().settingsDir))
        m_op.message(MessageText(MessageId::SaveFileError), MessageIcon::Error);
}

void MainWindow::layerOperation(int op, bool askTarget, const char* title) {
    VectorStore* s = m_doc.store();
    if (!s) {
        m_op.message(MessageText(MessageId::VectorLayerError), MessageIcon::Error);
        return;
    }
    Form form;
    form.title = title;
    FormField from;
    from.kind = FormField::Kind::Integer;
    from.key = "from";
    from.label = askTarget ? "原层号" : "层号";
    // The dialog starts from the current layer; the target field copies this value.
    from.value = std::to_string(m_doc.environment().currentLayer);
    form.fields.push_back(from);
    if (askTarget) {
        // The target copies the source field, so it is also an integer field and starts at the
        // same layer.
        FormField to = from;
        to.key = "to";
        to.label = "新层号";
        form.fields.push_back(to);
        FormField colour;
        colour.kind = FormField::Kind::Check;
        colour.key = "colour";
        colour.label = "取新层颜色";
        colour.value = "1";
        form.fields.push_back(colour);
    }
    if (!m_op.fillForm(form)) return;
    const int f = form.find("from")->intValue();
    // Without a target field, the target equals the source layer.
    const int t = askTarget ? form.find("to")->intValue() : f;
    // Both numbers must fit a uint8_t layer number, 0 to 255, before the casts below.
    if (f < 0 || f > 255 || t < 0 || t > 255) {
        m_op.message(MessageText(MessageId::LayerNoErrorRange), MessageIcon::Warning);
        return;
    }
    // The colour check box exists only when a target is asked for.
    const bool takeColour = askTarget && form.find("colour")->checked();
    s->ChangeLayer(static_cast<uint8_t>(f), static_cast<uint8_t>(t), static_cast<LayerOperation>(op), takeColour);
    m_view->redraw();
}

void MainWindow::zoomCommand(int id) {
    Viewport& v = m_view->viewport_();
    // Zooming centres on the cursor when it is inside the view. When the command comes from the
    // menu with the cursor elsewhere, the view's centre is used.
    const QPoint m = m_view->viewport()->mapFromGlobal(QCursor::pos());
    const QPoint c = m_view->viewport()->rect().contains(m) ? m : m_view->viewport()->rect().center();
    bool changed = true;
    switch (id) {
        case cmd::kZoomIn:
            changed = v.zoomIn(c.x(), c.y());
            break;
        case cmd::kZoomOut:
            changed = v.zoomOut(c.x(), c.y());
            break;
        case cmd::kOneToOne:
            changed = v.oneToOne(c.x(), c.y());
            break;
        case cmd::kWholeSheet:
            // Toggling the whole-sheet view always counts as a change.
            v.toggleWholeSheet();
            break;
        default:
            break;
    }
    // The context and the view are resynced only when the viewport actually changed.
    if (changed) {
        m_ctx.syncView();
        m_view->viewChanged();
    }
}

void MainWindow::chooseTool(int id) {
    if (!m_tools.choose(id)) refreshActions();  // refused: the buttons show the current tool again
}

OpenOutcome MainWindow::openPath(const QString& path) {
    const OpenOutcome r = m_doc.OpenPath(m_op, path.toStdString());
    // A refused open skips afterOpen. locateAfterOpen does nothing for a refused open, since it
    // acts only on Raster or VectorOnly.
    if (r != OpenOutcome::Refused) afterOpen();
    locateAfterOpen(r);
    return r;
}

void MainWindow::locateAfterOpen(OpenOutcome r) {
    // A sheet opened while the locating tool is current starts locating it.
    if ((r == OpenOutcome::Raster || r == OpenOutcome::VectorOnly) && m_tools.currentId() == kToolLocate)
        runCommand(georef_cmd::kLocate);
}

void MainWindow::afterOpen() {
    // A file joins the recent list only when it has a path and the document is set to remember the
    // last file.
    if (!m_doc.currentPath().empty() && m_doc.rememberLastFile) {
        AddRecentFile(m_doc.paths().settingsDir, m_doc.currentPath());
        refreshRecentFiles();
    }
    sheetChanged();
    if (!m_doc.currentPath().empty()) setWindowTitle(Q(m_doc.currentPath()) + QStringLiteral(" - Kestrik"));
}

void MainWindow::sheetChanged() {
    // The highlight is cleared because its codes belonged to the previous sheet.
    m_doc.display().highlightCode.reset();
    refreshHighlightList();
    if (LocatingModeTool* t = LocatingModeOf(m_tools)) t->sheetReplaced();
    m_view->sheetChanged();
    refreshActions();
}

void MainWindow::refreshActions() {
    // Every command action is checked again against commandAvailable.
    for (auto& [id, a] : m_actions) a->setEnabled(commandAvailable(id));
    for (auto& [id, a] : m_toolActions) {
        a->setChecked(id == m_tools.currentId());
        // A tool is enabled only when the tool set has it and either a vector store is open or the
        // tool does not need vectors.
        a->setEnabled(m_tools.has(id) && (m_doc.store() || !m_tools.tool(id)->needsVectors()));
    }
}

}  // namespace kestrik

// The main frame: menus built from the command table, two tool bars, the four-pane
// status bar, the dockable attribute-and-layer bar and the sheet view. Owns the
// document, the tool objects (one per available tool mode) and the operator.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/command_registry.h"
#include "app/document.h"
#include "gui/qt_operator.h"
#include "view/tool_set.h"
#include "view/view_input.h"

class QAction;
class QMenu;
class QPrinter;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;

namespace kestrik {

class SheetView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ConfigPaths paths, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens a raster or vector file as the open command does after its dialog.
    OpenOutcome openPath(const QString& path);
    // Runs a menu or tool command by id; false when it is not available.
    bool runCommand(int id);
    QAction* action(int id) const;
    bool commandAvailable(int id) const;

    Document& document() { return m_doc; }
    ToolContext& toolContext() { return m_ctx; }
    ToolSet& tools() { return m_tools; }
    SheetView* sheetView() const { return m_view; }
    QString statusText(int pane) const;
    QtOperator& operatorForTests() { return m_op; }

protected:
    // Offers to save modified vectors before the window closes; a failed save keeps
    // the window open.
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void buildAttributeBar();
    void registerHandlers();
    void refreshActions();
    void refreshLayerList();
    // A file was opened: the recent-file list and the title, then sheetChanged().
    void afterOpen();
    // The raster or the store was replaced or changed size: highlight list, locating
    // state, view and menu states follow.
    void sheetChanged();
    void locateAfterOpen(OpenOutcome r);
    void chooseTool(int id);
    void zoomCommand(int id);
    void layerOperation(int op, bool askTarget, const char* title);
    void applyAttributePanel();
    void defineLineAttributes();
    void showLayerDialog();
    void buildAccelerators();
    void refreshRecentFiles();
    void refreshHighlightList();
    void printSheet(bool preview);

    Document m_doc;
    ToolContext m_ctx;
    ToolSet m_tools;
    ViewInput m_input;
    QtOperator m_op;
    SheetView* m_view = nullptr;
    QDockWidget* m_attributeBar = nullptr;
    QListWidget* m_layerList = nullptr;
    QListWidget* m_highlightList = nullptr;
    std::map<QString, QLineEdit*> m_attributeEdits;
    std::map<int, std::function<void()>> m_handlers;
    CommandHost m_host;
    std::multimap<int, QAction*> m_actions;  // menu and tool-bar entries of a command
    std::map<int, QAction*> m_toolActions;
    QMenu* m_fileMenu = nullptr;
    QAction* m_exitAction = nullptr;
    std::vector<QAction*> m_recentActions;
    std::unique_ptr<QPrinter> m_printer;  // kept between print setup and printing
};

}  // namespace kestrik

#include "app/file_commands.h"

#include <filesystem>
#include <system_error>

#include "app/command_registry.h"
#include "base/message_text.h"
#include "formats/dxf_import.h"
#include "formats/export_to_file.h"
#include "formats/point_import.h"
#include "vector/vector_file.h"
#include "vector/vector_pack.h"
#include "vector/vector_store.h"
#include "view/locating_mode_tool.h"

namespace kestrik {

namespace {

namespace fs = std::filesystem;

constexpr const char* kVectorFilter = "(*.VEC)|*.vec||";

// The operator of one command whose save dialogs have a default extension: every
// question goes to the real operator, save dialogs are shown with the extension as
// their default (the workstation's dialog adds it before its overwrite question), and
// an answer still without extension (a script, the command line) gets it here. The
// export and import cores ask without a default extension.
class DefaultExtensionOperator : public Operator {
public:
    DefaultExtensionOperator(Operator& inner, const char* extension) : m_inner(inner), m_extension(extension) {}

    void message(std::string_view text, MessageIcon icon) override { m_inner.message(text, icon); }
    bool askYesNo(std::string_view text) override { return m_inner.askYesNo(text); }
    std::optional<std::string> prompt(std::string_view label, std::string_view defaultValue) override {
        return m_inner.prompt(label, defaultValue);
    }
    bool fillForm(Form& form) override { return m_inner.fillForm(form); }
    std::optional<std::string> chooseFile(const FileChoice& choice) override {
        if (!choice.save) return m_inner.chooseFile(choice);
        FileChoice withExtension = choice;
        withExtension.defaultExtension = m_extension;
        auto path = m_inner.chooseFile(withExtension);
        if (path) *path = WithDefaultExtension(*path, m_extension);
        return path;
    }
    void setStatus(int pane, std::string_view text) override { m_inner.setStatus(pane, text); }
    void setWaitCursor(bool on) override { m_inner.setWaitCursor(on); }

private:
    Operator& m_inner;
    const char* m_extension;
};

bool HasStore(const CommandHost& host) { return host.doc.store() != nullptr; }

void ReportVecError(Operator& op, VecErrorCode code) {
    op.message(std::string(kVecErrorTitle) + "\n" + std::string(vecErrorText(code)), MessageIcon::Error);
}

void ExportCommand(CommandHost& host, ExportMode mode) {
    VectorStore* store = host.doc.store();
    if (!store) return;
    // The symbolized-display switch and the libraries are the document's as they
    // stand now; the rest of the options stay from the last export of the session.
    ExportOptions& options = host.doc.exportOptions();
    options.symbolizedDisplay = host.doc.display().symbolized;
    const SymbolSet symbols = host.doc.symbols();
    options.symbols = ExportSymbols{symbols.points, symbols.lines};
    // A loaded locating grid, while active, maps the sheet as the status bar does.
    options.grid = nullptr;
    if (const LocatingModeTool* t = host.toolSet ? LocatingModeOf(*host.toolSet) : nullptr) options.grid = &t->grid();
    DefaultExtensionOperator op(host.op, exportFileKind(mode).extension);
    runExportCommand(store, op, mode, options);
}

void AddExport(CommandRegistry& r, int id, ExportMode mode) {
    r.add(id, CommandHandler{[mode](CommandHost& host) { ExportCommand(host, mode); }, HasStore});
}

// The save dialog of the two save-as commands: a .vec path (the extension added when
// none was typed), the overwrite question for an existing file other than the open
// one. nullopt when cancelled or refused (reported).
std::optional<std::string> ChooseVectorTarget(CommandHost& host, MessageId title) {
    const VectorStore& store = *host.doc.store();
    FileChoice choice;
    choice.save = true;
    choice.title = std::string(MessageText(title));
    choice.filter = kVectorFilter;
    choice.defaultName = store.vectorPath();
    choice.defaultExtension = "vec";
    choice.confirmOverwrite = false;  // asked below, with this system's question
    auto path = host.op.chooseFile(choice);
    if (!path) return std::nullopt;
    *path = WithDefaultExtension(*path, "vec");
    // The index file is named by replacing the last three characters: only a .vec
    // name gives an index name beside it that cannot hit an unrelated file.
    if (LowerExtension(*path) != "vec") {
        host.op.message(MessageText(MessageId::FileNameError), MessageIcon::Error);
        return std::nullopt;
    }
    std::error_code ec;
    if (*path != store.vectorPath() && fs::exists(*path, ec) && !host.op.askYesNo(MessageText(MessageId::SaveIt)))
        return std::nullopt;
    return path;
}

void SaveAsCommand(CommandHost& host) {
    VectorStore* store = host.doc.store();
    if (!store) return;
    const auto path = ChooseVectorTarget(host, MessageId::VectorSaveAs);
    if (!path) return;
    VecErrorCode code;
    {
        WaitCursor wait(host.op);
        if (*path == store->vectorPath()) {
            code = store->Save();  // the sheet's own file: a plain save
        } else {
            // A copy: the open sheet stays tied to its own file.
            code = SaveVectorAndIndex(*store, *path);
        }
    }
    if (code != VecErrorCode::NoError) ReportVecError(host.op, code);
}

void PackCommand(CommandHost& host) {
    VectorStore* store = host.doc.store();
    if (!store) return;
    const auto path = ChooseVectorTarget(host, MessageId::VectorSaveAsTidied);
    if (!path) return;
    VecErrorCode code;
    {
        WaitCursor wait(host.op);
        code = PackVector(*store, *path);
    }
    if (code != VecErrorCode::NoError) ReportVecError(host.op, code);
}

void DeleteCurrentVectorCommand(CommandHost& host) {
    VectorStore* store = host.doc.store();
    if (!store) return;
    if (!host.op.askYesNo(kDeleteCurrentVectorQuestion)) return;
    store->Clear();
    store->pointBuffer().clear();
    store->joinContext().clear();
    // The file still holds the vectors until the next save; the open and save
    // commands then ask as for any other change.
    store->setModified(true);
    host.tools.pick.clear();
    if (store->error() != VecErrorCode::NoError) ReportVecError(host.op, store->error());
    host.redraw();
}

void DeleteVectorFileCommand(CommandHost& host) {
    VectorStore* store = host.doc.store();
    FileChoice choice;
    choice.title = std::string(MessageText(MessageId::DeleteVectorFile));
    choice.filter = kVectorFilter;
    if (store) choice.defaultName = store->vectorPath();
    const auto path = host.op.chooseFile(choice);
    if (!path) return;
    // Only vector files: this command must not become a way to delete any file.
    std::error_code ec;
    if (LowerExtension(*path) != "vec" || !fs::is_regular_file(*path, ec)) {
        host.op.message(MessageText(MessageId::FileNameError), MessageIcon::Error);
        return;
    }
    if (!host.op.askYesNo(std::string(MessageText(MessageId::DeleteVectorFile)) + "\n" + *path)) return;
    if (!fs::remove(*path, ec)) {
        host.op.message(MessageText(MessageId::OpenFileErrorCannotOpen), MessageIcon::Error);
        return;
    }
    fs::remove(replaceExtension3(*path, "idx"), ec);  // absent is fine
    // The open sheet's own file: its vectors now exist only in memory.
    if (store && fs::path(*path) == fs::path(store->vectorPath())) store->setModified(true);
}

void PointImportCommand(CommandHost& host) {
    VectorStore* store = host.doc.store();
    if (!store) return;
    const size_t before = store->usedSize();
    runPointImportCommand(store, host.op, host.tools.attributes.point);
    if (store->usedSize() != before) host.redraw();
}

}  // namespace

std::string WithDefaultExtension(const std::string& path, const char* extension) {
    if (path.empty() || !extension || !*extension) return path;
    const std::string name = fs::path(path).filename().string();
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + extension;
}

void AddFileCommands(CommandRegistry& r) {
    AddExport(r, 32923, ExportMode::Mif);
    AddExport(r, 32776, ExportMode::E00Single);
    AddExport(r, 32946, ExportMode::E00Double);
    AddExport(r, 32780, ExportMode::Dxf);
    AddExport(r, 32878, ExportMode::Dat);
    AddExport(r, 32947, ExportMode::CheckPoints);
    AddExport(r, 32926, ExportMode::BoundaryPoints);
    AddExport(r, 32995, ExportMode::Szt);

    // The DXF import writes a new vector file and never touches the open store;
    // the converted file is not opened.
    r.add(32962, [](CommandHost& host) {
        DefaultExtensionOperator op(host.op, "vec");
        runDxfImportCommand(op);
    });
    r.add(32974, CommandHandler{PointImportCommand, HasStore});

    r.add(32839, CommandHandler{DeleteCurrentVectorCommand, HasStore});
    r.add(32840, DeleteVectorFileCommand);  // needs no open sheet
    r.add(32869, CommandHandler{PackCommand, HasStore});
    r.add(32932, CommandHandler{SaveAsCommand, HasStore});
}

}  // namespace kestrik

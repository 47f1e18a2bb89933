// kestrik-cli import-points PTS.txt SHEET.vec: adds a point for every x,y line of a
// text file (map coordinates on a located sheet, pixels otherwise) and saves the
// sheet.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "formats/point_import.h"
#include "formats/sheet_georef.h"
#include "vector/vector_store.h"

namespace kestrik::cli {

namespace {

// The sheet is opened, the points file is read into it, and the sheet is saved only after the
// import succeeds. Exit codes are 2 for usage and exceptions, 1 for I/O failures and 0 otherwise.
int runImportPoints(const std::vector<std::string>& args) {
    try {
        Args a(args);
        const bool json = a.flag("--json");
        const auto pos = a.positionals();
        // The points text file comes first and the vector sheet second.
        if (pos.size() != 2) {
            std::fprintf(stderr, "usage: kestrik-cli import-points PTS.txt SHEET.vec [--json]\n");
            return 2;
        }
        // Only the sheet is checked here; a missing or unreadable points file shows up as an
        // importPoints failure.
        if (!std::filesystem::is_regular_file(pos[1])) {
            std::fprintf(stderr, "kestrik-cli import-points: no vector file %s\n", pos[1].c_str());
            return 1;
        }
        CliOperator op;
        auto store = VectorStore::Create(StoreEnvironment{}, pos[1], &op);
        if (store->error() != VecErrorCode::NoError) {
            std::fprintf(stderr, "kestrik-cli import-points: %s: %s\n", pos[1].c_str(),
                         std::string(vecErrorText(store->error())).c_str());
            return 1;
        }
        // The georeferencing is read straight from the header bytes. An unlocated sheet only gets
        // a warning; the import still runs, with x,y taken as pixels.
        if (!SheetGeoref(store->header().bytes().data()).located())
            std::fprintf(stderr, "kestrik-cli import-points: the sheet is not located; taking x,y as pixels\n");
        const StoreEnvironment& env = store->environment();
        // Every added point gets the default attributes of the store's current layer and that
        // layer's colour.
        const AttributeBlock attributes = AttributeBlock::defaults(env.currentLayer, env.layerColour(env.currentLayer));
        PointImportStats stats;
        // A failed import is reported as a file-open error and returns before Save, so nothing is
        // written to the sheet.
        if (!importPoints(*store, pos[0], attributes, &stats)) {
            op.message(MessageText(MessageId::OpenFileError), MessageIcon::Error);
            return 1;
        }
        // The points reach the file only through this Save; a save error exits with 1 even though
        // the import itself worked.
        const VecErrorCode r = store->Save();
        if (r != VecErrorCode::NoError) {
            std::fprintf(stderr, "kestrik-cli import-points: %s\n", std::string(vecErrorText(r)).c_str());
            return 1;
        }
        if (json) {
            std::fputs(JsonObject()
                           .str("file", pos[1])
                           .integer("added", stats.added)
                           .integer("skipped", stats.skipped)
                           .text()
                           .c_str(),
                       stdout);
            return 0;
        }
        // Skipped counts lines of the text file that did not become points; added counts new point
        // records.
        std::printf("%s: %ld points added, %ld lines skipped\n", pos[1].c_str(), stats.added, stats.skipped);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrik-cli import-points: %s\n", e.what());
        return 2;
    }
}

}  // namespace

KESTRIK_CLI_COMMAND("import-points", "import-points PTS.txt SHEET.vec [--json]",
                    "add a point for every x,y line of a text file and save the sheet", runImportPoints);

}  // namespace kestrik::cli

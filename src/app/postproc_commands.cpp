/*
 * Implements the Post-processing menu. The threshold commands prompt through AskThreshold, store
 * the accepted value in the document settings, run their pass on the vector store under a wait
 * cursor, and then redraw. Passes that can leave an error code in the store report it afterwards
 * through ReportStoreError. The two boundary-point commands check for a store themselves, and
 * crossing points first need a thinned skeleton of the raster.
 */
#include "app/postproc_commands.h"

#include <optional>
#include <string>

#include "app/command_registry.h"
#include "base/message_text.h"
#include "postproc/checked_join.h"
#include "postproc/polygons.h"
#include "postproc/vector_cleanup.h"
#include "raster/thin_commands.h"
#include "raster/thin_file.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

bool HasStore(const CommandHost& host) { return host.doc.store() != nullptr; }

// Asks for a threshold starting at `current`; the accepted integer part, or nothing
// (cancelled, no effect, or refused with the form's message).
std::optional<int> AskThreshold(CommandHost& host, const char* label, int current, int lo, int hi,
                                bool tooLargeHasNoEffect = false) {
    // The prompt is prefilled with the current value; cancelling it returns nothing.
    const std::optional<std::string> typed = host.op.prompt(label, std::to_string(current));
    if (!typed) return std::nullopt;
    int value = 0;
    switch (CheckThreshold(*typed, lo, hi, value, tooLargeHasNoEffect)) {
        case ThresholdCheck::Accepted:
            return value;
        case ThresholdCheck::NoEffect:
            return std::nullopt;
        case ThresholdCheck::Invalid:
            host.op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
            return std::nullopt;
    }
    // Reached only if CheckThreshold returns a value outside its three named cases.
    return std::nullopt;
}

void ReportStoreError(CommandHost& host) {
    VectorStore* store = host.doc.store();
    // Stays silent when there is no store or when its error code is NoError.
    if (store && store->error() != VecErrorCode::NoError)
        host.op.message(vecErrorText(store->error()), MessageIcon::Error);
}

void DeleteShortLines(CommandHost& host) {
    Settings& s = host.doc.settings();
    const auto limit = AskThreshold(host, kMaxLengthPrompt, s.maxShortLine, 1, 32767);
    if (!limit) return;
    // The upper bound of 32767 makes this narrowing to int16_t exact; the setting is kept before
    // the pass runs.
    s.maxShortLine = static_cast<int16_t>(*limit);
    {
        WaitCursor wait(host.op);
        DeleteShortLinesPass(*host.doc.store(), host.doc.vectorizeSettings(), *limit);
    }
    host.redraw();
}

void RunConnect(CommandHost& host, int gap) {
    {
        WaitCursor wait(host.op);
        // The joining measures ink along each gap, one bit per pixel: only a binary
        // raster is lent to it.
        const BitPlane raster = JoiningRaster(host.doc.raster());
        ConnectBrokenLinesPass(*host.doc.store(), host.doc.vectorizeSettings(), gap, raster, &host.op);
    }
    ReportStoreError(host);
    host.redraw();
}

void ConnectBrokenLines(CommandHost& host) {
    Settings& s = host.doc.settings();
    const auto gap = AskThreshold(host, kMaxScopePrompt, s.maxGap, 1, 32767);
    if (!gap) return;
    s.maxGap = static_cast<int16_t>(*gap);
    RunConnect(host, *gap);
}

void ConnectZeroGap(CommandHost& host) {
    // Skips the prompt but still records a gap of 1 as the setting, so the next connect prompt
    // starts at 1.
    host.doc.settings().maxGap = 1;
    RunConnect(host, 1);
}

void DeleteCharacters(CommandHost& host) {
    Settings& s = host.doc.settings();
    const auto size = AskThreshold(host, kMaxLengthPrompt, s.charSize, 1, 32767);
    if (!size) return;
    s.charSize = static_cast<int16_t>(*size);
    {
        WaitCursor wait(host.op);
        DeleteCharactersPass(*host.doc.store(), host.doc.vectorizeSettings(), *size);
    }
    host.redraw();
}

void StraightenLines(CommandHost& host) {
    {
        WaitCursor wait(host.op);
        Straighten(*host.doc.store());
    }
    host.redraw();
}

void JoinEnds(CommandHost& host) {
    // Starts from a fixed default rather than from a stored setting, and the answer is not stored;
    // a scope that is too large gives no effect rather than an error message.
    const auto scope = AskThreshold(host, kMaxScopePrompt, kJoinScopeDefault, kJoinScopeMin, kJoinScopeMax, true);
    if (!scope) return;
    {
        WaitCursor wait(host.op);
        JoinEndPoints(*host.doc.store(), *scope);
    }
    ReportStoreError(host);
    host.redraw();
}

PolygonOptions CurrentPolygonOptions(const CommandHost& host) {
    PolygonOptions o;
    // Polygons take the line attributes currently chosen in the tools.
    o.attributes = host.tools.attributes.line;
    return o;
}

void Polygons(CommandHost& host) {
    {
        WaitCursor wait(host.op);
        ConstructPolygons(*host.doc.store(), CurrentPolygonOptions(host), &host.op);
    }
    ReportStoreError(host);
    host.redraw();
}

void OverlayPoints(CommandHost& host) {
    {
        WaitCursor wait(host.op);
        CreateOverlayPoints(*host.doc.store());
    }
    host.redraw();
}

void PointsOnLines(CommandHost& host) {
    if (!host.doc.store()) {
        host.op.message(kPleaseOpenFile, MessageIcon::Warning);
        return;
    }
    // Runs without a wait cursor and uses the tools' current point attributes.
    BoundaryPointsOnLines(*host.doc.store(), host.tools.attributes.point);
    ReportStoreError(host);
    host.redraw();
}

void PointsAtCrossings(CommandHost& host) {
    Document& doc = host.doc;
    if (!doc.store()) {
        host.op.message(kPleaseOpenFile, MessageIcon::Warning);
        return;
    }
    ThinSettings ts;
    // When thinTarget gives nothing, or ensureThinned returns false, the command stops without a
    // message of its own.
    std::optional<ThinRasterTarget> target = doc.thinTarget(ts);
    if (!target) return;
    std::vector<uint8_t>& skeleton = doc.rasterDocument().thinBuffer;
    if (!ensureThinned(host.op, &*target, skeleton, ts, host.redraw)) return;
    // Wraps the skeleton buffer's pointer with the thin target's width, height and stride.
    const BitPlane thinned{skeleton.data(), target->pixels.width, target->pixels.height, target->pixels.stride};
    const SheetRect& range = host.tools.selectionRect;
    SelectionRect local{};
    // Only region mode 2 with a nonempty selection limits the pass. Negative edges are clamped to
    // 0 before the unsigned cast, so a range from -5 to 40 becomes 0 to 40.
    const bool isLocal = doc.settings().regionMode == 2 && !range.empty();
    if (isLocal)
        local = SelectionRect{static_cast<uint32_t>(std::max(0, range.left)), static_cast<uint32_t>(std::max(0, range.top)),
                              static_cast<uint32_t>(std::max(0, range.right)), static_cast<uint32_t>(std::max(0, range.bottom))};
    {
        WaitCursor wait(host.op);
        BoundaryPointsAtCrossings(*doc.store(), thinned, host.tools.attributes.point, isLocal ? &local : nullptr,
                                  &host.op);
    }
    ReportStoreError(host);
    host.redraw();
}

// Edits the document's join checks directly; no store is involved.
void DefineJoinAttributes(CommandHost& host) { EditJoinChecks(host.op, host.doc.joinChecks()); }

}  // namespace

void AddPostprocCommands(CommandRegistry& registry) {
    // Registers a handler that is enabled only while a vector store is open.
    auto withStore = [&registry](int id, std::function<void(CommandHost&)> run) {
        registry.add(id, CommandHandler{std::move(run), HasStore});
    };
    withStore(cmd::kDeleteShortLines, DeleteShortLines);
    withStore(cmd::kConnectBrokenLines, ConnectBrokenLines);
    withStore(cmd::kConnectZeroGap, ConnectZeroGap);
    withStore(cmd::kDeleteCharacters, DeleteCharacters);
    withStore(cmd::kStraighten, StraightenLines);
    withStore(cmd::kJoinEndPoints, JoinEnds);
    withStore(cmd::kConstructPolygons, Polygons);
    withStore(cmd::kCreateOverlayPoints, OverlayPoints);
    // Without vectors these two tell the operator to open a file.
    registry.add(cmd::kBoundaryPointsAtCrossings, PointsAtCrossings);
    registry.add(cmd::kBoundaryPointsOnLines, PointsOnLines);
    // Join attributes are also registered without the store test.
    registry.add(cmd::kDefineJoinAttributes, DefineJoinAttributes);
}

}  // namespace kestrik

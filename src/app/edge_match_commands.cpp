/*
 * Runs the edge-matching menu: each command reads the document's edge-match state (clip margins
 * and an optional second sheet) and the vector store, asks the operator through forms, prompts or
 * file dialogs, and calls the postprocessing routines under a wait cursor. Typed numbers all go
 * through ParseValue, and side choices through AskSides. Loading a second sheet installs a save
 * override on the store, so any later ordinary save writes only the main sheet. Every command is
 * registered with HasStore as its enable test, so the handlers dereference store() without
 * checking it.
 */
#include "app/edge_match_commands.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/command_registry.h"
#include "base/message_text.h"
#include "georef/store_locating.h"
#include "postproc/checked_join.h"
#include "postproc/edge_match.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

bool HasStore(const CommandHost& host) { return host.doc.store() != nullptr; }

// Accepts a number followed only by spaces or tabs: "12.5 " gives 12.5, while "12x", "", "inf" and
// "nan" give nullopt. Leading whitespace is skipped by strtod itself.
std::optional<double> ParseValue(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (s.empty() || !end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The side form (dialog 210); 0 when cancelled or nothing chosen.
unsigned AskSides(Operator& op) {
    using K = FormField::Kind;
    Form form;
    form.title = "矢量裁剪  选择边：";
    form.fields = {MakeFormField(K::Check, "left", "左边", "0"), MakeFormField(K::Check, "right", "右边", "0"),
                   MakeFormField(K::Check, "top", "上边", "0"), MakeFormField(K::Check, "bottom", "下边", "0")};
    if (!op.fillForm(form)) return 0;
    // The four sides combine into a bit mask, so any mix of sides can be chosen at once.
    unsigned mask = 0;
    if (form.find("left")->checked()) mask |= kSideLeft;
    if (form.find("right")->checked()) mask |= kSideRight;
    if (form.find("top")->checked()) mask |= kSideTop;
    if (form.find("bottom")->checked()) mask |= kSideBottom;
    return mask;
}

void DefineClipRectangle(CommandHost& host) {
    using K = FormField::Kind;
    ClipMargins& m = host.doc.edgeMatch().margins;
    Form form;
    form.title = "定义裁剪框";
    // The form starts from the current margins, so confirming it unchanged keeps them.
    form.fields = {MakeFormField(K::Real, "dx", "dx(pixel):", std::to_string(m.dx)),
                   MakeFormField(K::Real, "dy", "dy(pixel):", std::to_string(m.dy))};
    if (!host.op.fillForm(form)) return;
    const auto dx = ParseValue(form.find("dx")->value), dy = ParseValue(form.find("dy")->value);
    // NaN, negative or huge margins would leave nothing inside the clip frame.
    if (!dx || !dy || !MarginsUsable(*host.doc.store(), *dx, *dy)) {
        host.op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
        return;
    }
    // The margins are kept as floats in the document's edge-match state and survive until another
    // sheet's defaults replace them.
    m = {static_cast<float>(*dx), static_cast<float>(*dy)};
    host.redraw();
}

void ClipVectorCommand(CommandHost& host) {
    // Clipping is refused while a second sheet is loaded; the store then holds both sheets'
    // records.
    if (host.doc.edgeMatch().second) {
        host.op.message(kSecondSheetLoadedNoClip, MessageIcon::Warning);
        return;
    }
    const unsigned mask = AskSides(host.op);
    if (mask == 0) return;
    std::optional<ClipCounts> done;
    {
        WaitCursor wait(host.op);
        done = ClipVector(*host.doc.store(), mask, host.doc.edgeMatch().margins);
    }
    // The clip is built beside the store: a failure leaves every line as it was.
    if (!done) host.op.message(MessageText(MessageId::NoMemory), MessageIcon::Error);
    host.redraw();
}

void VectorExtend(CommandHost& host) {
    VectorStore& store = *host.doc.store();
    // Extending needs the sheet to be located; the side form and distance prompt come only after
    // this check.
    if (!sheetLocationOf(store).located()) {
        host.op.message(MessageText(MessageId::MapIsNotLocated), MessageIcon::Warning);
        return;
    }
    const unsigned mask = AskSides(host.op);
    if (mask == 0) return;
    const auto typed = host.op.prompt(MessageText(MessageId::ExtendDist), "20");
    if (!typed) return;
    const auto dist = ParseValue(*typed);
    if (!dist) {
        host.op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
        return;
    }
    // A zero or negative distance ends the command without a message or redraw.
    if (!(*dist > 0)) return;
    ExtendLines(store, mask, static_cast<float>(*dist));
    host.redraw();
}

void LoadSecond(CommandHost& host, bool down) {
    Document& doc = host.doc;
    VectorStore& store = *doc.store();
    EdgeMatchState& state = doc.edgeMatch();
    if (state.second) {
        host.op.message(kSecondSheetAlreadyLoaded, MessageIcon::Warning);
        return;
    }
    if (!sheetLocationOf(store).located()) {
        host.op.message(MessageText(MessageId::MapIsNotLocated), MessageIcon::Warning);
        return;
    }
    FileChoice choice;
    choice.title = MessageText(down ? MessageId::SecondVectorFileDownMap : MessageId::SecondVectorFileRightMap);
    choice.filter = kVecFilter;
    const auto path = host.op.chooseFile(choice);
    if (!path) return;
    LoadSecondResult r;
    {
        WaitCursor wait(host.op);
        // The first attempt passes false as the last argument; the second, with true, is made only
        // if this sheet does not fit and the operator agrees to load it anyway.
        r = LoadSecondSheet(store, *path, down, false);
    }
    if (r.status == LoadSecondStatus::DoesNotFit) {
        if (!host.op.askYesNo(MessageText(down ? MessageId::SecondFileIsNotDownMap : MessageId::SecondFileIsNotRightMap)))
            return;
        WaitCursor wait(host.op);
        r = LoadSecondSheet(store, *path, down, true);
    }
    switch (r.status) {
        case LoadSecondStatus::Loaded:
            break;
        case LoadSecondStatus::NotLocated:
            host.op.message(MessageText(MessageId::SecondVectorNoLocated), MessageIcon::Warning);
            return;
        case LoadSecondStatus::MainNotLocated:
            host.op.message(MessageText(MessageId::MapIsNotLocated), MessageIcon::Warning);
            return;
        case LoadSecondStatus::StoreError:
            host.op.message(vecErrorText(r.error), MessageIcon::Error);
            return;
        // Any other status, including a second DoesNotFit after the forced retry, is reported as
        // an open error and nothing is kept.
        default:
            host.op.message(MessageText(MessageId::OpenSecondVectorFileError), MessageIcon::Error);
            return;
    }
    state.second = std::move(r.sheet);
    // From now on the store's own save (Save Vector, the autosave) writes the main
    // sheet's part only, under the main sheet's header.
    store.setSaveOverride([&doc] {
        VectorStore* s = doc.store();
        const EdgeMatchState& st = doc.edgeMatch();
        return SaveMainSheet(*s, st.second ? &*st.second : nullptr, s->vectorPath());
    });
    host.sheetChanged();
}

void AutoJoin(CommandHost& host) {
    EdgeMatchState& state = host.doc.edgeMatch();
    if (!state.second) {
        host.op.message(kNoSecondSheet, MessageIcon::Warning);
        return;
    }
    const auto typed = host.op.prompt(MessageText(MessageId::MaxOffsetPixel), "20");
    if (!typed) return;
    const auto maxOffset = ParseValue(*typed);
    if (!maxOffset) {
        host.op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
        return;
    }
    SeamJoinCounts c;
    {
        WaitCursor wait(host.op);
        // The join uses the join checks from the join attributes form, the typed maximum offset
        // and the current clip margins.
        c = SeamJoin(*host.doc.store(), *state.second, host.doc.joinChecks(), *maxOffset, state.margins);
    }
    // The number of joins is shown in status pane 3.
    host.op.setStatus(3, "Joined: " + std::to_string(c.joined));
    host.redraw();
}

void SaveMain(CommandHost& host) {
    VectorStore& store = *host.doc.store();
    FileChoice choice;
    choice.save = true;
    choice.title = MessageText(MessageId::MainVectorFile);
    choice.filter = kVecFilter;
    choice.defaultName = store.vectorPath();
    choice.defaultExtension = "vec";
    const auto path = host.op.chooseFile(choice);
    if (!path) return;
    const EdgeMatchState& state = host.doc.edgeMatch();
    VecErrorCode e;
    {
        WaitCursor wait(host.op);
        // The main sheet is written to the chosen path, without the second sheet's records when
        // one is loaded.
        e = SaveMainSheet(store, state.second ? &*state.second : nullptr, *path);
    }
    if (e != VecErrorCode::NoError) host.op.message(vecErrorText(e), MessageIcon::Error);
}

void SaveSecond(CommandHost& host) {
    const EdgeMatchState& state = host.doc.edgeMatch();
    // Without a loaded second sheet there is nothing of it to write: a file chosen now
    // would be overwritten with no records.
    VectorStore& store = *host.doc.store();
    // The second sheet's end must also lie within the store's used size, else its recorded range
    // no longer matches the store.
    if (!state.second || state.second->end > store.usedSize()) {
        host.op.message(kNoSecondSheet, MessageIcon::Warning);
        return;
    }
    FileChoice choice;
    choice.title = MessageText(MessageId::SecondVectorFile);
    choice.filter = kVecFilter;
    choice.defaultName = state.second->path;
    const auto path = host.op.chooseFile(choice);
    if (!path) return;
    VecErrorCode e = VecErrorCode::NoError;
    SaveSecondStatus s;
    {
        WaitCursor wait(host.op);
        // The main sheet's path is passed so that saving the second sheet over it is refused
        // (SameAsMain).
        s = SaveSecondSheet(store, *state.second, *path, store.vectorPath(), &e);
    }
    switch (s) {
        case SaveSecondStatus::Saved:
            break;
        case SaveSecondStatus::SameAsMain:
            host.op.message(MessageText(MessageId::SecondVectorFileNameError), MessageIcon::Warning);
            break;
        case SaveSecondStatus::Missing:
            host.op.message(MessageText(MessageId::OpenSecondVectorError), MessageIcon::Warning);
            break;
        case SaveSecondStatus::BadHeader:
            host.op.message(MessageText(MessageId::OpenSecondVectorFileError), MessageIcon::Warning);
            break;
        case SaveSecondStatus::WriteError:
            host.op.message(vecErrorText(e), MessageIcon::Error);
            break;
    }
}

}  // namespace

void AddEdgeMatchCommands(CommandRegistry& registry) {
    // Each command is enabled only while a store is open, which lets every handler dereference
    // store() directly.
    auto withStore = [&registry](int id, std::function<void(CommandHost&)> run) {
        registry.add(id, CommandHandler{std::move(run), HasStore});
    };
    withStore(cmd::kDefineClipRectangle, DefineClipRectangle);
    withStore(cmd::kClipVector, ClipVectorCommand);
    withStore(cmd::kVectorExtend, VectorExtend);
    withStore(cmd::kLoadSecondRight, [](CommandHost& h) { LoadSecond(h, false); });
    withStore(cmd::kLoadSecondDown, [](CommandHost& h) { LoadSecond(h, true); });
    withStore(cmd::kAutoVectorJoin, AutoJoin);
    withStore(cmd::kSaveMainVector, SaveMain);
    withStore(cmd::kSaveSecondVector, SaveSecond);
    // The edge-matching options in one place: the clip margins, then the attribute
    // checks of the seam join.
    withStore(cmd::kEdgeMatchOptions, [](CommandHost& h) {
        // DefineClipRectangle has no result, so the join checks form opens even when the margin
        // form was cancelled or refused.
        DefineClipRectangle(h);
        EditJoinChecks(h.op, h.doc.joinChecks());
    });
}

}  // namespace kestrik

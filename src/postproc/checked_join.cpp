/*
 * Decides how a finished digitized line enters the store once sheets are joined, and edits the
 * three join checks. AddCheckedDigitizedLine reads the store's join context and compares the
 * attribute blocks of its start and end lines only when both are set. On the first failing check
 * it empties the point buffer and the join context and reports the refusal. Otherwise it appends
 * the buffered points as an open line and clears the join context. EditJoinChecks copies the
 * form's check boxes back only after the form is confirmed.
 */
#include "postproc/checked_join.h"

#include "base/message_text.h"
#include "base/operator.h"
#include "vector/vector_store.h"

namespace kestrik {

bool IsRefusal(CheckedJoinResult r) {
    return r == CheckedJoinResult::LayerDiffers || r == CheckedJoinResult::ElevationDiffers ||
           r == CheckedJoinResult::DescriptorDiffers;
}

// LoadSecondSheet in the edge matching sets this flag to -1.0 (joined below) or 0.0 (joined
// beside), and both values pass this test.
bool SecondSheetJoined(const VectorStore& store) { return store.header().sheetFlag() <= 1.0e-6f; }

CheckedJoinResult AddCheckedDigitizedLine(VectorStore& store, const JoinChecks& checks,
                                          const AttributeBlock& attributes, Operator* op) {
    JoinContext& join = store.joinContext();
    const auto a = join.startRecord != kNoRecord ? store.lineAt(join.startRecord) : std::nullopt;
    const auto b = join.endRecord != kNoRecord ? store.lineAt(join.endRecord) : std::nullopt;
    if (a && b) {
        const AttributeBlock aa = a->attributes(), ba = b->attributes();
        // Added serves as the "no refusal yet" marker, and the else-if chain reports only the
        // first failing check.
        CheckedJoinResult refusal = CheckedJoinResult::Added;
        MessageId message{};
        if (checks.sameLayer && aa.layer != ba.layer) {
            refusal = CheckedJoinResult::LayerDiffers;
            message = MessageId::LayerNoIsDifferent;
        } else if (checks.sameElevation && aa.elevation != ba.elevation) {
            refusal = CheckedJoinResult::ElevationDiffers;
            message = MessageId::ContourIsDifferent;
        } else if (checks.sameDescriptor && aa.descriptor != ba.descriptor) {
            refusal = CheckedJoinResult::DescriptorDiffers;
            message = MessageId::UserIdIsDifferent;
        }
        if (refusal != CheckedJoinResult::Added) {
            // Nothing of the refused line stays behind: the next line starts with an
            // empty buffer and no join.
            store.pointBuffer().clear();
            join.clear();
            if (op) op->message(MessageText(message), MessageIcon::Warning);
            return refusal;
        }
    }
    const bool both = a && b;
    // These attributes are copied before the append and applied only when both ends are attached;
    // with a single attached end, the caller's attributes stay on the new line.
    const AttributeBlock startAttributes = a ? a->attributes() : attributes;
    const VecErrorCode e = store.AddDigitizedLine(false, 0, attributes);
    // The join context is cleared whatever the append returned.
    join.clear();
    // Attached at both ends, the line belongs with the line it starts from.
    if (both && store.lastAdded() != kNoRecord)
        if (auto added = store.lineAt(store.lastAdded())) added->setAttributes(startAttributes);
    if (e != VecErrorCode::NoError) return CheckedJoinResult::StoreError;
    return store.lastAdded() != kNoRecord ? CheckedJoinResult::Added : CheckedJoinResult::NothingAdded;
}

bool EditJoinChecks(Operator& op, JoinChecks& checks) {
    using K = FormField::Kind;
    Form form;
    form.title = "接边线的属性要求:";
    form.fields = {MakeFormField(K::Check, "sameLayer", "两线的层号要一致", checks.sameLayer ? "1" : "0"),
                   MakeFormField(K::Check, "sameDescriptor", "两线的UserID码要一致", checks.sameDescriptor ? "1" : "0"),
                   MakeFormField(K::Check, "sameElevation", "两线的高程要一致", checks.sameElevation ? "1" : "0")};
    if (!op.fillForm(form)) return false;
    checks.sameLayer = form.find("sameLayer")->checked();
    checks.sameDescriptor = form.find("sameDescriptor")->checked();
    checks.sameElevation = form.find("sameElevation")->checked();
    return true;
}

}  // namespace kestrik

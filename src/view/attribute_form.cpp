/*
 * Turns an attribute block into a form of text fields, and reads a confirmed form back into a
 * block. The reader finds each value by the key the builder gave it, so the two must use the same
 * keys. AskAttributes joins them through the operator's fillForm, showing the form again until
 * every value parses or the operator cancels.
 */
#include "view/attribute_form.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/message_text.h"
#include "base/text_encoding.h"

namespace kestrik {

namespace {

constexpr const char* kAttrKeys[5] = {"attrA", "attrB", "attrC", "attrD", "attrE"};
constexpr const char* kAttrLabels[5] = {"属性 A:(长整数)", "属性 B:(长整数)", "属性 C:(长整数)", "属性 D:(长整数)",
                                        "属性 E:(长整数)"};

// %g keeps six significant digits, so 1234.5678 is shown as 1234.57.
std::string RealText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Accepts only a whole decimal string within [lo, hi]. errno is cleared first so an out-of-range
// value (ERANGE) is caught. The end check rejects trailing text such as "12a".
bool ParseLong(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Rejects empty text, trailing characters and non-finite results, so an overflowing "1e999"
// (infinity) is refused.
bool ParseReal(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

Form AttributeForm(const std::string& title, const AttributeBlock& b, bool withSymbol, int symbol) {
    Form f;
    f.title = title;
    auto add = [&](FormField::Kind k, const char* key, std::string label, std::string value) {
        FormField fl;
        fl.kind = k;
        fl.key = key;
        fl.label = std::move(label);
        fl.value = std::move(value);
        f.fields.push_back(std::move(fl));
    };
    add(FormField::Kind::Integer, "code", "目标码", std::to_string(b.code));
    add(FormField::Kind::Text, "descriptor", "目标描述符 (20char):", gb2312ToUtf8(b.descriptorText()));
    add(FormField::Kind::Real, "elevation", "高程", RealText(b.elevation));
    for (int i = 0; i < 5; ++i)
        add(FormField::Kind::Integer, kAttrKeys[i], kAttrLabels[i], std::to_string(b.attr[static_cast<size_t>(i)]));
    add(FormField::Kind::Integer, "layer", "层号", std::to_string(b.layer));
    if (withSymbol) add(FormField::Kind::Integer, "symbol", "线符号号", std::to_string(symbol));
    return f;
}

// Starts from a copy of base, so the fields the form lacks are kept. The first missing field or
// bad value returns nullopt, and base itself is never touched.
std::optional<AttributeChoice> AttributesFromForm(const Form& form, const AttributeBlock& base) {
    AttributeChoice c;
    c.block = base;
    long v = 0;
    const FormField* f = form.find("code");
    if (!f || !ParseLong(f->value, INT32_MIN, INT32_MAX, v)) return std::nullopt;
    c.block.code = static_cast<int32_t>(v);
    f = form.find("descriptor");
    if (!f) return std::nullopt;
    const std::string gb = utf8ToGb2312(f->value);
    // The limit counts converted bytes: 20 single-byte characters fit, or 10 two-byte GB2312
    // characters.
    if (gb.size() > 20) return std::nullopt;
    c.block.setDescriptor(gb);
    f = form.find("elevation");
    if (!f || !ParseReal(f->value, c.block.elevation)) return std::nullopt;
    for (int i = 0; i < 5; ++i) {
        f = form.find(kAttrKeys[i]);
        if (!f || !ParseLong(f->value, INT32_MIN, INT32_MAX, v)) return std::nullopt;
        c.block.attr[static_cast<size_t>(i)] = static_cast<int32_t>(v);
    }
    f = form.find("layer");
    if (!f || !ParseLong(f->value, 0, 255, v)) return std::nullopt;
    c.block.layer = static_cast<uint8_t>(v);
    // The field exists only on forms built withSymbol; without it symbol stays 0.
    if ((f = form.find("symbol")) != nullptr) {
        if (!ParseLong(f->value, INT16_MIN, INT16_MAX, v)) return std::nullopt;
        c.symbol = static_cast<int>(v);
    }
    return c;
}

std::optional<AttributeChoice> AskAttributes(Operator& op, const std::string& title, const AttributeBlock& block,
                                             bool withSymbol, int symbol) {
    Form form = AttributeForm(title, block, withSymbol, symbol);
    // Each refusal shows a warning and then the form again; only a cancelled fillForm leaves the
    // loop.
    for (;;) {
        if (!op.fillForm(form)) return std::nullopt;
        if (auto c = AttributesFromForm(form, block)) return c;
        op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
    }
}

}  // namespace kestrik

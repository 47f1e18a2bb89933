/*
 * Five menu commands that change the settings used for new drawing. Each one opens a form filled
 * with the current values and returns at once if the operator cancels. Otherwise it checks every
 * field, then either writes all the values back or shows one warning and changes nothing. Colours
 * travel as RRGGBB text in the forms and as 0x00BBGGRR inside, converted by ParseColour and
 * ColourLabel. AddAttributeCommands registers the commands under their menu ids: text, line type
 * and layer transformation are enabled only while a vector store is open, while colour and map
 * type are always enabled.
 */
#include "app/attribute_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_registry.h"
#include "base/text_encoding.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

using K = FormField::Kind;

// Enable predicate for the commands that read or write the vector store's environment.
bool HasStore(const CommandHost& host) { return host.doc.store() != nullptr; }

// Offsets in the 60-byte font description: height, escapement (tenths of a degree)
// and the face name (32 bytes, zero-terminated).
constexpr size_t kFontHeight = 0, kFontEscapement = 8, kFontFace = 28, kFontFaceSize = 32;

// Prints only the low 24 bits as six upper-case hex digits; the top byte is dropped.
std::string HexColour(uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", c & 0xFFFFFFu);
    return b;
}

// "RRGGBB" (as the operator types it, red first) to 0x00BBGGRR; false when it is not
// six hexadecimal digits.
bool ParseColour(const std::string& text, uint32_t& colour) {
    // The length and digit checks come first, so stoul never sees a sign, a prefix or extra
    // characters, and it cannot throw on six hex digits.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const uint32_t rgb = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
    // Swaps the outer bytes: "FF8000" is read as 0xFF8000 and stored as 0x0080FF.
    colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

// Inverse of ParseColour: 0x0080FF is shown as "FF8000", so a form shows the stored value exactly
// as the operator would type it.
std::string ColourLabel(uint32_t bgr) {
    return HexColour(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

// True only when the whole field text is a number inside [lo, hi], both ends included. An empty
// field, trailing text such as "12px", a missing key or NaN all fail. The value is written to out
// even when the check fails.
bool ReadNumber(const Form& f, const char* key, double lo, double hi, double& out) {
    const FormField* field = f.find(key);
    if (!field) return false;
    char* end = nullptr;
    out = std::strtod(field->value.c_str(), &end);
    return end != field->value.c_str() && *end == '\0' && out >= lo && out <= hi;
}

// The text form: font face, height (sheet pixels), angle (degrees) and colour of new texts.
void TextCommand(CommandHost& host) {
    VectorStore* store = host.doc.store();
    if (!store) return;
    TextStyle& style = store->environment().textStyle;
    int32_t height = 0, escapement = 0;
    // The description is raw bytes, so each four-byte value is copied out with memcpy rather than
    // read through a cast pointer.
    std::memcpy(&height, style.font.data() + kFontHeight, 4);
    std::memcpy(&escapement, style.font.data() + kFontEscapement, 4);
    // The extra zero byte ends the face name even when all 32 stored bytes are used.
    char face[kFontFaceSize + 1] = {};
    std::memcpy(face, style.font.data() + kFontFace, kFontFaceSize);
    Form f;
    f.title = "文字";
    f.fields.push_back(MakeFormField(K::Text, "font", "字体:", gb2312ToUtf8(face)));
    // The height is stored negated, so its absolute value is shown. Escapement is in tenths of a
    // degree, so a stored 455 appears as 45.5.
    f.fields.push_back(MakeFormField(K::Real, "height", "字高 (像素):", std::to_string(std::abs(height))));
    f.fields.push_back(MakeFormField(K::Real, "angle", "角度 (度):", std::to_string(escapement / 10.0)));
    f.fields.push_back(
        MakeFormField(K::Text, "colour", "颜色 (RRGGBB):", ColourLabel(store->environment().textColour)));
    if (!host.op.fillForm(f)) return;
    double h = 0, a = 0;
    uint32_t colour = 0;
    // The face must fit in 31 GB2312 bytes so that a terminating zero stays in the 32-byte field.
    // It is measured after conversion because a Chinese character takes two bytes.
    const std::string faceGb = utf8ToGb2312(f.find("font")->value);
    if (!ReadNumber(f, "height", 1, 4000, h) || !ReadNumber(f, "angle", -360, 360, a) ||
        !ParseColour(f.find("colour")->value, colour) || faceGb.size() >= kFontFaceSize) {
        host.op.message(
            "Text settings not changed: give a height of 1 to 4000 pixels, an angle of -360 to 360 "
            "degrees, a colour as six hexadecimal digits and a font name of at most 31 bytes.",
            MessageIcon::Warning);
        return;
    }
    // Example: 12.4 pixels rounds to 12 and is stored as -12; an angle of 45.5 becomes 455.
    height = -static_cast<int32_t>(std::lround(h));
    escapement = static_cast<int32_t>(std::lround(a * 10.0));
    std::memcpy(style.font.data() + kFontHeight, &height, 4);
    std::memcpy(style.font.data() + kFontEscapement, &escapement, 4);
    std::memcpy(style.font.data() + kFontEscapement + 4, &escapement, 4);  // orientation follows
    // Clearing the whole face field first means no bytes of a longer previous name remain after
    // the shorter copy.
    std::memset(style.font.data() + kFontFace, 0, kFontFaceSize);
    std::memcpy(style.font.data() + kFontFace, faceGb.data(), faceGb.size());
    store->environment().textColour = colour;
    // The same style and colour are copied to the document's environment as well as the store's,
    // so the two agree.
    host.doc.environment().textStyle = style;
    host.doc.environment().textColour = colour;
}

// Colour attribute: the colour of new lines and of new points.
void ColourCommand(CommandHost& host) {
    // Edits the tool attributes directly, so this command needs no vector store.
    AttributeState& a = host.tools.attributes;
    Form f;
    f.title = "颜色属性";
    f.fields.push_back(MakeFormField(K::Text, "line", "线颜色 (RRGGBB):", ColourLabel(a.line.colour)));
    f.fields.push_back(MakeFormField(K::Text, "point", "点颜色 (RRGGBB):", ColourLabel(a.point.colour)));
    if (!host.op.fillForm(f)) return;
    uint32_t line = 0, point = 0;
    // Both colours must parse; if either one fails, neither is changed.
    if (!ParseColour(f.find("line")->value, line) || !ParseColour(f.find("point")->value, point)) {
        host.op.message("Colours not changed: give each as six hexadecimal digits (RRGGBB).", MessageIcon::Warning);
        return;
    }
    a.line.colour = line;
    a.point.colour = point;
}

// Line type and width: the symbol and width of new lines.
void LineTypeCommand(CommandHost& host) {
    VectorStore* store = host.doc.store();
    if (!store) return;
    StoreEnvironment& env = store->environment();
    Form f;
    f.title = "线型和线宽";
    f.fields.push_back(
        MakeFormField(K::Integer, "symbol", "线型 (符号号, 0 = 实线):", std::to_string(env.currentLineSymbol)));
    // A negative stored width is shown as 0.
    f.fields.push_back(MakeFormField(K::Real, "width",
                                     "线宽 (0.1 mm; 0 = 缺省):", std::to_string(std::max(0.0f, env.currentLineWidth))));
    if (!host.op.fillForm(f)) return;
    double symbol = 0, width = 0;
    // The symbol must be a whole number within int16_t range, so the cast below neither truncates
    // nor overflows; 3.5 is refused.
    if (!ReadNumber(f, "symbol", 0, 32767, symbol) || symbol != std::floor(symbol) ||
        !ReadNumber(f, "width", 0, 1000, width)) {
        host.op.message("Line type not changed: the symbol is a whole number 0 to 32767, the width 0 to 1000.",
                        MessageIcon::Warning);
        return;
    }
    env.currentLineSymbol = static_cast<int16_t>(symbol);
    env.currentLineWidth = static_cast<float>(width);
}

// Map type: the map scale group that selects the line-symbol library.
void MapTypeCommand(CommandHost& host) {
    // The scale group lives in the settings rather than the store, so this form works with no
    // vector open.
    Settings& s = host.doc.settings();
    Form f;
    f.title = "地图类型";
    // A stored value outside 0..2 is shown as the nearest group.
    f.fields.push_back(MakeFormField(K::Radio, "scale", "比例尺:", std::to_string(std::clamp(s.mapScale, 0, 2)),
                                     {"1:500, 1:1000, 1:2000", "1:5000, 1:10000", "1:25000, 1:50000, 1:100000"}));
    if (!host.op.fillForm(f)) return;
    const int choice = f.find("scale")->intValue();
    // A choice out of range changes nothing and shows no message. On success, symbolsChanged tells
    // the front end that the settings picking the symbol libraries changed.
    if (choice < 0 || choice > 2) return;
    s.mapScale = choice;
    host.symbolsChanged();
}

// Trans. layer: one of the layer operations from one layer to another.
void TransLayerCommand(CommandHost& host) {
    VectorStore* store = host.doc.store();
    if (!store) return;
    Form f;
    f.title = "变换属性";
    // Both layers start as the current layer.
    f.fields.push_back(MakeFormField(K::Integer, "from", "源层:", std::to_string(store->environment().currentLayer)));
    f.fields.push_back(MakeFormField(K::Integer, "to", "目标层:", std::to_string(store->environment().currentLayer)));
    f.fields.push_back(MakeFormField(K::Radio, "operation", "操作:", "0",
                                     {"移动全部目标", "删除全部目标", "恢复全部目标", "移动开放线", "移动有属性多边形",
                                      "移动无属性目标", "移动无属性多边形"}));
    f.fields.push_back(MakeFormField(K::Check, "colour", "取目标层颜色", "1"));
    if (!host.op.fillForm(f)) return;
    double from = 0, to = 0;
    const int op = f.find("operation")->intValue();
    // Any failing check shows the one message and changes nothing.
    if (!ReadNumber(f, "from", 0, 255, from) || !ReadNumber(f, "to", 0, 255, to) || op < 0 || op > 6) {
        host.op.message("Layers are numbered 0 to 255.", MessageIcon::Warning);
        return;
    }
    // The radio index is passed one higher, so index 0 becomes LayerOperation value 1. The check
    // box says whether the moved records take the target layer's colour.
    store->ChangeLayer(static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<LayerOperation>(op + 1),
                       f.find("colour")->checked());
    store->AutosaveTick();
    host.redraw();
}

}  // namespace

// These ids match the text, attribute and layer entries of the command table. An empty enabled
// predicate leaves colour and map type always available.
void AddAttributeCommands(CommandRegistry& r) {
    r.add(32831, CommandHandler{TextCommand, HasStore});
    r.add(32847, CommandHandler{ColourCommand, {}});
    r.add(32853, CommandHandler{LineTypeCommand, HasStore});
    r.add(32879, CommandHandler{MapTypeCommand, {}});
    r.add(32982, CommandHandler{TransLayerCommand, HasStore});
}

}  // namespace kestrik

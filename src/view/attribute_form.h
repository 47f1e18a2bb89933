// The attribute dialog of the attribute tools as a form: object code, descriptor
// (20 characters), elevation, attributes A..E, layer, and for lines the symbol number.
#pragma once

#include <optional>
#include <string>

#include "base/operator.h"
#include "vector/attribute_block.h"

namespace kestrik {

struct AttributeChoice {
    AttributeBlock block;
    int symbol = 0;
};

// withSymbol adds the line-symbol field.
Form AttributeForm(const std::string& title, const AttributeBlock& block, bool withSymbol, int symbol);
// The values of a confirmed form over `base` (reserved bytes and colour kept); nullopt
// when a value is not acceptable (not a number, layer outside 0..255, a descriptor
// longer than 20 bytes once stored).
std::optional<AttributeChoice> AttributesFromForm(const Form& form, const AttributeBlock& base);
// Shows the form until the operator confirms acceptable values ("输入值错!" after a
// bad one) or cancels (nullopt).
std::optional<AttributeChoice> AskAttributes(Operator& op, const std::string& title, const AttributeBlock& block,
                                             bool withSymbol, int symbol);

}  // namespace kestrik

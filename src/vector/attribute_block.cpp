/*
 * Converts the 72-byte attribute block of a record to and from AttributeBlock, field by field at
 * fixed offsets through loadLE and storeLE, so the alignment of the record bytes never matters.
 * The reserved bytes are read into the struct and written back as they were. The two text helpers
 * treat the 28-byte descriptor as zero-terminated.
 */
#include "vector/attribute_block.h"

#include <cstring>

#include "vector/byte_access.h"

namespace kestrik {

AttributeBlock AttributeBlock::defaults(uint8_t layer, uint32_t colour) {
    AttributeBlock a;
    a.layer = layer;
    a.colour = colour;
    return a;
}

AttributeBlock AttributeBlock::read(const uint8_t* r) {
    AttributeBlock a;
    a.code = loadLE<int32_t>(r + 1);
    std::memcpy(a.descriptor.data(), r + 5, a.descriptor.size());
    a.elevation = loadLE<double>(r + 33);
    for (int i = 0; i < 5; ++i) a.attr[static_cast<size_t>(i)] = loadLE<int32_t>(r + 41 + 4 * i);
    a.layer = r[61];
    std::memcpy(a.reserved62.data(), r + 62, 3);
    a.colour = loadLE<uint32_t>(r + 65);
    std::memcpy(a.reserved69.data(), r + 69, 4);
    return a;
}

void AttributeBlock::write(uint8_t* r) const {
    storeLE(r + 1, code);
    std::memcpy(r + 5, descriptor.data(), descriptor.size());
    storeLE(r + 33, elevation);
    for (int i = 0; i < 5; ++i) storeLE(r + 41 + 4 * i, attr[static_cast<size_t>(i)]);
    r[61] = layer;
    std::memcpy(r + 62, reserved62.data(), 3);
    storeLE(r + 65, colour);
    std::memcpy(r + 69, reserved69.data(), 4);
}

std::string AttributeBlock::descriptorText() const {
    size_t n = 0;
    while (n < descriptor.size() && descriptor[n] != '\0') ++n;
    return std::string(descriptor.data(), n);
}

void AttributeBlock::setDescriptor(std::string_view text) {
    descriptor.fill('\0');
    // At most 27 bytes are copied, so the last byte stays zero. The cut is by bytes, so a two-byte
    // character can be split at the limit.
    const size_t n = text.size() < descriptor.size() - 1 ? text.size() : descriptor.size() - 1;
    std::memcpy(descriptor.data(), text.data(), n);
}

}  // namespace kestrik

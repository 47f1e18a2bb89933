// The 72-byte attribute block at record offsets 1..72 of every record.
//
// Layout (offsets from the record's first byte, little-endian, unaligned):
//   1 i32 code, 5 char[28] descriptor (zero-terminated), 33 f64 elevation
//   (>= 9999.0: none), 41 i32 x5 attrA..attrE, 61 u8 layer, 62 3 bytes reserved,
//   65 u32 colour 0x00BBGGRR, 69 u32 reserved.
// The reserved bytes are carried along unchanged, so copying a block from one record
// to another copies all 72 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrik {

inline constexpr double kNoElevation = 9999.0;

struct AttributeBlock {
    int32_t code = 0;
    std::array<char, 28> descriptor{};  // zero-terminated
    double elevation = kNoElevation;
    std::array<int32_t, 5> attr{};  // attrA .. attrE
    uint8_t layer = 0;
    uint32_t colour = 0;
    std::array<uint8_t, 3> reserved62{};
    std::array<uint8_t, 4> reserved69{};

    // Default attributes: code 0, empty descriptor, no elevation, attributes 0,
    // the given layer and colour.
    static AttributeBlock defaults(uint8_t layer, uint32_t colour);

    // Reads / writes record offsets 1..72 of the record at `record`.
    static AttributeBlock read(const uint8_t* record);
    void write(uint8_t* record) const;

    // The descriptor up to its terminator (at most 27 bytes are kept on set; GB 2312).
    std::string descriptorText() const;
    void setDescriptor(std::string_view text);

    bool hasElevation() const { return elevation < kNoElevation; }
};

}  // namespace kestrik

// Editing actions on the picked object. An action code's range says what it applies
// to: below 100 any object, 100..199 points only, 200..299 lines only. Line actions
// travel along the chain of lines joined end to end by node numbers, except 202, 214
// and 223 (and 216, which reports the picked line's own length).
//
//  points: 2 highlight, 3/106 delete (deleted = 3), 4 square of side 20 into the
//          point buffer, 5 move by (x, y), 100 assign attributes, 101 fetch them,
//          104 set the symbol angle to x, 105 draw in white
//  lines:  2/212/228 highlight, 3/205 delete (deleted = 1), 5 move by (x, y) (refused
//          when any point would leave the sheet), 200/224 assign (224 also sets the
//          label point to (x, y)), 201 fetch, 202 highlight this line only,
//          204 restore, 213 redraw, 214 redraw this line only, 215 toggle the closed
//          flag, 216 show the length, 221 mark the direction at (x, y),
//          223 make the chain's last line the target, 227 highlight without fill
#pragma once

#include <cstdint>
#include <functional>

#include "vector/attribute_block.h"
#include "view/picking.h"

namespace kestrik {

class VectorStore;
class Canvas;
class Viewport;
class Operator;

struct EditContext {
    EditContext(VectorStore& s, PickResult& p) : store(s), pick(p) {}
    VectorStore& store;
    PickResult& pick;
    Operator* op = nullptr;    // for the length message
    Canvas* canvas = nullptr;  // highlights are drawn here when set
    const Viewport* view = nullptr;
    std::function<void()> invalidate;  // repaint after records changed
    // Point symbol of an object code for action 100; null keeps the symbol.
    std::function<uint16_t(int32_t code)> symbolForCode;
};

// Applies `code` to the current target (pick.target). 1 when applied, 0 otherwise.
int ApplyAction(EditContext& ctx, int code, AttributeBlock& attributes, double x, double y);

inline constexpr uint32_t kHighlightColour = 0x00FFFF;  // yellow

}  // namespace kestrik

// Tool-bar icons drawn in code: a small glyph per command or tool id.
#pragma once

#include <QIcon>
#include <QString>

namespace kestrik {

// An icon for a command or tool id; `name` gives the character drawn for ids without a
// glyph of their own.
QIcon IconFor(int id, const QString& name);

}  // namespace kestrik

#pragma once

#include "platform/Regional.h"

#include <QString>

// Fields of a reply, cut at fixed 1-based positions with the "(" at position 1. A field
// past the end of a short reply is shorter or empty; one that is not a number reads 0.
namespace reply {

// The inverter writes its numbers with a point whatever the user's regional settings;
// only what the program displays follows those.
inline const platform::FormatSettings kNumbers{u'.', u'/', u':'};

// Positions from-to, inclusive.
QString cut(const QString& ReturnStr, int from, int to);
int integerAt(const QString& ReturnStr, int from, int to);
double numberAt(const QString& ReturnStr, int from, int to);
// A reply's number text; anything else reads 0.
double number(const QString& text);

} // namespace reply

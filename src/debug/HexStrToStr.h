#pragma once

#include <QString>

namespace debug {

// Hexadecimal text to one character per byte (Latin-1), high digit first. Pasted
// captures are not always clean hex, so a pair that is not two hexadecimal digits
// gives "?" in its place and the result keeps half the input's length; text of odd
// length gives "?" alone.
QString HexStrToStr(const QString& hexStr);

} // namespace debug

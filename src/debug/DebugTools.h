#pragma once

#include <QString>

namespace debug {

// The three check digits the inverter expects after an energy query ("QEH2016022411"
// becomes "QEH2016022411209"): the sum of the text's 16-bit code units, low 8 bits,
// as three decimal digits.
QString GetValidator(const QString& inp);

} // namespace debug

#pragma once

#include <QString>

// How the dashboard, the clock panel and the device-information panels show a value:
// one blank, the trimmed text, one blank; a blank text leaves the panel empty.
QString PadValue(const QString& Inp);

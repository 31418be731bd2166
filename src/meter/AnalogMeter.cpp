#include "AnalogMeter.h"

TAnalogMeter::TAnalogMeter(QWidget* parent) : QWidget(parent) {}

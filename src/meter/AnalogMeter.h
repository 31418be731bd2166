#pragma once

#include <QWidget>

// The dial control. The dashboard creates five of them and sets their value.
class TAnalogMeter : public QWidget {
    Q_OBJECT
public:
    explicit TAnalogMeter(QWidget* parent = nullptr);
};

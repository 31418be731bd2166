#include "MessageBox.h"

#include <QMessageBox>
#include <QShowEvent>

namespace platform {

namespace {

MessageBoxHandler& handlerSlot() {
    static MessageBoxHandler handler;
    return handler;
}

// QMessageBox settles its size in its own showEvent, just before the window is mapped:
// the one moment at which the box can be placed before anyone sees it.
class PlacedMessageBox : public QMessageBox {
public:
    explicit PlacedMessageBox(const MessageBoxPlacer& place) : place_(place) {
        setWindowFlag(Qt::WindowStaysOnTopHint);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (placed_ || !place_)
            return;
        placed_ = true;
        try {
            place_(this);
        } catch (...) {
            // A box that cannot be placed is still shown, where the toolkit puts it.
        }
    }

private:
    const MessageBoxPlacer& place_;
    bool placed_ = false;
};

} // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(handlerSlot(), std::move(handler));
}

int showMessageBox(const QString& text, unsigned flags, const QString& caption, QWidget* centreOn,
                   const MessageBoxPlacer& place) {
    if (const auto& handler = handlerSlot())
        return handler(MessageBoxRequest{text, flags, caption, centreOn});

    PlacedMessageBox box(place);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon((flags & MB_ICONERROR) ? QMessageBox::Critical : QMessageBox::NoIcon);
    if ((flags & 0xF) == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        return 0;
    }
}

} // namespace platform

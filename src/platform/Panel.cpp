#include "Panel.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace platform {

TPanel::TPanel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    SetBevelOuter(bvLowered);
}

TPanel::TBevelCut TPanel::BevelOuter() const {
    if (frameShape() == QFrame::NoFrame)
        return bvNone;
    return frameShadow() == QFrame::Raised ? bvRaised : bvLowered;
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    if (bevel == bvNone) {
        setFrameShape(QFrame::NoFrame);
        return;
    }
    setFrameShape(QFrame::Panel);
    setFrameShadow(bevel == bvRaised ? QFrame::Raised : QFrame::Sunken);
    setLineWidth(1);
}

void TPanel::SetColor(TColor color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(color));
    setPalette(p);
    setAutoFillBackground(true);
}

bool TPanel::ownPoint(const QPointF& position) const {
    // A press that reached the panel from a child under the mouse was the child's: Qt
    // hands a child's unused mouse events on to its parent.
    return childAt(position.toPoint()) == nullptr;
}

void TPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressed_ = ownPoint(event->position());
    // Taken either way, so that the panel's own parent does not see it as its click.
    event->accept();
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const bool click =
        pressed_ && rect().contains(event->position().toPoint()) && ownPoint(event->position());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click does not click again: its release finds no
    // press of its own.
    pressed_ = false;
    event->accept();
    if (event->button() == Qt::LeftButton && ownPoint(event->position()))
        emit doubleClicked();
}

void TPanel::contextMenuEvent(QContextMenuEvent* event) {
    if (!popupMenu_) {
        QLabel::contextMenuEvent(event);
        return;
    }
    event->accept();
    popupMenu_->popup(event->globalPos());
}

} // namespace platform

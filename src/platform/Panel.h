#pragma once

#include "Color.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>

namespace platform {

// The value panel of the program's windows: a one-line caption in a frame, lowered
// unless told otherwise. Captions are plain text: they carry what the inverter sent,
// which must never be taken for markup.
//
// Mouse clicks belong to the control under the mouse, as the program's handlers
// expect: a click on a child control (a dial on its panel, a label inside it) is the
// child's alone and never reaches the panel too. A double click is one click and then
// one double click.
class TPanel : public QLabel {
    Q_OBJECT
public:
    enum TBevelCut { bvNone, bvLowered, bvRaised };

    explicit TPanel(QWidget* parent = nullptr);

    TBevelCut BevelOuter() const;
    void SetBevelOuter(TBevelCut bevel);

    // The background; none set means the window's own.
    void SetColor(TColor color);

    // Shown on a right click (or the keyboard's menu key) while set.
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool ownPoint(const QPointF& position) const;

    bool pressed_ = false;
    QPointer<QMenu> popupMenu_;
};

} // namespace platform

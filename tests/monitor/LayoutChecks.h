#pragma once

// Checks of a window laid out in pixels: what fits where.

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace layoutcheck {

inline int textWidth(const QWidget* w, const QString& text) {
    return QFontMetrics(w->font()).horizontalAdvance(text);
}

// The width a label's text may take: a framed label keeps half an "x" clear on the
// side it is aligned to.
inline int room(const QLabel* l) {
    int width = l->contentsRect().width();
    if (l->frameWidth() > 0 && (l->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        width -= QFontMetrics(l->font()).horizontalAdvance(u'x') / 2;
    return width;
}

// A label with that text beside the control: in the same row, on its left (or right),
// at most a few pixels away.
inline QLabel* labelBeside(const QWidget* control, const QString& text, bool onTheLeft) {
    for (QLabel* l : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l == control || l->text() != text ||
            l->geometry().center().y() != control->geometry().center().y())
            continue;
        const int gap = onTheLeft ? control->x() - (l->x() + l->width())
                                  : l->x() - (control->x() + control->width());
        if (gap >= 0 && gap <= 8)
            return l;
    }
    return nullptr;
}

// Every control under `root` lies inside its parent and clear of its siblings, and
// every label's text fits it.
inline void expectTidy(QWidget* root) {
    std::vector<QWidget*> parents{root};
    for (QWidget* child : root->findChildren<QWidget*>())
        parents.push_back(child);
    for (QWidget* parent : parents) {
        const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (child->isWindow())
                continue;
            SCOPED_TRACE(child->objectName().toStdString());
            EXPECT_TRUE(parent->rect().contains(child->geometry()));
            for (QWidget* other : children) {
                if (other != child && !other->isWindow()) {
                    EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                        << other->objectName().toStdString();
                }
            }
            if (auto* label = qobject_cast<QLabel*>(child)) {
                EXPECT_LE(textWidth(label, label->text()), room(label));
                EXPECT_GE(label->contentsRect().height(), QFontMetrics(label->font()).height());
            }
        }
    }
}

} // namespace layoutcheck

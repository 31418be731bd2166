#include "PictureChecks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <functional>
#include <vector>

namespace picturecheck {

namespace {

// Glyphs are placed in 64ths of a pixel.
constexpr int kShifts = 64;

int distance(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
           std::abs(qBlue(a) - b.blue());
}

bool isInk(QRgb pixel, const QColor& ink, const QColor& paper) {
    return distance(pixel, ink) < distance(pixel, paper);
}

template <class Pixels> QColor mostCommon(const Pixels& pixels, const QColor& otherwise) {
    QHash<QRgb, int> counts;
    for (const QRgb pixel : pixels)
        ++counts[pixel];
    QColor most = otherwise;
    int mostCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = QColor::fromRgb(it.key());
            mostCount = it.value();
        }
    }
    return most;
}

// Which pixels of an area are the text's ink: those nearer to the ink colour than to
// what the text is drawn on there. That is the colour most of their row shows, ink
// aside: a button's face shades from row to row, and a label shows its parent's
// background, which its own palette need not say.
class InkMask {
public:
    InkMask(const QImage& image, const QRect& area, const QColor& ink)
        : image_(image), ink_(ink), area_(area & image.rect()) {
        std::vector<QRgb> all;
        for (int y = area_.top(); y <= area_.bottom(); ++y) {
            for (int x = area_.left(); x <= area_.right(); ++x)
                all.push_back(image.pixel(x, y));
        }
        const QColor overall = mostCommon(all, Qt::white);
        for (int y = area_.top(); y <= area_.bottom(); ++y) {
            std::vector<QRgb> row;
            for (int x = area_.left(); x <= area_.right(); ++x) {
                if (!isInk(image.pixel(x, y), ink, overall))
                    row.push_back(image.pixel(x, y));
            }
            paper_.push_back(mostCommon(row, overall));
        }
        for (int y = area_.top(); y <= area_.bottom(); ++y) {
            for (int x = area_.left(); x <= area_.right(); ++x) {
                if (at({x, y})) {
                    box |= QRect(x, y, 1, 1);
                    ++pixels;
                }
            }
        }
    }

    bool at(QPoint p) const {
        return isInk(image_.pixel(p), ink_, paper_[std::size_t(p.y() - area_.top())]);
    }
    // The paper of a row; above and below the area, that of its first and last row.
    QColor paperAt(int y) const {
        if (paper_.empty())
            return Qt::white;
        return paper_[std::size_t(std::clamp(y, area_.top(), area_.bottom()) - area_.top())];
    }

    QRect box;
    int pixels = 0;

private:
    const QImage& image_;
    QColor ink_;
    QRect area_;
    std::vector<QColor> paper_;
};

QPalette::ColorGroup groupOf(const QWidget* widget) {
    return widget->isEnabled() ? QPalette::Active : QPalette::Disabled;
}

QRect styleTextArea(const QWidget* widget) {
    QStyle* style = widget->style();
    if (auto* button = qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The style's contents take in the bevel's inner edge.
        const int bevel = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button)
            .adjusted(bevel, bevel, -bevel, -bevel);
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const auto element = qobject_cast<const QRadioButton*>(widget)
                                 ? QStyle::SE_RadioButtonContents
                                 : QStyle::SE_CheckBoxContents;
        return style->subElementRect(element, &option, button);
    }
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        option.subControls = QStyle::SC_All;
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                     combo);
    }
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.textAlignment = group->alignment();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        return style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->contentsRect();
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.state |= QStyle::State_Sunken;
        return style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    }
    if (auto* frame = qobject_cast<const QFrame*>(widget))
        return frame->contentsRect();
    return widget->rect();
}

QColor inkOf(const QWidget* widget) {
    return widget->palette().color(groupOf(widget), widget->foregroundRole());
}

// The text drawn alone, its first glyph starting `shift` pixels to the right of a
// whole pixel, on paper that gives each row `y` of the image the colour `paper(y)`.
QImage drawnAlone(const QWidget* widget, const QString& text,
                  const std::function<QColor(int)>& paper, qreal shift) {
    const QFontMetrics metrics(widget->font());
    QImage image(metrics.horizontalAdvance(text) + 2 * metrics.height(), 3 * metrics.height(),
                 QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (int y = 0; y < image.height(); ++y)
        painter.fillRect(0, y, image.width(), 1, paper(y));
    painter.setFont(widget->font());
    painter.setPen(inkOf(widget));
    painter.drawText(QPointF(metrics.height() + shift, metrics.height() + metrics.ascent()), text);
    return image;
}

// How many pixels differ between two masks of the same size.
int differingPixels(const InkMask& seen, const InkMask& wanted) {
    int differing = 0;
    for (int y = 0; y < seen.box.height(); ++y) {
        for (int x = 0; x < seen.box.width(); ++x) {
            const QPoint offset(x, y);
            differing +=
                seen.at(seen.box.topLeft() + offset) != wanted.at(wanted.box.topLeft() + offset);
        }
    }
    return differing;
}

// A name for failure messages: the widget's own, or its kind and its nearest named
// ancestor's.
QString describe(const QWidget* widget) {
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QWidget* named = widget->parentWidget();
    while (named && named->objectName().isEmpty())
        named = named->parentWidget();
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" in ") +
           (named ? named->objectName() : QStringLiteral("a window"));
}

// Where `widget` draws its text (inside its frame, bevel, indicator or arrow), in the
// coordinates of `root`, the widget whose picture is looked at.
QRect textArea(const QWidget* widget, const QWidget* root) {
    return styleTextArea(widget).translated(widget->mapTo(root, QPoint()));
}

} // namespace

::testing::AssertionResult showsWholeText(const QImage& picture, const QWidget* root,
                                          const QWidget* widget, const QString& text) {
    if (!widget->isVisibleTo(root))
        return ::testing::AssertionFailure() << describe(widget).toStdString() << " is not shown";
    return showsWholeText(picture, textArea(widget, root), widget, text);
}

::testing::AssertionResult showsWholeText(const QImage& picture, const QRect& area,
                                          const QWidget* widget, const QString& text) {
    const QString name = describe(widget);
    const QColor ink = inkOf(widget);
    const InkMask seen(picture, area, ink);
    // The text drawn alone on the paper of the rows it is seen in: first on plain paper,
    // to learn which rows those are.
    const QImage plain = drawnAlone(
        widget, text, [&](int) { return seen.paperAt(seen.box.center().y()); }, 0);
    const int rowOffset = seen.box.top() - InkMask(plain, plain.rect(), ink).box.top();
    const auto paper = [&](int y) {
        return seen.paperAt(y + rowOffset);
    };
    // A centred or right-aligned text may start between two pixels, and its glyphs are
    // then drawn a little differently: the best of the possible starts counts.
    int best = -1;
    int inked = 0;
    QSize wantedSize;
    for (int step = 0; step < kShifts && best != 0; ++step) {
        const QImage alone = drawnAlone(widget, text, paper, qreal(step) / kShifts);
        const InkMask wanted(alone, alone.rect(), ink);
        wantedSize = wanted.box.size();
        if (wantedSize != seen.box.size())
            continue;
        const int differing = differingPixels(seen, wanted);
        if (best < 0 || differing < best) {
            best = differing;
            inked = wanted.pixels;
        }
    }
    if (best < 0) {
        return ::testing::AssertionFailure()
               << name.toStdString() << " shows ink of " << seen.box.width() << " x "
               << seen.box.height() << " where \"" << text.toStdString() << "\" takes "
               << wantedSize.width() << " x " << wantedSize.height();
    }
    // Drawn alike, the strokes match pixel for pixel; let a few at their soft edges fall
    // either way, but no more: one character changed in twenty is another text.
    if (best * 50 > inked) {
        return ::testing::AssertionFailure()
               << name.toStdString() << " shows other strokes than \"" << text.toStdString()
               << "\": " << best << " of " << inked << " pixels differ";
    }
    return ::testing::AssertionSuccess();
}

void expectEveryLabelWhole(const QImage& picture, const QWidget* root, const QWidget* part) {
    for (const QLabel* label : part->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && !label->text().trimmed().isEmpty()) {
            EXPECT_TRUE(showsWholeText(picture, root, label, label->text().trimmed()));
        }
    }
}

QString reviewFile(const QString& folder, const char* name) {
    EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    return folder + u'/' + QString::fromLatin1(name);
}

} // namespace picturecheck

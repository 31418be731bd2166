#pragma once

// Checks of a window's picture, as a person looks at it: is a text there, whole, in the
// control it belongs to.

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace picturecheck {

// The picture of `root` shows `text` whole in `widget`: the ink in the widget's text
// area matches that text drawn alone in the widget's font and colours, stroke for
// stroke. A text that is cut, covered, missing or another one fails.
::testing::AssertionResult showsWholeText(const QImage& picture, const QWidget* root,
                                          const QWidget* widget, const QString& text);
// The same within `area` of the picture, for a text that is one of several in its widget
// (a line of a memo).
::testing::AssertionResult showsWholeText(const QImage& picture, const QRect& area,
                                          const QWidget* widget, const QString& text);

// Every label within `part` of the window `root` shows its own text whole.
void expectEveryLabelWhole(const QImage& picture, const QWidget* root, const QWidget* part);

// The path of a picture `name` in `folder`, which is made when it is missing.
QString reviewFile(const QString& folder, const char* name);

} // namespace picturecheck

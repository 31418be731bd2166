/*
 * Registers Wine's Tahoma files once and takes the regular file's family as the UI family, which
 * stays DejaVu Sans when that file does not load. uiFont builds fonts of that family, and loading
 * sets one as the application font.
 */
#include "Fonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace platform {

namespace {

const char* const kWineFontDir = "/usr/share/wine/fonts/";

QString& familySlot() {
    static QString family = QStringLiteral("DejaVu Sans");
    return family;
}

} // namespace

void loadApplicationFonts() {
    static bool loaded = false;
    if (loaded)
        return;
    // Set before loading, so later calls do nothing even after a failed load.
    loaded = true;
    const QString dir = QString::fromLatin1(kWineFontDir);
    const int regular = QFontDatabase::addApplicationFont(dir + QStringLiteral("tahoma.ttf"));
    QFontDatabase::addApplicationFont(dir + QStringLiteral("tahomabd.ttf"));
    if (regular >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        if (!families.isEmpty())
            familySlot() = families.front();
    }
    QApplication::setFont(uiFont());
}

QString uiFontFamily() {
    return familySlot();
}

QFont uiFont(int pixelSize, bool bold) {
    QFont font(familySlot());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

} // namespace platform

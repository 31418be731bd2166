#include "KtDialogs.h"

#include "platform/Application.h"
#include "platform/MessageBox.h"

int MsgBox(const QString& Text, unsigned Flags, const QString& Caption, QWidget* WindowToCenterIn) {
    try {
        const QString caption = Caption == QLatin1String("Application.Title")
                                    ? platform::applicationTitle()
                                    : Caption;
        return platform::showMessageBox(Text, Flags, caption, WindowToCenterIn);
    } catch (...) {
        return 0;
    }
}

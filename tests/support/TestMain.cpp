// Every test program runs inside one QApplication on the offscreen platform, with the
// program's fonts and its executable name, and with message boxes answered instead
// of shown (a modal box would stop the test).
#include "platform/Application.h"
#include "platform/Folders.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // The main window's HID controller must not pick up the machine's own HID devices:
    // unless a test says otherwise it waits for a virtual bus that never comes.
    if (!qEnvironmentVariableIsSet("SOLMIRA_HID_SOCKET"))
        qputenv("SOLMIRA_HID_SOCKET", "/nonexistent/solmira-tests/hid-bus");
    // Here and nowhere later: no thread runs yet that could be reading the environment.
    testsupport::ProgramEnvironment::apply();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setApplicationTitle(QStringLiteral("Solmira"));
    platform::setExecutableBaseNameForTests(QStringLiteral("solmiro"));
    platform::loadApplicationFonts();
    platform::setMessageBoxHandler(
        [](const platform::MessageBoxRequest&) { return platform::IDOK; });
    return RUN_ALL_TESTS();
}

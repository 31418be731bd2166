// The entry point: the application object, the splash, the windows, the message loop.
#include "app/KtDialogs.h"
#include "app/formDeviceInfo.h"
#include "app/formMain.h"
#include "app/formSettings.h"
#include "app/formSplash.h"
#include "platform/Application.h"
#include "platform/ExceptionGuard.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

// The session asking the program to end (SIGTERM), Ctrl+C in its terminal (SIGINT) or
// the terminal it was started from being closed (SIGHUP) is treated like the user
// closing the main window, so that the position is saved and the log closed. A signal
// that was ignored when the program started stays ignored: that is how the user asked
// for it to outlive its terminal (nohup) or to leave Ctrl+C to the script that started
// it in the background.
void closeOnTerminationSignals(QObject* context) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
        if (frmMain)
            frmMain->close();
        else
            platform::terminate();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction(number, &action, nullptr);
    }
}

int Solmiro(int argc, char** argv) {
    // Under a file-size limit (ulimit -f) the first write past it would end the program
    // (SIGXFSZ) and leave the log in half a line. Ignored, the write fails with EFBIG
    // instead, which the file code takes as it takes a full disk. Before any write of Qt's.
    std::signal(SIGXFSZ, SIG_IGN);
    // The windows are laid out in pixels and shown as laid out.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    // The program ends when the main window says so, not when its last window closes
    // (the splash may be the only one for a while).
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setApplicationTitle(QStringLiteral("Solmira"));
    platform::loadApplicationFonts();
    platform::setExceptionReporter([](const QString& message) {
        MsgBox(message, platform::MB_ICONERROR, QStringLiteral("Application.Title"));
    });
    closeOnTerminationSignals(&app);

    frmSplash = new TfrmSplash();
    frmSplash->show();
    platform::processMessages();
    if (frmSplash)
        frmSplash->raise();
    platform::processMessages();
    if (frmSplash) {
        frmSplash->setWindowTitle(platform::applicationTitle());
        frmSplash->repaint();
    }

    auto main = std::make_unique<TfrmMain>();
    frmMain = main.get();
    platform::guarded([&] { frmMain->FormCreate(); });
    // Companions of the main window: they go with it.
    frmSettings = new TfrmSettings(*frmMain);
    frmDeviceInfo = new TfrmDeviceInfo(frmMain);
    platform::guarded([] { frmDeviceInfo->FormCreate(); });

    int code = 0;
    if (!platform::terminated()) {
        frmMain->show();
        code = platform::runMessageLoop();
    }
    main.reset();
    frmMain = nullptr;
    delete frmSplash;
    return code;
}

} // namespace

int main(int argc, char** argv) {
    return Solmiro(argc, argv);
}

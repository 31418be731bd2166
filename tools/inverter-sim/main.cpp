// inverter-sim: a simulated inverter on the virtual HID bus, for tests and demonstrations.
// Start it, then start the program with SOLMIRA_HID_SOCKET set to the same path.
#include "BusServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a socket pair: the signal handler writes to [1] and the event loop watches [0].
// They stay -1 until quitOnSignals succeeds.
int signalPipe[2] = {-1, -1};

// Does nothing but write one byte, leaving the quit to the event loop; the write result is
// ignored.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

// Ends the event loop on SIGTERM or SIGINT, so that the socket file is removed.
void quitOnSignals() {
    // If the pair cannot be made, no handlers are installed and SIGTERM and SIGINT keep their
    // default action, so exec never returns normally.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    // The byte is never read back; the first notification is enough because it quits the loop.
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("inverter-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated inverter (USB HID 0665:5161) on the virtual HID bus.\n"
        "\n"
        "Put the socket in a folder only you can write: in a shared folder like /tmp,\n"
        "any local user who creates the socket first becomes the inverter. For example,\n"
        "with a private folder that goes with the simulator when the program ends:\n"
        "\n"
        "  dir=$(mktemp -d)\n"
        "  inverter-sim --socket \"$dir/inverter.sock\" & sim=$!\n"
        "  SOLMIRA_HID_SOCKET=\"$dir/inverter.sock\" solmiro; kill $sim; wait $sim; rm -r "
        "\"$dir\"\n"
        "\n"
        "It answers the commands of its reply table and any other with (NAKss. A replies\n"
        "file adds to that table and overrides it: --print-replies shows it as one."));
    parser.addHelpOption();
    const QCommandLineOption socketOption(
        QStringLiteral("socket"),
        QStringLiteral("Unix socket to listen on, in a folder only you can write."),
        QStringLiteral("path"));
    const QCommandLineOption repliesOption(
        QStringLiteral("replies"),
        QStringLiteral("Replies file over the built-in table: COMMAND=reply lines."),
        QStringLiteral("file"));
    const QCommandLineOption printOption(
        QStringLiteral("print-replies"),
        QStringLiteral(
            "Print the reply table (with --replies over it) as a replies file and end."));
    const QCommandLineOption latencyOption(QStringLiteral("latency"),
                                           QStringLiteral("Delay before each answer."),
                                           QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption unplugOption(QStringLiteral("unplug-after"),
                                          QStringLiteral("Unplug the inverter after this long."),
                                          QStringLiteral("s"));
    const QCommandLineOption replugOption(
        QStringLiteral("replug-after"),
        QStringLiteral("Plug it in again this long after unplugging it."), QStringLiteral("s"));
    const QCommandLineOption silentOption(QStringLiteral("silent"),
                                          QStringLiteral("Never answer this command (repeatable)."),
                                          QStringLiteral("command"));
    const QCommandLineOption formOption(
        QStringLiteral("qpigs-form"),
        QStringLiteral("General-status reply with the 17th field as six dashes (134 characters, "
                       "the default) or five (133)."),
        QStringLiteral("134|133"), QStringLiteral("134"));
    parser.addOptions({socketOption, repliesOption, printOption, latencyOption, unplugOption,
                       replugOption, silentOption, formOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString form = parser.value(formOption);
    // Checked before anything else, so a bad value ends with exit code 2 without touching the
    // socket.
    if (form != QLatin1String("134") && form != QLatin1String("133")) {
        err << "inverter-sim: --qpigs-form takes 134 or 133\n";
        return 2;
    }
    invsim::ReplyTable replies =
        invsim::sampleReplies(form == QLatin1String("133") ? invsim::GeneralStatusForm::Short133
                                                           : invsim::GeneralStatusForm::Long134);
    // The file is laid over the sample table just chosen, so --qpigs-form and --replies combine.
    if (parser.isSet(repliesOption)) {
        QString error;
        if (!invsim::loadReplies(parser.value(repliesOption), replies, error)) {
            err << "inverter-sim: " << parser.value(repliesOption) << ": " << error << '\n';
            return 2;
        }
    }
    // Handled before the socket check, so --print-replies works without --socket and prints the
    // table after any --replies file.
    if (parser.isSet(printOption)) {
        out << "# inverter-sim's reply table. Any other command is answered (NAKss.\n"
            << invsim::repliesFileText(replies);
        return 0;
    }
    if (!parser.isSet(socketOption)) {
        err << "inverter-sim: --socket is required\n";
        return 2;
    }
    invsim::BusServer bus;
    bus.setReplies(std::move(replies));
    // A value that is not a number gives 0, meaning no delay.
    bus.setLatency(parser.value(latencyOption).toInt());
    // Commands are compared as Latin-1 bytes against the command extracted from each frame.
    std::set<QByteArray> silent;
    for (const QString& command : parser.values(silentOption))
        silent.insert(command.toLatin1());
    bus.setSilent(std::move(silent));

    QObject::connect(&bus, &invsim::BusServer::frameReceived, &bus,
                     [&out](const QString&, const QByteArray& frame, const QString& verdict) {
                         out << invsim::printable(frame);
                         if (!verdict.isEmpty())
                             out << "  [" << verdict << ']';
                         // Qt::endl flushes, so each frame shows at once even when stdout is a
                         // pipe.
                         out << Qt::endl;
                     });
    if (!bus.listen(parser.value(socketOption))) {
        err << "inverter-sim: cannot listen on " << parser.value(socketOption) << ": "
            << bus.errorString() << '\n';
        return 1;
    }
    // One default device: it is plugged now, and the same object is used by the unplug and replug
    // timers, so a replug announces the identical device.
    const invsim::SimDevice inverter;
    bus.plug(inverter);

    // Both timers are single-shot, and replug is only started from the unplug handler, so
    // --replug-after has no effect without --unplug-after.
    QTimer unplug;
    QTimer replug;
    unplug.setSingleShot(true);
    replug.setSingleShot(true);
    if (parser.isSet(unplugOption)) {
        // Captures locals by reference. This holds because the timers can only fire inside exec
        // below, while main's locals still exist.
        QObject::connect(&unplug, &QTimer::timeout, &bus, [&] {
            bus.unplug(inverter.id);
            if (parser.isSet(replugOption))
                replug.start(int(parser.value(replugOption).toDouble() * 1000));
        });
        QObject::connect(&replug, &QTimer::timeout, &bus, [&] { bus.plug(inverter); });
        // Seconds may be fractional: 1.5 becomes 1500 ms.
        unplug.start(int(parser.value(unplugOption).toDouble() * 1000));
    }
    // Installed after listen succeeds, so a signal from here on ends exec and lets the cleanup
    // below run.
    quitOnSignals();
    const int code = QCoreApplication::exec();
    // Closes the connections after the loop ends and before bus is destroyed on return.
    bus.dropConnections();
    return code;
}

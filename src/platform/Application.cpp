#include "Application.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <atomic>

namespace platform {

namespace {

std::atomic<bool> terminateRequested{false};

QMutex titleMutex;

QString& titleSlot() {
    static QString title;
    return title;
}

// Shows every tool-tip for the program's own duration instead of the toolkit's,
// which depends on the text's length.
class HintPause : public QObject {
public:
    using QObject::QObject;
    int msecs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->toolTip().isEmpty() || widget->toolTipDuration() >= 0)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), msecs);
        return true;
    }
};

} // namespace

void setHintHidePause(int msecs) {
    static QPointer<HintPause> filter;
    if (!filter) {
        filter = new HintPause(qApp);
        qApp->installEventFilter(filter);
    }
    filter->msecs = msecs;
}

QString applicationTitle() {
    QMutexLocker lock(&titleMutex);
    return titleSlot();
}

void setApplicationTitle(const QString& title) {
    QMutexLocker lock(&titleMutex);
    titleSlot() = title;
}

void processMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void terminate() {
    terminateRequested = true;
    // exit() only reaches a loop that is already running; runMessageLoop() checks the
    // flag for a request made before it started.
    QCoreApplication::exit(0);
}

bool terminated() {
    return terminateRequested;
}

int runMessageLoop() {
    if (terminateRequested)
        return 0;
    return QCoreApplication::exec();
}

void resetTerminatedForTests() {
    terminateRequested = false;
    // exit() leaves Qt's own "quit now" mark set until the next exec() starts, and every
    // modal loop opened before that returns at once; one empty round of exec() clears it.
    if (QCoreApplication::instance()) {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

} // namespace platform

/*
 * Checks the platform message loop, the exception guard and the folder helpers. The loop tests
 * share a process-wide terminated flag, so each one clears it with resetTerminatedForTests before
 * and after. The guard tests swap in recorders for the reporter and the message box. The folder
 * tests point the config home and the documents override at temporary values.
 */
#include "platform/Application.h"

#include "platform/ExceptionGuard.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::ScopedEnv;

// With the flag already set, runMessageLoop returns 0 without running any queued event, even one
// that would exit with 1.
TEST(MessageLoop, TerminateBeforeTheLoopMakesItReturnAtOnce) {
    platform::resetTerminatedForTests();
    platform::terminate();
    EXPECT_TRUE(platform::terminated());
    bool ranLoop = false;
    QTimer::singleShot(0, [&] {
        ranLoop = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(platform::runMessageLoop(), 0);
    EXPECT_FALSE(ranLoop);
    platform::resetTerminatedForTests();
    // The single shot is still pending: it runs now, while what it refers to lives.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ranLoop; }));
}

// terminate() called from a nested processMessages does not cut the outer handler short. The loop
// ends, returning 0, only after that handler returns.
TEST(MessageLoop, TerminateInsideANestedPumpEndsTheLoopOnceTheHandlerReturns) {
    platform::resetTerminatedForTests();
    bool afterPump = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { platform::terminate(); });
        platform::processMessages(); // the nested pump runs terminate()...
        afterPump = true;            // ...and this handler still finishes
    });
    EXPECT_EQ(platform::runMessageLoop(), 0);
    EXPECT_TRUE(afterPump);
    EXPECT_TRUE(platform::terminated());
    platform::resetTerminatedForTests();
}

// Four calls give three reports: non-ASCII text of a platform::Error survives, a std::exception
// gives its what() text, anything else gives "Unknown exception", and a call that does not throw
// reports nothing.
TEST(ExceptionGuard, ReportsEveryKindOfException) {
    testsupport::ExceptionRecorder reports;
    platform::guarded([] { throw platform::Error(QStringLiteral("Grüße")); });
    platform::guarded([] { throw std::runtime_error("plain"); });
    platform::guarded([] { throw 42; });
    platform::guarded([] {});
    EXPECT_EQ(reports.messages, (QStringList{QStringLiteral("Grüße"), QStringLiteral("plain"),
                                             QStringLiteral("Unknown exception")}));
}

TEST(ExceptionGuard, WithoutAReporterTheMessageBoxShowsTheText) {
    // The previous reporter is put back so later tests keep it.
    const auto previous = platform::setExceptionReporter(nullptr);
    testsupport::MessageBoxRecorder boxes;
    platform::guarded([] { throw platform::Error(QStringLiteral("failed")); });
    platform::setExceptionReporter(previous);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("failed"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Solmira"));
}

// The user's documents folder as the desktop's user-dirs file names it, and
// $SOLMIRA_DOCUMENTS over it; an empty entry in the file is a system without one.
TEST(Folders, DocumentsFolderIsTheOverrideOrElseTheUsersOwn) {
    // An unset variable is absent, not empty. An empty override counts as none, the result always
    // ends in one slash, and no folder anywhere gives an empty QString.
    const std::optional<QByteArray> unset;
    const struct {
        const char* name;
        QByteArray userDirs;
        std::optional<QByteArray> override;
        QString expected;
    } cases[] = {
        {"override", "XDG_DOCUMENTS_DIR=\"/home/u/Papers\"\n", "/tmp/docs", "/tmp/docs/"},
        {"override with a slash", "XDG_DOCUMENTS_DIR=\n", "/tmp/docs/", "/tmp/docs/"},
        {"no override", "XDG_DOCUMENTS_DIR=\"/home/u/Papers\"\n", unset, "/home/u/Papers/"},
        {"an empty override counts as none", "XDG_DOCUMENTS_DIR=\"/home/u/Papers\"\n", "",
         "/home/u/Papers/"},
        {"no documents folder", "XDG_DOCUMENTS_DIR=\n", unset, {}},
        {"no documents folder, empty override", "XDG_DOCUMENTS_DIR=\n", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir config;
        testsupport::writeFile(config.filePath(QStringLiteral("user-dirs.dirs")), c.userDirs);
        ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toUtf8());
        ScopedEnv env("SOLMIRA_DOCUMENTS", c.override);
        EXPECT_EQ(platform::documentsFolder(), c.expected);
    }
}

TEST(Folders, ForceDirectoriesCreatesMissingParents) {
    QTemporaryDir dir;
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    EXPECT_TRUE(platform::forceDirectories(deep));
    EXPECT_TRUE(QDir(deep).exists());
    // Calling it again on an existing path still succeeds.
    EXPECT_TRUE(platform::forceDirectories(deep));
}

} // namespace

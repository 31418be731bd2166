#include "platform/Application.h"

#include "platform/ExceptionGuard.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::ScopedEnv;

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
    const auto previous = platform::setExceptionReporter(nullptr);
    testsupport::MessageBoxRecorder boxes;
    platform::guarded([] { throw platform::Error(QStringLiteral("failed")); });
    platform::setExceptionReporter(previous);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("failed"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Solmira"));
}

TEST(Folders, DocumentsFolderComesFromTheEnvironmentWhenSet) {
    {
        ScopedEnv env("SOLMIRA_DOCUMENTS", QByteArray("/tmp/docs"));
        EXPECT_EQ(platform::documentsFolder(), QStringLiteral("/tmp/docs/"));
    }
    {
        ScopedEnv env("SOLMIRA_DOCUMENTS", QByteArray("/tmp/docs/"));
        EXPECT_EQ(platform::documentsFolder(), QStringLiteral("/tmp/docs/"));
    }
    {
        // Set but empty means the computer has no documents folder.
        ScopedEnv env("SOLMIRA_DOCUMENTS", QByteArray(""));
        EXPECT_EQ(platform::documentsFolder(), QString());
    }
    {
        ScopedEnv env("SOLMIRA_DOCUMENTS", std::nullopt);
        const QString folder = platform::documentsFolder();
        EXPECT_TRUE(folder.isEmpty() || folder.endsWith(u'/'));
    }
}

TEST(Folders, ForceDirectoriesCreatesMissingParents) {
    QTemporaryDir dir;
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    EXPECT_TRUE(platform::forceDirectories(deep));
    EXPECT_TRUE(QDir(deep).exists());
    EXPECT_TRUE(platform::forceDirectories(deep));
}

} // namespace

// The program as a user starts it: a process of its own under the offscreen platform.
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using testsupport::readLines;
using testsupport::waitUntil;

QProcessEnvironment environmentWithDocuments(const QString& documents) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SOLMIRA_DOCUMENTS"), documents);
    // The online probe goes to a loopback port nobody listens on: the test stays offline.
    env.insert(QStringLiteral("SOLMIRA_PROBE_URL"), QStringLiteral("http://127.0.0.1:9/"));
    return env;
}

TEST(Program, StartsWritesItsBannerAndShutsDownCleanlyWhenAskedToEnd) {
    QTemporaryDir docs;
    QProcess program;
    program.setProcessEnvironment(environmentWithDocuments(docs.path()));
    program.start(QStringLiteral(SOLMIRO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());
    const QString log = docs.path() + QStringLiteral("/Solmira/solmiro.log");
    ASSERT_TRUE(waitUntil([&] { return readLines(log).size() >= 2; }, std::chrono::seconds(30)));
    QStringList lines = readLines(log);
    EXPECT_TRUE(lines[0].endsWith(QString(97, u'*')));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - Solmira (1.0.0.0) is starting up.")));

    // Once the settings have placed the window, the close saves its position.
    ASSERT_TRUE(waitUntil(
        [&] {
            return readLines(log).join(u'\n').contains(
                QStringLiteral("Completed loading settings."));
        },
        std::chrono::seconds(30)));
    program.terminate(); // like the session asking the program to close
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    lines = readLines(log);
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral(" - Solmira is shutting down.")));
    // The close saved the window's position.
    const QString ini = QString::fromLatin1(
        testsupport::readFile(docs.path() + QStringLiteral("/Solmira/solmiro.ini")));
    EXPECT_TRUE(ini.contains(QStringLiteral("MainFormLastXPos=")));
}

TEST(Program, WithoutADocumentsFolderItEndsWritingNothing) {
    QTemporaryDir scratch;
    QProcess program;
    auto env = environmentWithDocuments(QString());
    env.insert(QStringLiteral("HOME"), scratch.path());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(scratch.path());
    program.start(QStringLiteral(SOLMIRO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());
    // The box waits for the user; on the offscreen platform nobody answers, so the test
    // asks the program to end once it has had time to show it.
    if (!program.waitForFinished(3000)) {
        program.terminate();
        program.waitForFinished(30000);
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    QDirIterator it(scratch.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        EXPECT_FALSE(file.endsWith(QStringLiteral("solmiro.log")) ||
                     file.endsWith(QStringLiteral("solmiro.ini")) ||
                     file.contains(QStringLiteral("Solmira")))
            << file.toStdString();
    }
}

} // namespace

#include "OnlineTestSupport.h"
#include "app/VersionList.h"
#include "platform/Timer.h"

#include <QStringEncoder>

namespace {

using testsupport::LocalHttpServer;

// The exact offer text; each offered case compares the one recorded box against it.
const QString kOffer = QStringLiteral(
    "An updated version of this application is available.  Click OK to open the Product webpage "
    "in your default web browser or click cancel to continue using your current version.");

// Expected error-log line for a failure code, e.g. unable(-2) ends in "(-2)".
QString unable(int code) {
    return QStringLiteral("Unable to get version information from the internet. (%1)").arg(code);
}

// The update check from the timer's tick to its end, for each kind of answer.
TEST_F(OnlineTest, TheUpdateCheckLogsEveryFailureAndOffersOnlyANewerVersion) {
    // code is the expected vApp, and logged is the tick's expected error lines in order.
    struct Case {
        const char* name;
        const char* appVer;
        std::function<void()> arrange;
        int code;
        QStringList logged; // a trailing "*" matches any rest of the line
        bool offered;
    };
    // Builds an arrange step that serves body with status at the list's path; the status defaults
    // to 200.
    auto list = [&](const QByteArray& body, int status = 200) {
        return [this, body, status] {
            server.respond(QStringLiteral("/solmiro/versions.txt"), {status, body});
        };
    };
    // Failure codes as these cases expect them: -1 an HTTP error or refused connection, -2 an
    // empty body or no answer in time, -3 no key, -4 no dot, -5 digits that do not form an
    // integer. Whether the offer is made follows the number-by-number comparison, not code.
    const Case cases[] = {
        {"newer", "0.0.0.1", list("# versions\r\nsolmiro.exe:1.0.2.7"), 1027, {}, true},
        {"key in capitals, blank before",
         "1.0.2.6",
         list("SOLMIRO.EXE: 1.0.2.7\n"),
         1027,
         {},
         true},
        {"equal", "1.0.2.7", list("solmiro.exe:1.0.2.7\r\n"), 1027, {}, false},
        {"older", "1.0.2.8", list("solmiro.exe:1.0.2.7\r\n"), 1027, {}, false},
        // Number by number: 1.0.10.0 is older than 1.1.0.0, though 10100 > 1100.
        {"1.0.10.0 against 1.1.0.0", "1.1.0.0", list("solmiro.exe:1.0.10.0"), 10100, {}, false},
        {"1.1.0.0 against 1.0.10.0", "1.0.10.0", list("solmiro.exe:1.1.0.0"), 1100, {}, true},
        {"own version not a number", "", list("solmiro.exe:0.0.0.1"), 1, {}, true},
        {"nothing received", "1.0.0.0", list(""), -2, {unable(-2)}, false},
        {"no answer within the limit",
         "1.0.0.0",
         [this] {
             server.respond(QStringLiteral("/solmiro/versions.txt"), LocalHttpServer::silent());
             // A silent server with a 200 ms limit ends this case with -2 quickly; the loop puts
             // the 10 s limit back before the next case.
             main->WebConfig.downloadLimitMs = 200;
         },
         -2,
         {unable(-2)},
         false},
        {"no key", "1.0.0.0", list("other.exe:1.0.0.0"), -3, {unable(-3)}, false},
        {"no dot", "1.0.0.0", list("solmiro.exe:1027"), -4, {unable(-4)}, false},
        {"too long",
         "1.0.0.0",
         list("solmiro.exe:99.99.99.99.99"),
         -5,
         {QStringLiteral("GetLatestWebVer - VersionString:9999999999"), unable(-5)},
         false},
        {"HTTP error",
         "1.0.0.0",
         list("solmiro.exe:9.9.9.9", 404),
         -1,
         {QStringLiteral("GetLatestWebVer - Error: *"), unable(-1)},
         false},
        {"nobody listening",
         "1.0.0.0",
         [this] { main->WebConfig.updateHost = LocalHttpServer::refusingUrl({}).toString(); },
         -1,
         {QStringLiteral("GetLatestWebVer - Error: *"), unable(-1)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so that errors() sees only this case's lines; removed again below so that only
        // the tick's lines are counted, not those the direct call logged.
        QFile::remove(docs.path() + QStringLiteral("/Solmira/Error Logs/2016-05-04.txt"));
        boxes.boxes.clear();
        opened.clear();
        server.onRequest = nullptr;
        // Reset each round, since an earlier arrange step may have changed the host or the limit.
        main->WebConfig.updateHost = server.base();
        main->WebConfig.downloadLimitMs = 10000;
        main->AppVer = QString::fromLatin1(c.appVer);
        c.arrange();

        int vApp = 0;
        DottedVersion published;
        // The direct call checks the code and that the busy flag is cleared again afterwards.
        main->GetLatestWebVer(vApp, published);
        EXPECT_EQ(vApp, c.code);
        EXPECT_FALSE(main->CheckingForUpdates);

        QFile::remove(docs.path() + QStringLiteral("/Solmira/Error Logs/2016-05-04.txt"));
        // Armed first so the test can see that the tick disables the timer itself and so runs
        // once.
        main->tmrUpdate->setEnabled(true);
        main->tmrUpdateTimer();
        EXPECT_FALSE(main->tmrUpdate->enabled());
        const QStringList logged = errors();
        ASSERT_EQ(logged.size(), c.logged.size()) << logged.join('|').toStdString();
        for (qsizetype i = 0; i < logged.size(); ++i) {
            // With a trailing "*", the line must start with the rest of the pattern and be longer
            // than the whole pattern, so at least two characters follow the prefix.
            if (c.logged[i].endsWith(u'*')) {
                EXPECT_TRUE(logged[i].startsWith(c.logged[i].chopped(1)) &&
                            logged[i].size() > c.logged[i].size())
                    << logged[i].toStdString();
            } else {
                EXPECT_EQ(logged[i], c.logged[i]);
            }
        }
        if (c.offered) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, kOffer);
            EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Update available"));
            EXPECT_EQ(boxes.boxes[0].flags, 1u); // OK and Cancel
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
}

TEST_F(OnlineTest, OkOnTheOfferOpensTheProductPageAndCancelDoesNot) {
    server.respond(QStringLiteral("/solmiro/versions.txt"), {200, "solmiro.exe:2.0.0.0"});
    boxes.answer = platform::IDCANCEL;
    main->tmrUpdateTimer();
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(opened.isEmpty());

    boxes.answer = platform::IDOK;
    main->tmrUpdateTimer();
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(opened, QStringList{server.base() + QStringLiteral("/solmiro/solmiro.html")});
}

TEST_F(OnlineTest, ClosingIsRefusedWhileTheListDownloads) {
    server.respond(QStringLiteral("/solmiro/versions.txt"), {200, "solmiro.exe:1.0.0.0"});
    bool checking = false;
    bool closed = true;
    // Runs while the server handles the request, so the close is attempted mid-download while
    // CheckingForUpdates is set.
    server.onRequest = [&](const QString&) {
        checking = main->CheckingForUpdates;
        closed = main->close();
    };
    int vApp = 0;
    DottedVersion published;
    main->GetLatestWebVer(vApp, published);
    EXPECT_TRUE(checking);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(main->MustClose);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                 "Busy checking for an updated version of the application.\r\r"
                                 "Please wait for a few seconds and try again.")});
    EXPECT_EQ(vApp, 1000); // the download went on
    EXPECT_FALSE(main->CheckingForUpdates);
}

// With true the check is only armed, on the 7000 ms timer, and runs silently.
TEST_F(OnlineTest, ArmingRunsTheCheckAfterItsDelay) {
    main->CheckForUpdate(true);
    EXPECT_TRUE(main->tmrUpdate->enabled());
    EXPECT_EQ(main->tmrUpdate->interval(), 7000);
    EXPECT_TRUE(main->UpdateSilent);
}

// ---- The version list itself ----

QByteArray utf16(const char* encoding, const QString& text) {
    // The byte-order mark U+FEFF goes first, so the parser is given the mark in the chosen byte
    // order.
    QStringEncoder encoder(encoding);
    return encoder(QChar(0xFEFF) + text);
}

TEST(VersionList, ReadsThePublishedVersion) {
    struct Case {
        const char* name;
        QByteArray list;
        int code;
        std::vector<int> numbers;
        QString text;
    };
    const Case cases[] = {
        {"key at the end of the text",
         "a.exe:1.0.0.0\r\nsolmiro.exe:1.0.2.7",
         1027,
         {1, 0, 2, 7},
         {}},
        {"any letter case, blanks trimmed", "SolMiro.EXE:  1.0.2.7  ", 1027, {1, 0, 2, 7}, {}},
        {"first of two keys counts",
         "solmiro.exe:1.0.0.1\r\n\r\n\r\n\r\n\r\nsolmiro.exe:9.9.9.9",
         1001,
         {1, 0, 0, 1},
         {}},
        {"LF line ends", "solmiro.exe:1.0.2.7\nnext", -5, {}, QStringLiteral("1027\r\nnext")},
        {"CR line end at the end", "solmiro.exe:1.0.2.7\r", 1027, {1, 0, 2, 7}, {}},
        {"another entry within 15 characters",
         "solmiro.exe:1.0.2.7\r\nfoo.exe:1.0.0.1",
         -5,
         {},
         QStringLiteral("1027\r\nfooex")},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFsolmiro.exe:1.0.2.7", 1027, {1, 0, 2, 7}, {}},
        {"UTF-16LE byte-order mark",
         utf16("utf-16le", "solmiro.exe:1.0.2.7\r\n"),
         1027,
         {1, 0, 2, 7},
         {}},
        {"UTF-16BE byte-order mark", utf16("utf-16be", "solmiro.exe:2.1\r\n"), 21, {2, 1}, {}},
        {"UTF-16 without a mark is not read", QByteArray("s\0o\0l\0", 6), -3, {}, {}},
        {"empty", "", -2, {}, {}},
        {"only a byte-order mark", "\xEF\xBB\xBF", -3, {}, {}},
        {"no key", "solmiro.ex:1.0.0.0", -3, {}, {}},
        {"no dot", "solmiro.exe:1027", -4, {}, {}},
        {"nothing after the key", "solmiro.exe:", -4, {}, {}},
        {"too long for an integer",
         "solmiro.exe:2.147.483.648",
         -5,
         {},
         QStringLiteral("2147483648")},
        {"largest that fits", "solmiro.exe:2.147.483.647", 2147483647, {2, 147, 483, 647}, {}},
        {"a sign is no version", "solmiro.exe:-1.0.2.7", -5, {}, QStringLiteral("-1027")},
        {"letters are no version", "solmiro.exe:1.0.2.7b", -5, {}, QStringLiteral("1027b")},
        {"wide digits are no version",
         QStringLiteral("solmiro.exe:\u0661.\u0662").toUtf8().prepend("\xEF\xBB\xBF"),
         -5,
         {},
         QStringLiteral("\u0661\u0662")},
        {"empty numbers count as 0", "solmiro.exe:1..2", 12, {1, 0, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PublishedVersion published = parseVersionList(c.list);
        EXPECT_EQ(published.code, c.code);
        EXPECT_EQ(published.text, c.text);
        // numbers is compared only for successful codes, as failures carry no version.
        if (c.code >= 0) {
            EXPECT_EQ(published.version.numbers(), c.numbers);
        }
    }
}

// The comparison goes number by number: missing trailing numbers count as 0, leading zeros are
// ignored, and a default DottedVersion equals 0.0.0.0.
TEST(VersionList, VersionsCompareNumberByNumber) {
    auto v = [](const char* text) {
        return DottedVersion::fromText(QString::fromLatin1(text)).value();
    };
    EXPECT_LT(v("1.0.10.0"), v("1.1.0.0"));
    EXPECT_GT(v("1.1.0.0"), v("1.0.10.0"));
    EXPECT_LT(v("0.0.0.1"), v("1.0.2.7"));
    EXPECT_EQ(v("1.0"), v("1.0.0.0"));
    EXPECT_LT(v("1.0"), v("1.0.0.1"));
    EXPECT_EQ(v("01.2"), v("1.2"));
    EXPECT_EQ(DottedVersion(), v("0.0.0.0"));
    // fromText gives no value for each of these texts, whether empty, lettered, signed, spaced or
    // with numbers this large.
    for (const char* invalid : {"", "abc", "1.x", "99999.99999", "-1.0", "1. 2"}) {
        SCOPED_TRACE(invalid);
        EXPECT_FALSE(DottedVersion::fromText(QString::fromLatin1(invalid)));
    }
}

} // namespace

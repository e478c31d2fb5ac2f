// The command line as the toolkit leaves it: which arguments are addresses,
// which are options, and what each address opens in the window.
#include "app/commandline.h"
#include "browser/launchaddress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace quorvel;

class TestCommandLine : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _folder;

private slots:
    void initTestCase()
    {
        QVERIFY(_folder.isValid());
        QFile page(_folder.filePath(QStringLiteral("page two.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        QDir(_folder.path()).mkdir(QStringLiteral("sub"));
    }

    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("targets"); // "@" stands for the folder's file URL
        QTest::addColumn<QStringList>("unknown");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<QStringList>("engine"); // switches handed to the web engine

        QTest::newRow("none") << QStringList() << QStringList() << QStringList() << false << false
                              << QStringList();
        QTest::newRow("addresses in order")
            << QStringList{"https://a.test/1", "b.test", "kittens"}
            << QStringList{"https://a.test/1", "b.test", "kittens"} << QStringList() << false
            << false << QStringList();
        QTest::newRow("relative file becomes a file address")
            << QStringList{"page two.html"} << QStringList{"@/page%20two.html"} << QStringList()
            << false << false << QStringList();
        QTest::newRow("absolute file too")
            << QStringList{_folder.filePath("page two.html")}
            << QStringList{"@/page%20two.html"} << QStringList() << false << false
            << QStringList();
        QTest::newRow("folder opens as a file address")
            << QStringList{"sub"} << QStringList{"@/sub"} << QStringList() << false << false
            << QStringList();
        QTest::newRow("missing file is text for the URL bar")
            << QStringList{"missing.html"} << QStringList{"missing.html"} << QStringList()
            << false << false << QStringList();
        QTest::newRow("engine switches are handed on, not opened")
            << QStringList{"--remote-debugging-port=9222", "x.test", "--disable-gpu"}
            << QStringList{"x.test"} << QStringList() << false << false
            << QStringList{"--remote-debugging-port=9222", "--disable-gpu"};
        QTest::newRow("everything after --webEngineArgs is the engine's")
            << QStringList{"a.test", "--webEngineArgs", "--anything", "b.test"}
            << QStringList{"a.test"} << QStringList() << false << false
            << QStringList{"--anything", "b.test"};
        QTest::newRow("after --, a switch is an address")
            << QStringList{"--", "--remote-debugging-port=1"}
            << QStringList{"--remote-debugging-port=1"} << QStringList() << false << false
            << QStringList();
        QTest::newRow("unknown options reported, not opened")
            << QStringList{"--frobnicate", "a.test", "-z"} << QStringList{"a.test"}
            << QStringList{"--frobnicate", "-z"} << false << false << QStringList();
        QTest::newRow("after -- even a dash is an address")
            << QStringList{"--", "--help", "-x"} << QStringList{"--help", "-x"} << QStringList()
            << false << false << QStringList();
        QTest::newRow("help") << QStringList{"a.test", "--help"} << QStringList{"a.test"}
                              << QStringList() << true << false << QStringList();
        QTest::newRow("short version") << QStringList{"-v"} << QStringList() << QStringList()
                                       << false << true << QStringList();
        QTest::newRow("blank arguments are nothing")
            << QStringList{"", "  "} << QStringList() << QStringList() << false << false
            << QStringList();
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, unknown);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(QStringList, engine);
        const QString folder_url =
            QUrl::fromLocalFile(QDir(_folder.path()).canonicalPath()).toString(QUrl::FullyEncoded);
        for (QString &target : targets)
            target.replace(QLatin1String("@"), folder_url);

        const CommandLine line = parse_command_line(arguments, _folder.path());
        QCOMPARE(line.targets, targets);
        QCOMPARE(line.unknown_options, unknown);
        QCOMPARE(line.show_help, help);
        QCOMPARE(line.show_version, version);
        QCOMPARE(line.engine_switches, engine);
    }

    void usageBeforeAnyWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("answered");
        QTest::newRow("help") << QStringList{"quorvel", "--help"} << true;
        QTest::newRow("version after an address") << QStringList{"quorvel", "a.test", "--version"}
                                                  << true;
        QTest::newRow("addresses only") << QStringList{"quorvel", "a.test"} << false;
        QTest::newRow("after --") << QStringList{"quorvel", "--", "--help"} << false;
    }
    void usageBeforeAnyWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, answered);
        std::vector<QByteArray> bytes;
        std::vector<const char *> argv;
        for (const QString &argument : arguments)
            bytes.push_back(argument.toLocal8Bit());
        for (const QByteArray &argument : bytes)
            argv.push_back(argument.constData());
        QCOMPARE(asks_for_usage_or_version(int(argv.size()), argv.data()), answered);
    }

    void launchAddresses_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("address");
        const QString search = QStringLiteral("https://s.test/?q={}");
        QTest::newRow("web address as given") << "https://a.test/x?y=1" << "https://a.test/x?y=1";
        QTest::newRow("dotted text gets https") << "a.test/page" << "https://a.test/page";
        QTest::newRow("word is searched") << "kittens" << "https://s.test/?q=kittens";
        QTest::newRow("file address kept") << "file:///tmp/a%20b.html" << "file:///tmp/a%20b.html";
        QTest::newRow("file address with a host is refused") << "file://other/x" << "";
        QTest::newRow("schemes in capitals") << "HTTPS://a.test/x" << "HTTPS://a.test/x";
        QTest::newRow("file scheme in capitals") << "FILE:///tmp/a.html" << "file:///tmp/a.html";
        QTest::newRow("script text is searched, never run")
            << "javascript:alert(1)" << "https://s.test/?q=javascript:alert(1)";
        QTest::newRow("blank") << "   " << "";
        // The URL bar's rules for addresses typed as addresses.
        QTest::newRow("localhost with a port") << "localhost:8000/a" << "http://localhost:8000/a";
        QTest::newRow("host and port") << "example.com:8443" << "http://example.com:8443";
        QTest::newRow("IPv4") << "192.168.1.1" << "http://192.168.1.1";
        QTest::newRow("IPv6") << "[::1]:8000" << "http://[::1]:8000";
        QTest::newRow("about:blank") << "about:blank" << "about:blank";
        QTest::newRow("data address") << "data:text/html,hi" << "data:text/html,hi";
        QTest::newRow("view-source") << "view-source:https://a.test/" << "view-source:https://a.test/";
        QTest::newRow("missing path is searched") << "/no/such.html"
                                                  << "https://s.test/?q=%2Fno%2Fsuch.html";
    }
    void launchAddresses()
    {
        QFETCH(QString, target);
        QFETCH(QString, address);
        QCOMPARE(address_for_launch_target(target, QStringLiteral("https://s.test/?q={}"),
                                           _folder.path()),
                 address);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

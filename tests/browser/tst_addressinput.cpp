/*
 * Checks two pure functions: address_for_input, which turns what was typed into the address bar
 * into either an address or a search built from a template, and tab_text_for_title, which makes
 * the text shown on a tab. Each test slot is data-driven, and each row states the input and the
 * exact string expected. initTestCase must run first, because it fills a temporary folder that the
 * tests pass to address_for_input as the home folder. Rows that expect a local file to open rely
 * on those files being there, and rows that expect a search rely on a name being absent.
 */
#include "browser/addressinput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace quorvel;

// Holds only the temporary home folder; every other input comes from the row data.
class TestAddressInput : public QObject
{
    Q_OBJECT
private:
    // The home folder that "~" stands for, with the files typed paths name.
    QTemporaryDir _home;

    // An empty name gives the home folder itself, which the "~" row needs. FullyEncoded turns a
    // blank into %20, so "my page.html" becomes a file address ending in "my%20page.html".
    QString _file_url(const QString &name) const
    {
        const QString path = name.isEmpty() ? _home.path() : _home.filePath(name);
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }

private slots:
    void initTestCase()
    {
        // Without the folder, every row under the home folder would compare against a path that
        // does not exist.
        QVERIFY(_home.isValid());
        // The files are left empty, because only their existence is checked. Opening for writing
        // creates each file, and the QFile destructor closes it at the end of each pass.
        for (const char *name : {"page.html", "my page.html"}) {
            QFile file(_home.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void address_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("search_url");
        QTest::addColumn<QString>("address");
        // The {} marks where the typed text is put into the search address.
        const QString ddg = QStringLiteral("https://duckduckgo.com/?q={}");
        QTest::newRow("one word") << "weather" << ddg << "https://duckduckgo.com/?q=weather";
        QTest::newRow("trimmed") << "  weather \t" << ddg << "https://duckduckgo.com/?q=weather";
        QTest::newRow("dotted text") << "example.com/a" << ddg << "https://example.com/a";
        QTest::newRow("http kept") << "http://example.com" << ddg << "http://example.com";
        QTest::newRow("https kept") << "https://example.com/x?y" << ddg
                                    << "https://example.com/x?y";
        QTest::newRow("scheme in capitals") << "HTTPS://example.com" << ddg << "HTTPS://example.com";
        QTest::newRow("http in capitals") << "HTTP://example.com/a" << ddg << "HTTP://example.com/a";
        QTest::newRow("scheme in mixed case") << "Https://example.com" << ddg << "Https://example.com";
        QTest::newRow("scheme in mixed case, words after it")
            << "hTTp://example.com/a b" << ddg << "hTTp://example.com/a b";
        QTest::newRow("no dot, but a scheme: opened in any case") << "HTTP://localhost" << ddg
                                                                  << "HTTP://localhost";
        // A single word with no blank goes into the template as it stands: here &, + and # are not
        // encoded, unlike the several-word rows below.
        QTest::newRow("unencoded characters") << "a&b+c#d" << ddg
                                              << "https://duckduckgo.com/?q=a&b+c#d";
        // A custom template with no {} cannot take the query, so the expected result is the Google
        // template instead.
        QTest::newRow("custom without {} falls back to Google")
            << "cats" << "https://search.example/" << "https://www.google.com/search?q=cats";
        // Text that is only blanks gives an empty address, not a search for nothing.
        QTest::newRow("blank") << "   " << ddg << "";
        // Several words go into the template encoded, so that the engine
        // gets all of them and nothing of them becomes part of the address.
        QTest::newRow("several words are searched") << "how to cook rice." << ddg
                                                    << "https://duckduckgo.com/?q=how%20to%20cook%20rice.";
        QTest::newRow("words without a dot") << "cats and dogs" << ddg
                                             << "https://duckduckgo.com/?q=cats%20and%20dogs";
        QTest::newRow("words with a hash") << "c# tutorial" << ddg
                                           << "https://duckduckgo.com/?q=c%23%20tutorial";
        // Worked example: "rock & roll" becomes rock%20%26%20roll, with both blanks and the
        // ampersand encoded.
        QTest::newRow("words with an ampersand") << "rock & roll" << ddg
                                                 << "https://duckduckgo.com/?q=rock%20%26%20roll";
        QTest::newRow("words with a plus") << "1 + 1" << ddg
                                           << "https://duckduckgo.com/?q=1%20%2B%201";
        QTest::newRow("words with a dot after a hash") << "c# vs. java" << ddg
                                                       << "https://duckduckgo.com/?q=c%23%20vs.%20java";
        QTest::newRow("words with an equals sign and a question mark")
            << "what is a=b? really." << ddg
            << "https://duckduckgo.com/?q=what%20is%20a%3Db%3F%20really.";
        // An empty template falls back to Google just as a template without {} does.
        QTest::newRow("words, Google template") << "rock & roll" << ""
                                                << "https://www.google.com/search?q=rock%20%26%20roll";
        // é is encoded as its two UTF-8 bytes, %C3%A9.
        QTest::newRow("words with letters outside ASCII") << "caf\u00e9 au lait" << ddg
                                                          << "https://duckduckgo.com/?q=caf%C3%A9%20au%20lait";
        // Text that makes an address with a dotted host stays an address.
        QTest::newRow("blank after the first slash") << "example.com/a b" << ddg
                                                     << "https://example.com/a b";
        QTest::newRow("blank in the query") << "example.com?q=a b" << ddg
                                            << "https://example.com?q=a b";
        QTest::newRow("blank in the fragment") << "example.com#a b" << ddg
                                               << "https://example.com#a b";
        // A blank before the first slash makes the text a search, and the slash is then encoded as
        // %2F.
        QTest::newRow("blank before the first slash") << "see example.com/a" << ddg
                                                      << "https://duckduckgo.com/?q=see%20example.com%2Fa";
    }
    void address()
    {
        QFETCH(QString, typed);
        QFETCH(QString, search_url);
        QFETCH(QString, address);
        // The home path is passed in, so "~" resolves inside the temporary folder and not the real
        // home.
        QCOMPARE(address_for_input(typed, search_url, _home.path()), address);
    }

    // What the engine opens by itself, a machine of one's own and a local
    // file are opened as typed, not searched or sent to "https://".
    void typedAsAddress_data()
    {
        QTest::addColumn<QString>("typed"); // "HOME" stands for the home folder
        QTest::addColumn<QString>("address"); // "@" + a name: that file's address in HOME
        // Unlike the template above, this is the search prefix without {}: each searched row
        // appends its expected query to it.
        const QString ddg = QStringLiteral("https://duckduckgo.com/?q=");
        QTest::newRow("about:blank") << "about:blank" << "about:blank";
        QTest::newRow("about page") << "about:version" << "about:version";
        QTest::newRow("data address") << "data:text/html,<b>hi there</b>"
                                      << "data:text/html,<b>hi there</b>";
        QTest::newRow("view-source") << "view-source:https://example.com/a"
                                     << "view-source:https://example.com/a";
        QTest::newRow("file address") << "file:///home/me/page.html" << "file:///home/me/page.html";
        QTest::newRow("file address in capitals") << "FILE:///home/me/page.html"
                                                  << "FILE:///home/me/page.html";
        QTest::newRow("ftp address") << "ftp://ftp.example.com/pub" << "ftp://ftp.example.com/pub";
        QTest::newRow("localhost") << "localhost" << "http://localhost";
        QTest::newRow("localhost with a port") << "localhost:8000" << "http://localhost:8000";
        QTest::newRow("localhost with port and path") << "localhost:8000/app?x=1#top"
                                                      << "http://localhost:8000/app?x=1#top";
        QTest::newRow("localhost with a path") << "localhost/status" << "http://localhost/status";
        QTest::newRow("localhost in capitals") << "LocalHost:3000" << "http://LocalHost:3000";
        QTest::newRow("dotted host and port") << "example.com:8443" << "http://example.com:8443";
        QTest::newRow("host name and port") << "router:8080/admin" << "http://router:8080/admin";
        QTest::newRow("IPv4") << "192.168.1.1" << "http://192.168.1.1";
        QTest::newRow("IPv4 with port and path") << "10.0.0.2:8080/status"
                                                 << "http://10.0.0.2:8080/status";
        QTest::newRow("IPv4 with a path") << "127.0.0.1/a" << "http://127.0.0.1/a";
        QTest::newRow("IPv6") << "[::1]" << "http://[::1]";
        QTest::newRow("IPv6 with port and path") << "[fe80::1]:8000/a" << "http://[fe80::1]:8000/a";
        QTest::newRow("path with blanks after the host") << "localhost:8000/a b"
                                                         << "http://localhost:8000/a b";
        // Look-alikes keep the old rules.
        QTest::newRow("not an IPv4: https") << "256.1.1.1" << "https://256.1.1.1";
        QTest::newRow("three numbers: https") << "1.2.3/a" << "https://1.2.3/a";
        // 99999 is above the largest port, 65535, so this is searched; as a single word, its colon
        // stays unencoded.
        QTest::newRow("port out of range: searched") << "localhost:99999"
                                                     << ddg + "localhost:99999";
        QTest::newRow("port of letters: searched") << "localhost:abc" << ddg + "localhost:abc";
        // A colon between numbers with no host before it is read as a search, not as a host and
        // port.
        QTest::newRow("ratio: searched") << "16:9" << ddg + "16:9";
        QTest::newRow("time: searched") << "10:30" << ddg + "10:30";
        QTest::newRow("C++ name: searched") << "std::vector" << ddg + "std::vector";
        QTest::newRow("other scheme: searched") << "javascript:alert(1)"
                                                << ddg + "javascript:alert(1)";
        // The blanks make this several words, so it is searched encoded even though it starts with
        // localhost.
        QTest::newRow("words after localhost: searched") << "localhost is down"
                                                         << ddg + "localhost%20is%20down";
        QTest::newRow("not IPv6: searched") << "[::g]" << ddg + "[::g]";
        // Local paths: a file that is there opens, one that is not is searched.
        QTest::newRow("absolute path") << "HOME/page.html" << "@page.html";
        QTest::newRow("path under ~") << "~/page.html" << "@page.html";
        QTest::newRow("path with a blank") << "~/my page.html" << "@my page.html";
        // The ".." is resolved before the existence check, so this names page.html in the home
        // folder even though the x folder was never created.
        QTest::newRow("path cleaned") << "~/x/../page.html" << "@page.html";
        QTest::newRow("the home folder") << "~" << "@";
        // A missing local path is searched as encoded text: each slash becomes %2F. In the "~"
        // row, "#" becomes %23 while "~" is left as it stands.
        QTest::newRow("missing path: searched encoded") << "/no/such/page.html"
                                                        << ddg + "%2Fno%2Fsuch%2Fpage.html";
        QTest::newRow("missing under ~: searched encoded") << "~/missing.html#x"
                                                           << ddg + "~%2Fmissing.html%23x";
    }
    void typedAsAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        // The placeholder is swapped for the real temporary path before the call, because that
        // path is only known at run time.
        typed.replace(QLatin1String("HOME"), _home.path());
        // An "@" row expects the file address that _file_url builds; "@" alone means the home
        // folder.
        if (address.startsWith(QLatin1Char('@')))
            address = _file_url(address.mid(1));
        QCOMPARE(address_for_input(typed, QStringLiteral("https://duckduckgo.com/?q={}"),
                                   _home.path()),
                 address);
    }

    void tabText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("is_private");
        QTest::addColumn<QString>("text");
        // Private tabs get this lock and a blank in front of their title.
        const QString lock = QString::fromUtf8("\U0001F512 ");
        // 25 characters are the limit: a 26th is dropped and replaced by one ellipsis, U+2026.
        QTest::newRow("25 shown whole") << QString(25, QLatin1Char('a')) << false
                                        << QString(25, QLatin1Char('a'));
        QTest::newRow("26 cut") << QString(26, QLatin1Char('a')) << false
                                << QString(25, QLatin1Char('a')) + QChar(0x2026);
        const QString emoji = QString::fromUtf8("\U0001F600");
        // Each emoji takes two UTF-16 units in a QString. 25 emoji, which are 50 units, still show
        // whole, so the limit counts code points, not units.
        QTest::newRow("emoji counts once") << emoji.repeated(25) << false << emoji.repeated(25);
        // The cut keeps whole emoji, so no half surrogate pair is left before the ellipsis.
        QTest::newRow("emoji cut at a code point") << emoji.repeated(26) << false
                                                   << emoji.repeated(25) + QChar(0x2026);
        QTest::newRow("empty") << "" << false << "";
        // An empty private title still shows the lock and its blank.
        QTest::newRow("empty private") << "" << true << lock;
        QTest::newRow("private") << "Cats" << true << lock + "Cats";
    }
    void tabText()
    {
        QFETCH(QString, title);
        QFETCH(bool, is_private);
        QFETCH(QString, text);
        QCOMPARE(tab_text_for_title(title, is_private), text);
    }
};

// No window is needed, so the test runs with a core application and no GUI.
QTEST_GUILESS_MAIN(TestAddressInput)
#include "tst_addressinput.moc"

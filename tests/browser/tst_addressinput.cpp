#include "browser/addressinput.h"

#include <QTest>

using namespace quorvel;

class TestAddressInput : public QObject
{
    Q_OBJECT
private slots:
    void address_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("search_url");
        QTest::addColumn<QString>("address");
        const QString ddg = QStringLiteral("https://duckduckgo.com/?q={}");
        QTest::newRow("one word") << "weather" << ddg << "https://duckduckgo.com/?q=weather";
        QTest::newRow("trimmed") << "  weather \t" << ddg << "https://duckduckgo.com/?q=weather";
        QTest::newRow("about:blank is searched") << "about:blank" << ddg
                                                 << "https://duckduckgo.com/?q=about:blank";
        QTest::newRow("dotted text") << "example.com/a" << ddg << "https://example.com/a";
        QTest::newRow("http kept") << "http://example.com" << ddg << "http://example.com";
        QTest::newRow("https kept") << "https://example.com/x?y" << ddg
                                    << "https://example.com/x?y";
        QTest::newRow("scheme in capitals") << "HTTPS://example.com" << ddg << "HTTPS://example.com";
        QTest::newRow("http in capitals") << "HTTP://example.com/a" << ddg << "HTTP://example.com/a";
        QTest::newRow("scheme in mixed case") << "Https://example.com" << ddg << "Https://example.com";
        QTest::newRow("scheme in mixed case, words after it")
            << "hTTp://example.com/a b" << ddg << "hTTp://example.com/a b";
        QTest::newRow("no dot: searched in any case") << "HTTP://localhost" << ddg
                                                      << "https://duckduckgo.com/?q=HTTP://localhost";
        QTest::newRow("unencoded characters") << "a&b+c#d" << ddg
                                              << "https://duckduckgo.com/?q=a&b+c#d";
        QTest::newRow("custom without {} falls back to Google")
            << "cats" << "https://search.example/" << "https://www.google.com/search?q=cats";
        QTest::newRow("blank") << "   " << ddg << "";
        // Several words go into the template encoded, so that the engine
        // gets all of them and nothing of them becomes part of the address.
        QTest::newRow("several words are searched") << "how to cook rice." << ddg
                                                    << "https://duckduckgo.com/?q=how%20to%20cook%20rice.";
        QTest::newRow("words without a dot") << "cats and dogs" << ddg
                                             << "https://duckduckgo.com/?q=cats%20and%20dogs";
        QTest::newRow("words with a hash") << "c# tutorial" << ddg
                                           << "https://duckduckgo.com/?q=c%23%20tutorial";
        QTest::newRow("words with an ampersand") << "rock & roll" << ddg
                                                 << "https://duckduckgo.com/?q=rock%20%26%20roll";
        QTest::newRow("words with a plus") << "1 + 1" << ddg
                                           << "https://duckduckgo.com/?q=1%20%2B%201";
        QTest::newRow("words with a dot after a hash") << "c# vs. java" << ddg
                                                       << "https://duckduckgo.com/?q=c%23%20vs.%20java";
        QTest::newRow("words with an equals sign and a question mark")
            << "what is a=b? really." << ddg
            << "https://duckduckgo.com/?q=what%20is%20a%3Db%3F%20really.";
        QTest::newRow("words, Google template") << "rock & roll" << ""
                                                << "https://www.google.com/search?q=rock%20%26%20roll";
        QTest::newRow("words with letters outside ASCII") << "caf\u00e9 au lait" << ddg
                                                          << "https://duckduckgo.com/?q=caf%C3%A9%20au%20lait";
        // Text that makes an address with a dotted host stays an address.
        QTest::newRow("blank after the first slash") << "example.com/a b" << ddg
                                                     << "https://example.com/a b";
        QTest::newRow("blank in the query") << "example.com?q=a b" << ddg
                                            << "https://example.com?q=a b";
        QTest::newRow("blank in the fragment") << "example.com#a b" << ddg
                                               << "https://example.com#a b";
        QTest::newRow("blank before the first slash") << "see example.com/a" << ddg
                                                      << "https://duckduckgo.com/?q=see%20example.com%2Fa";
    }
    void address()
    {
        QFETCH(QString, typed);
        QFETCH(QString, search_url);
        QFETCH(QString, address);
        QCOMPARE(address_for_input(typed, search_url), address);
    }

    void tabText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("is_private");
        QTest::addColumn<QString>("text");
        const QString lock = QString::fromUtf8("\U0001F512 ");
        QTest::newRow("25 shown whole") << QString(25, QLatin1Char('a')) << false
                                        << QString(25, QLatin1Char('a'));
        QTest::newRow("26 cut") << QString(26, QLatin1Char('a')) << false
                                << QString(25, QLatin1Char('a')) + QChar(0x2026);
        const QString emoji = QString::fromUtf8("\U0001F600");
        QTest::newRow("emoji counts once") << emoji.repeated(25) << false << emoji.repeated(25);
        QTest::newRow("emoji cut at a code point") << emoji.repeated(26) << false
                                                   << emoji.repeated(25) + QChar(0x2026);
        QTest::newRow("empty") << "" << false << "";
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

QTEST_GUILESS_MAIN(TestAddressInput)
#include "tst_addressinput.moc"

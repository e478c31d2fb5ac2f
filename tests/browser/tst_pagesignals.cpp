// What a page tells the window by itself: the address of the link under
// the pointer (in the status bar), its own request to print (the same PDF
// print as Ctrl+P), and that it plays sound (a mark on its tab, which the
// tab's menu on the row can mute). The plain rules first, then real pages
// from a loopback server in a real window.

#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/linkstatus.h"
#include "browser/printcommand.h"
#include "browser/soundmark.h"
#include "browser/tabcommands.h"
#include "browser/tabwidget.h"

#include "loopbackwindow.h"
#include "modalanswers.h"
#include "webtest.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtEndian>

#include <cmath>

using namespace quorvel;

namespace {

const QString SPEAKER = QString::fromUtf8("\U0001F50A ");
const QString MUTED = QString::fromUtf8("\U0001F507 ");

// A mono 16-bit WAV of a 440 Hz tone, loud enough for the engine to count
// the page as audible.
QByteArray tone_wav(int seconds)
{
    const int rate = 8000;
    QByteArray samples;
    for (int i = 0; i < rate * seconds; ++i) {
        const qint16 value = qint16(12000 * std::sin(2 * M_PI * 440 * i / rate));
        char bytes[2];
        qToLittleEndian(value, bytes);
        samples.append(bytes, 2);
    }
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    u32(36 + samples.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(samples.size());
    return wav + samples;
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A right click on the tab's place in the row, as the row's own window
// gets it from the desktop; the menu's entries, `choose` clicked.
QStringList tab_row_menu(Browser &window, int index, const QString &choose)
{
    QTabBar *bar = window.tabs()->tab_bar();
    const QPoint pos = bar->tabRect(index).center();
    ModalAnswers answers;
    QStringList entries;
    answers.then(ModalAnswers::answer_menu(&entries, choose));
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, bar->mapToGlobal(pos));
    QCoreApplication::sendEvent(bar, &event);
    if (!webtest::wait_until([&] { return answers.done(); }, 5000))
        entries << QStringLiteral("<no menu>");
    return entries;
}

} // namespace

class TestPageSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LoopbackServer &server = _window.server();
        QVERIFY(server.listen());
        server.route("/", webtest::html_page("start"));
        server.route("/links",
                     "<!DOCTYPE html><title>links</title><body style='margin:0'>"
                     "<a id='far' href='/target/page.html?q=a%20b&amp;n=1#part' "
                     "style='display:block;width:300px;height:200px;background:#ccd'>far</a>"
                     "<div style='height:400px'></div></body>");
        server.route("/prints",
                     "<!DOCTYPE html><title>prints</title><body><p>printed by its own page</p>"
                     "<button id='print' onclick='window.print()'>Print</button></body>");
        LoopbackServer::Response tone;
        tone.content_type = "audio/wav";
        tone.body = tone_wav(2);
        server.route("/tone.wav", tone);
        server.route("/sound",
                     "<!DOCTYPE html><title>sound</title><body>"
                     "<audio id='tone' src='/tone.wav' loop></audio></body>");
    }

    void init()
    {
        QVERIFY(_window.prepare());
    }

    void cleanup()
    {
        _window.close();
    }

    // ---- Rules -----------------------------------------------------------------

    void soundMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("audible");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("shown");
        const QString priv = QString::fromUtf8("\U0001F512 Private Tab");
        QTest::newRow("silent") << "Page" << false << false << "Page";
        QTest::newRow("playing") << "Page" << true << false << SPEAKER + "Page";
        QTest::newRow("muted while playing") << "Page" << true << true << MUTED + "Page";
        // Muted and quiet still says so: the user knows why sound stays off.
        QTest::newRow("muted, quiet") << "Page" << false << true << MUTED + "Page";
        QTest::newRow("private, playing") << priv << true << false << SPEAKER + priv;
        QTest::newRow("empty title, playing") << "" << true << false << SPEAKER;
    }

    void soundMark()
    {
        QFETCH(QString, text);
        QFETCH(bool, audible);
        QFETCH(bool, muted);
        QFETCH(QString, shown);
        QCOMPARE(tab_text_with_sound(text, audible, muted), shown);
    }

    void muteEntry()
    {
        QCOMPARE(mute_entry_text(false), QStringLiteral("Mute Tab"));
        QCOMPARE(mute_entry_text(true), QStringLiteral("Unmute Tab"));
    }

    // Leaving a link takes away its address, never a message that came after.
    void linkStatusClearsOnlyItsOwn()
    {
        QStatusBar bar;
        LinkStatus status(&bar);
        status.show_link(QStringLiteral("https://example.test/a"));
        QCOMPARE(bar.currentMessage(), QStringLiteral("https://example.test/a"));
        status.show_link(QString());
        QCOMPARE(bar.currentMessage(), QString());

        bar.showMessage(QStringLiteral("PDF saved successfully."), 3000);
        status.show_link(QStringLiteral("https://example.test/b"));
        bar.showMessage(QStringLiteral("Loading\u2026 40%"));
        status.show_link(QString());
        QCOMPARE(bar.currentMessage(), QStringLiteral("Loading\u2026 40%"));
    }

    // ---- Where a link goes -----------------------------------------------------

    void hoverShowsTheLinksFullAddress()
    {
        Browser *window = _window.open(false);
        QVERIFY(window);
        BrowserTab *tab = window->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(_window.url("/links"))));
        QWidget *target = tab->focusProxy() ? tab->focusProxy() : tab;
        const QString full = _window.url("/target/page.html?q=a%20b&n=1#part");

        // A page just loaded may not take the pointer yet: move again.
        QVERIFY(webtest::wait_until([&] {
            QTest::mouseMove(target, QPoint(150, 100));
            return window->statusBar()->currentMessage() == full;
        }, 15000));
        QTest::mouseMove(target, QPoint(150, 350));
        QVERIFY(webtest::wait_until([&] { return window->statusBar()->currentMessage().isEmpty(); }));

        // Over the link again, then another tab (loading nothing, so no
        // progress takes the bar) comes to the front: the address goes
        // with the tab it belongs to.
        QVERIFY(webtest::wait_until([&] {
            QTest::mouseMove(target, QPoint(100, 50));
            return window->statusBar()->currentMessage() == full;
        }, 15000));
        window->add_tab(QUrl(), /*skip_home=*/true);
        QCOMPARE(window->statusBar()->currentMessage(), QString());
    }

    // ---- Print from the page ---------------------------------------------------

    void pagesPrintSavesThePdf()
    {
        Browser *window = _window.open(false);
        QVERIFY(window);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        QStringList captions;
        window->tab_commands()->printing()->set_save_file_dialog(
            [&](QWidget *, const QString &caption, const QString &, const QString &filter) {
                captions << caption + QLatin1Char('|') + filter;
                return path;
            });
        BrowserTab *tab = window->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(_window.url("/prints"))));
        webtest::run_js(tab->page(), QStringLiteral("window.print(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(read_all(path).startsWith("%PDF"), 30000);
        QCOMPARE(captions, QStringList{QStringLiteral("Save as PDF|PDF Files (*.pdf)")});
        QTRY_COMPARE(window->statusBar()->currentMessage(), QStringLiteral("PDF saved successfully."));
    }

    // A page that asks again while the save dialog is open gets no second
    // dialog on top of it; the one print goes on.
    void printAskedAgainWhileAskingOpensNoSecondDialog()
    {
        Browser *window = _window.open(false);
        QVERIFY(window);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("once.pdf"));
        BrowserTab *tab = window->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(_window.url("/prints"))));
        int asked = 0;
        window->tab_commands()->printing()->set_save_file_dialog(
            [&](QWidget *, const QString &, const QString &, const QString &) {
                ++asked;
                // The page's second request arrives while this one is open.
                webtest::run_js(tab->page(), QStringLiteral("window.print(); true"));
                QTest::qWait(500);
                return path;
            });
        webtest::run_js(tab->page(), QStringLiteral("window.print(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(read_all(path).startsWith("%PDF"), 30000);
        QTest::qWait(500);
        QCOMPARE(asked, 1);
    }

    // A page in the background gets no dialog over the page in front; its
    // request waits until the user shows it, then it prints that page.
    void backgroundPagesPrintWaitsForItsTab()
    {
        Browser *window = _window.open(false);
        QVERIFY(window);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("later.pdf"));
        int asked = 0;
        window->tab_commands()->printing()->set_save_file_dialog(
            [&](QWidget *, const QString &, const QString &, const QString &) {
                ++asked;
                return path;
            });
        BrowserTab *printing = window->current_view();
        QVERIFY(webtest::load(printing->page(), QUrl(_window.url("/prints"))));
        window->add_tab(QUrl(_window.url("/")));
        webtest::run_js(printing->page(), QStringLiteral("window.print(); true"));
        QTest::qWait(1500);
        QCOMPARE(asked, 0);
        QVERIFY(!QFile::exists(path));

        window->tabs()->set_current(printing);
        QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(read_all(path).startsWith("%PDF"), 30000);
    }

    // ---- Sound -------------------------------------------------------------------

    void playingTabIsMarkedAndMutes()
    {
        // What is tested is the mark, not the engine's autoplay rule.
        _window.profile()->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture,
                                                    false);
        Browser *window = _window.open(false);
        QVERIFY(window);
        BrowserTab *tab = window->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(_window.url("/sound"))));
        const int index = window->tabs()->index_of(tab);
        QCOMPARE(window->tabs()->tab_text(index), QStringLiteral("sound"));
        QVERIFY(webtest::wait_for_js(tab->page(),
            QStringLiteral("document.getElementById('tone').play(), true")));
        QVERIFY(webtest::wait_until([&] { return window->tabs()->tab_text(index) == SPEAKER + "sound"; },
                                    15000));

        QCOMPARE(tab_row_menu(*window, index, QStringLiteral("Mute Tab")),
                 QStringList{QStringLiteral("Mute Tab")});
        QTRY_VERIFY(tab->page()->isAudioMuted());
        QTRY_COMPARE(window->tabs()->tab_text(index), MUTED + "sound");
        // The page itself goes on playing, unheard.
        QVERIFY(!webtest::run_js(tab->page(), QStringLiteral("document.getElementById('tone').paused"))
                     .toBool());

        QCOMPARE(tab_row_menu(*window, index, QStringLiteral("Unmute Tab")),
                 QStringList{QStringLiteral("Unmute Tab")});
        QTRY_VERIFY(!tab->page()->isAudioMuted());
        QTRY_COMPARE_WITH_TIMEOUT(window->tabs()->tab_text(index), SPEAKER + "sound", 10000);

        // Quiet again: the mark goes, and the title under it stayed.
        webtest::run_js(tab->page(), QStringLiteral("document.getElementById('tone').pause(); true"));
        QVERIFY(webtest::wait_until([&] { return window->tabs()->tab_text(index) == "sound"; }, 20000));
    }

    // A title that changes while the page plays keeps the mark.
    void markStaysThroughATitleChange()
    {
        _window.profile()->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture,
                                                    false);
        Browser *window = _window.open(false);
        QVERIFY(window);
        BrowserTab *tab = window->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(_window.url("/sound"))));
        const int index = window->tabs()->index_of(tab);
        webtest::run_js(tab->page(), QStringLiteral("document.getElementById('tone').play(), true"));
        QVERIFY(webtest::wait_until([&] { return window->tabs()->tab_text(index) == SPEAKER + "sound"; },
                                    15000));
        webtest::run_js(tab->page(), QStringLiteral("document.title = 'renamed'; true"));
        QTRY_COMPARE(window->tabs()->tab_text(index), SPEAKER + "renamed");
    }

private:
    LoopbackWindow _window;
};

QTEST_MAIN(TestPageSignals)
#include "tst_pagesignals.moc"

// A monkey at the keyboard: the real program on its own X display, with a
// fresh data folder, fed a seeded random sequence of what a user does (the
// window's key bindings, typing into the URL bar and the find bar, printing
// to PDF through the real save dialog, the side panels, developer tools,
// minimising and restoring) over loopback pages of several kinds (plain,
// playing sound, slow, opening a window, and a static-list site). After
// every step the process must still be running; at the end it must close
// like a user closes it, and every file it keeps must be exactly in the
// layout the program writes.
//
// QUORVEL_MONKEY_SEED picks the sequence (otherwise the time does), and
// QUORVEL_MONKEY_SECONDS (default 45) or QUORVEL_MONKEY_STEPS its length;
// the seed and a line to replay the run are printed at the start and in
// every failure.
//
// Run as root, the whole test moves into a network and mount namespace of
// its own (unshare), where a private hosts file sends a static-list host
// name to a loopback server on port 80, so the background pass has pages to
// discard. Elsewhere those pages are left out and the check of them skips.
#include "loopbackserver.h"
#include "xsession.h"

#include "core/userfiles.h"
#include "core/recordlist.h"
#include "settings/settingsfile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>
#include <unistd.h>

using namespace quorvel;

namespace {

// A static-list host (reference sites) that the private hosts file maps to
// 127.0.0.1; an idle background tab on it is discarded, not frozen.
const QString STATIC_HOST = QStringLiteral("en.wikipedia.org");

// Sequences that once broke the program, replayed first, each for the
// number of steps it needed. A seed whose fault is still open names it and
// is skipped, so the run stays green until the fault is mended; mending it
// means moving the seed to `open` = nullptr.
struct RegressionSeed
{
    quint32 seed;
    int steps;
    bool needs_static_host; // the fault needs a static-list page
    const char *open;       // why it still fails today, or nullptr
};

const std::vector<RegressionSeed> REGRESSION_SEEDS = {
};

// Set by main(): whether the test runs inside its private network, and why
// not when it does not.
bool g_private_network = false;
QString g_no_private_network_reason;

QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title
         + "</title></head><body>" + body + "</body></html>";
}

LoopbackServer::Response uncached(const QByteArray &body)
{
    LoopbackServer::Response response;
    response.body = body;
    response.headers = {{"Cache-Control", "no-store"}};
    return response;
}

// One second of a 440 Hz tone, 8 kHz mono 16-bit PCM: enough for an
// <audio loop> to be audible, small enough to build here.
QByteArray tone_wav()
{
    const int rate = 8000;
    const int samples = rate;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const auto value = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav += "RIFF";
    u32(quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(quint32(pcm.size()));
    wav += pcm;
    return wav;
}

// The same pages on every server, so a static-list host shows the same
// kinds of page as the loopback address.
void add_routes(LoopbackServer &server)
{
    const QByteArray words =
        "<p>The monkey found a banana, then another banana, then a typewriter.</p>"
        "<p>Banana bread, banana split, monkey business.</p>";
    const QByteArray links = "<p><a href=\"/page/1\">one</a> <a href=\"/page/2\">two</a> "
                             "<a href=\"/page/3\" target=\"_blank\">three, elsewhere</a> "
                             "<a href=\"/media\">media</a> <a href=\"/slow\">slow</a></p>";
    // Article-sized: printing it takes the web engine a moment, long enough
    // for the user to go on meanwhile.
    QByteArray article;
    for (int i = 0; i < 600; ++i)
        article += words;
    server.route("*", uncached(page("Monkey page", "<h1>A page</h1>" + links + article)));
    server.route("/search", uncached(page("Monkey results", "<h1>Results</h1>" + words + links)));
    server.route("/media", uncached(page(
        "Monkey media",
        "<h1>Sound</h1><audio id=\"tone\" src=\"/tone.wav\" loop controls></audio>" + links
            + "<script>const a = document.getElementById('tone');"
              // Autoplay needs a user's gesture: any click on the page starts it.
              "a.play().catch(() => {});"
              "document.addEventListener('click', () => a.play().catch(() => {}));"
              "</script>")));
    LoopbackServer::Response wav;
    wav.content_type = "audio/wav";
    wav.body = tone_wav();
    server.route("/tone.wav", wav);

    // Answers late: the tab is still loading when the user moves on.
    LoopbackServer::Response slow = uncached(page("Monkey slow page", "<h1>Slow</h1>" + words));
    slow.delay_ms = 4000;
    server.route("/slow", slow);
    // Shows its first half, then stalls: loading, with something on screen.
    LoopbackServer::Response stalled =
        uncached(page("Monkey stalled page", "<h1>Stalled</h1>" + words + links));
    stalled.pause_after = 150;
    stalled.pause_ms = 5000;
    server.route("/stalled", stalled);

    server.route("/popup", uncached(page(
        "Monkey popup opener",
        "<h1>Opens a window</h1>" + links + "<script>window.open('/page/popped');</script>")));
}

QString tail_of(const QByteArray &log, int lines)
{
    const QList<QByteArray> all = log.split('\n');
    const qsizetype from = qMax<qsizetype>(0, all.size() - lines);
    QStringList kept;
    for (qsizetype i = from; i < all.size(); ++i)
        kept << QString::fromLocal8Bit(all[i]);
    return kept.join(QLatin1Char('\n'));
}

// The exact layout the program writes a record file in: `members` in this
// order, all texts. Returns the first difference found, or an empty string.
QString check_record_file(const QString &path, const std::vector<std::string> &members)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path + QStringLiteral(": cannot be read");
    const QByteArray bytes = file.readAll();
    const auto parsed = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(),
                                                      nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return path + QStringLiteral(": not JSON");
    if (!parsed.is_array())
        return path + QStringLiteral(": not a list");
    static const QRegularExpression time_form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?$"));
    RecordList records;
    for (const auto &record : parsed) {
        const QString shown = QString::fromStdString(record.dump());
        if (!record.is_object())
            return path + QStringLiteral(": a record that is no object: ") + shown;
        std::vector<std::string> keys;
        for (const auto &item : record.items()) {
            keys.push_back(item.key());
            if (!item.value().is_string())
                return path + QStringLiteral(": a member that is no text: ") + shown;
        }
        if (keys != members)
            return path + QStringLiteral(": members not as written: ") + shown;
        const QString url = record_url(record);
        if (url.isEmpty() || url == QLatin1String("about:blank")
            || url == QLatin1String("about:home"))
            return path + QStringLiteral(": a placeholder address was kept: ") + shown;
        if (record.contains("time")
            && !time_form.match(QString::fromStdString(record["time"].get<std::string>()))
                    .hasMatch())
            return path + QStringLiteral(": a time not in the written form: ") + shown;
        records.push_back(record);
    }
    const QByteArray rewritten = serialize_records(records, platform_line_end());
    if (rewritten != bytes)
        return path + QStringLiteral(": bytes differ from the program's own layout:\n")
             + QString::fromUtf8(bytes.left(600));
    return {};
}

} // namespace

class TestMonkey : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<XSession> _x;
    std::unique_ptr<QProcess> _browser;
    QByteArray _stderr;
    QStringList _steps;
    quint32 _seed = 0;
    int _step_limit = 0; // 0: run for the time limit

    // What one run found, for the closing line.
    int _prints = 0;
    int _static_loads = 0;

    QString _replay_line() const
    {
        return QStringLiteral("replay: QUORVEL_MONKEY_SEED=%1 QUORVEL_MONKEY_STEPS=%2 %3 randomRun")
            .arg(_seed)
            .arg(_steps.size())
            .arg(QCoreApplication::applicationFilePath());
    }

    // Everything a failure needs to be replayed and understood.
    QString _report(const QString &what) const
    {
        QString text = QStringLiteral("seed %1: %2\n%3\nsteps (%4):\n  %5\n")
                           .arg(_seed)
                           .arg(what, _replay_line())
                           .arg(_steps.size())
                           .arg(_steps.join(QStringLiteral("\n  ")));
        if (_browser)
            text += QStringLiteral("program state: %1, exit status %2, exit code %3\n")
                        .arg(int(_browser->state()))
                        .arg(_browser->exitStatus() == QProcess::CrashExit
                                 ? QStringLiteral("crash")
                                 : QStringLiteral("normal"))
                        .arg(_browser->exitCode());
        const QString log_path = QDir::temp().filePath(
            QStringLiteral("quorvel-monkey-%1.stderr").arg(_seed));
        QFile log(log_path);
        if (log.open(QIODevice::WriteOnly))
            log.write(_stderr);
        text += QStringLiteral("its standard error (whole in %1), last lines:\n%2")
                    .arg(log_path, tail_of(_stderr, 60));
        return text;
    }

    bool _alive() const { return _browser && _browser->state() == QProcess::Running; }

    void _start(const QString &data_home)
    {
        _stderr.clear();
        _browser = std::make_unique<QProcess>();
        QProcessEnvironment environment = _x->environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        _browser->setProcessEnvironment(environment);
        _browser->setStandardOutputFile(QProcess::nullDevice());
        connect(_browser.get(), &QProcess::readyReadStandardError, this, [this] {
            _stderr += _browser->readAllStandardError();
            // Keep the end: that is where a crash or a sanitizer report is.
            if (_stderr.size() > 8 * 1024 * 1024)
                _stderr.remove(0, _stderr.size() - 4 * 1024 * 1024);
        });
        _browser->start(QStringLiteral(QUORVEL_EXE), {});
        QVERIFY2(_browser->waitForStarted(20000), qPrintable(_browser->errorString()));
    }

    bool _wm(const char *command, qulonglong window) const
    {
        QProcess helper;
        helper.setProcessEnvironment(_x->environment());
        helper.start(QStringLiteral(QUORVEL_XWM),
                     {QString::fromLatin1(command), QString::number(window)});
        return helper.waitForFinished(10000) && helper.exitCode() == 0;
    }

    QList<qulonglong> _windows(const QString &title_regex) const
    {
        QList<qulonglong> ids;
        const QString found = _x->xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), title_regex});
        for (const QString &id : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ids << id.trimmed().toULongLong();
        return ids;
    }

    // What a user does about a window that is in the way: a leftover save
    // dialog or question is cancelled with Escape.
    void _dismiss_leftover_dialogs()
    {
        for (const QString &title : {QStringLiteral("^Save as PDF$"),
                                     QStringLiteral("^Delete All (History|Bookmarks)$")}) {
            for (const qulonglong window : _windows(title)) {
                _steps << QStringLiteral("    (leftover window %1: Escape)").arg(title);
                _x->key(window, {QStringLiteral("Escape")});
            }
        }
    }

    // One monkey run. `seconds` bounds it unless `steps` > 0.
    void _run(quint32 seed, int steps, int seconds, bool with_static_host)
    {
        _seed = seed;
        _step_limit = steps;
        _steps.clear();
        _prints = 0;
        QRandomGenerator random(seed);
        qInfo("monkey seed %u, %s, static-list host pages %s", seed,
              steps > 0 ? qPrintable(QStringLiteral("%1 steps").arg(steps))
                        : qPrintable(QStringLiteral("%1 s").arg(seconds)),
              with_static_host ? "on" : "off");

        LoopbackServer server;
        QVERIFY(server.listen());
        add_routes(server);
        LoopbackServer static_server;
        if (with_static_host) {
            QVERIFY2(static_server.listen(80), "port 80 is taken inside the private network");
            add_routes(static_server);
        }

        QTemporaryDir data;
        QVERIFY(data.isValid());
        QTemporaryDir prints;
        QVERIFY(prints.isValid());
        const QString folder = data.filePath(QStringLiteral("Quorvel"));
        QVERIFY(QDir().mkpath(folder));
        Settings settings = Settings::object();
        settings["search_engine"] = "__custom__";
        settings["experience"] = "default";
        settings["disable_ai"] = false;
        settings["block_promos"] = false;
        settings["enable_adblock"] = false;
        settings["enable_history"] = true;
        settings["save_cookies"] = false;
        settings["custom_url"] =
            (server.url(QStringLiteral("/search")).toString() + QStringLiteral("?q={}"))
                .toStdString();
        const QByteArray settings_bytes = format_settings(settings, platform_line_end());
        {
            QFile file(folder + QStringLiteral("/settings.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings_bytes);
        }

        _start(data.path());
        const qulonglong window = _x->find_window(QStringLiteral("^Quorvel$"));
        QVERIFY2(window, qPrintable(_report(QStringLiteral("the main window did not show"))));
        QTRY_VERIFY2_WITH_TIMEOUT(server.requestCount("/search") >= 1,
                                  "the first tab never loaded the engine's page", 60000);

        const QString base = server.url(QStringLiteral("/")).toString().chopped(1);
        QStringList addresses = {base + QStringLiteral("/page/1"), base + QStringLiteral("/page/2"),
                                 base + QStringLiteral("/media"),  base + QStringLiteral("/slow"),
                                 base + QStringLiteral("/stalled"), base + QStringLiteral("/popup"),
                                 QStringLiteral("bananas"),        QStringLiteral("monkey business"),
                                 QStringLiteral("127.0.0.1:%1/page/4").arg(server.port())};
        if (with_static_host) {
            // Weighted: printing a static-list page and leaving it is what
            // the background pass meets least often otherwise.
            for (const char *path : {"/wiki/Monkey", "/wiki/Banana", "/media", "/slow"})
                addresses << QStringLiteral("http://") + STATIC_HOST + QLatin1String(path);
            addresses << QStringLiteral("http://") + STATIC_HOST + QStringLiteral("/wiki/Monkey");
        }
        const QStringList find_words = {QStringLiteral("banana"), QStringLiteral("monkey"),
                                        QStringLiteral("nothing here"), QStringLiteral("a")};

        // A lower bound of the tabs open: only what surely opened counts, so
        // Ctrl+W never closes the last tab (reopened and popped-up tabs may
        // or may not be there and are not counted).
        int tabs_at_least = 1;
        QElapsedTimer clock;
        clock.start();

        enum Action {
            NewTab, CloseTab, FocusUrl, Reload, F5, FullScreen, Reopen, Back, Forward, NextTab,
            PrevTab, PrivateTab, DevTools, ZoomInEq, ZoomInPlus, ZoomOut, ZoomReset, History,
            Bookmarks, Find, Escape, Print, Navigate, Minimise, ClickPage, CloseDevTools, Pause
        };
        struct Weighted
        {
            Action action;
            int weight;
        };
        static const Weighted actions[] = {
            {NewTab, 8},     {CloseTab, 7},   {FocusUrl, 2},    {Reload, 3},     {F5, 2},
            {FullScreen, 2}, {Reopen, 4},     {Back, 4},        {Forward, 3},    {NextTab, 6},
            {PrevTab, 4},    {PrivateTab, 3}, {DevTools, 3},    {ZoomInEq, 1},   {ZoomInPlus, 1},
            {ZoomOut, 1},    {ZoomReset, 1},  {History, 3},     {Bookmarks, 3},  {Find, 4},
            {Escape, 2},     {Print, 9},      {Navigate, 20},   {Minimise, 4},   {ClickPage, 3},
            {CloseDevTools, 2}, {Pause, 2},
        };
        int total_weight = 0;
        for (const Weighted &entry : actions)
            total_weight += entry.weight;

        const auto press = [this, window](const QStringList &keys) {
            _x->key(window, keys);
        };

        for (int step = 1;; ++step) {
            if (steps > 0 ? step > steps : clock.elapsed() >= qint64(seconds) * 1000)
                break;
            // Every draw for a step is made up front, whatever happens in
            // it, so one seed is always one sequence of actions.
            int pick = int(random.bounded(total_weight));
            Action action = actions[0].action;
            for (const Weighted &entry : actions) {
                if (pick < entry.weight) {
                    action = entry.action;
                    break;
                }
                pick -= entry.weight;
            }
            const QString address = addresses[int(random.bounded(int(addresses.size())))];
            const QString word = find_words[int(random.bounded(int(find_words.size())))];
            const int follow_up = int(random.bounded(3)); // print: nothing, Ctrl+T, minimise
            const int pause_ms = int(random.bounded(700));
            const int minimised_ms = int(random.bounded(1500));

            QString line = QStringLiteral("%1 (%2 s): ").arg(step).arg(clock.elapsed() / 1000.0,
                                                                      0, 'f', 1);
            switch (action) {
            case NewTab:
                line += QStringLiteral("ctrl+t");
                press({QStringLiteral("ctrl+t")});
                ++tabs_at_least;
                break;
            case CloseTab:
                if (tabs_at_least < 2) {
                    // The last tab is never closed: that would end the program.
                    line += QStringLiteral("ctrl+t (instead of closing the last tab)");
                    press({QStringLiteral("ctrl+t")});
                    ++tabs_at_least;
                } else {
                    line += QStringLiteral("ctrl+w");
                    press({QStringLiteral("ctrl+w")});
                    --tabs_at_least;
                }
                break;
            case FocusUrl:
                line += QStringLiteral("ctrl+l");
                press({QStringLiteral("ctrl+l")});
                break;
            case Reload:
                line += QStringLiteral("ctrl+r");
                press({QStringLiteral("ctrl+r")});
                break;
            case F5:
                line += QStringLiteral("F5");
                press({QStringLiteral("F5")});
                break;
            case FullScreen:
                line += QStringLiteral("F11");
                press({QStringLiteral("F11")});
                break;
            case Reopen:
                line += QStringLiteral("ctrl+shift+t");
                press({QStringLiteral("ctrl+shift+t")});
                break;
            case Back:
                line += QStringLiteral("alt+Left");
                press({QStringLiteral("alt+Left")});
                break;
            case Forward:
                line += QStringLiteral("alt+Right");
                press({QStringLiteral("alt+Right")});
                break;
            case NextTab:
                line += QStringLiteral("ctrl+Tab");
                press({QStringLiteral("ctrl+Tab")});
                break;
            case PrevTab:
                line += QStringLiteral("ctrl+shift+Tab");
                press({QStringLiteral("ctrl+shift+Tab")});
                break;
            case PrivateTab:
                line += QStringLiteral("ctrl+shift+n");
                press({QStringLiteral("ctrl+shift+n")});
                ++tabs_at_least;
                break;
            case DevTools:
                line += QStringLiteral("F12");
                press({QStringLiteral("F12")});
                break;
            case ZoomInEq:
                line += QStringLiteral("ctrl+equal");
                press({QStringLiteral("ctrl+equal")});
                break;
            case ZoomInPlus:
                line += QStringLiteral("ctrl+plus");
                press({QStringLiteral("ctrl+plus")});
                break;
            case ZoomOut:
                line += QStringLiteral("ctrl+minus");
                press({QStringLiteral("ctrl+minus")});
                break;
            case ZoomReset:
                line += QStringLiteral("ctrl+0");
                press({QStringLiteral("ctrl+0")});
                break;
            case History:
                line += QStringLiteral("ctrl+h");
                press({QStringLiteral("ctrl+h")});
                break;
            case Bookmarks:
                line += QStringLiteral("ctrl+b");
                press({QStringLiteral("ctrl+b")});
                break;
            case Find:
                line += QStringLiteral("ctrl+f, \"%1\", Return").arg(word);
                press({QStringLiteral("ctrl+f")});
                _x->type(window, word);
                press({QStringLiteral("Return")});
                break;
            case Escape:
                line += QStringLiteral("Escape");
                press({QStringLiteral("Escape")});
                break;
            case Navigate:
                line += QStringLiteral("ctrl+l, ctrl+a, \"%1\", Return").arg(address);
                press({QStringLiteral("ctrl+l"), QStringLiteral("ctrl+a")});
                _x->type(window, address);
                press({QStringLiteral("Return")});
                break;
            case Print: {
                ++_prints;
                const QString path =
                    prints.filePath(QStringLiteral("print-%1.pdf").arg(step));
                line += QStringLiteral("ctrl+p, save as %1").arg(QFileInfo(path).fileName());
                press({QStringLiteral("ctrl+p")});
                const qulonglong dialog = _x->find_window(QStringLiteral("^Save as PDF$"), 20000);
                if (!dialog) {
                    line += QStringLiteral(" (no dialog showed)");
                    break;
                }
                _x->type(dialog, path);
                _x->key(dialog, {QStringLiteral("Return")});
                if (follow_up == 1) {
                    line += QStringLiteral(", at once ctrl+t");
                    press({QStringLiteral("ctrl+t")});
                    ++tabs_at_least;
                } else if (follow_up == 2) {
                    line += QStringLiteral(", at once minimise %1 ms and restore").arg(minimised_ms);
                    _wm("iconify", window);
                    QTest::qWait(minimised_ms);
                    _wm("restore", window);
                }
                break;
            }
            case Minimise:
                line += QStringLiteral("minimise %1 ms, restore").arg(minimised_ms);
                _wm("iconify", window);
                QTest::qWait(minimised_ms);
                _wm("restore", window);
                break;
            case ClickPage:
                line += QStringLiteral("click in the page");
                _x->focus(window);
                _x->xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                             QString::number(window), QStringLiteral("400"),
                             QStringLiteral("500"), QStringLiteral("click"), QStringLiteral("1")});
                break;
            case CloseDevTools: {
                const QList<qulonglong> open = _windows(QStringLiteral("^DevTools"));
                line += QStringLiteral("close a developer-tools window (%1 open)").arg(open.size());
                if (!open.isEmpty())
                    _wm("close", open.last());
                break;
            }
            case Pause:
                line += QStringLiteral("wait 2 s");
                QTest::qWait(2000);
                break;
            }
            _steps << line;
            qInfo("%s", qPrintable(line));
            QTest::qWait(pause_ms);
            _dismiss_leftover_dialogs();
            QVERIFY2(_alive(), qPrintable(_report(QStringLiteral("the program died at step %1")
                                                      .arg(step))));
        }
        const double elapsed = clock.elapsed() / 1000.0;
        _static_loads = with_static_host ? int(static_server.requests().size()) : 0;
        qInfo("monkey seed %u: %lld actions in %.1f s (%d prints, %lld loopback requests, "
              "%d static-list host requests)",
              seed, qlonglong(_steps.size()), elapsed, _prints, qlonglong(server.requests().size()),
              _static_loads);

        _quit(window);
        if (QTest::currentTestFailed())
            return;
        _check_files(folder, settings_bytes);
        if (QTest::currentTestFailed())
            return;
        _check_pdfs(prints.path());
    }

    // A user's way out: developer-tools windows closed with their close
    // button, then Ctrl+W until the main window goes.
    void _quit(qulonglong window)
    {
        QElapsedTimer clock;
        clock.start();
        while (_alive() && clock.elapsed() < 90000) {
            _dismiss_leftover_dialogs();
            for (const qulonglong devtools : _windows(QStringLiteral("^DevTools")))
                _wm("close", devtools);
            if (!_windows(QStringLiteral("^Quorvel$")).isEmpty())
                _x->key(window, {QStringLiteral("ctrl+w")});
            QTest::qWait(300);
        }
        _steps << QStringLiteral("quit: ctrl+w until the window closed");
        QVERIFY2(QTest::qWaitFor([this] { return !_alive(); }, 30000),
                 qPrintable(_report(QStringLiteral("the program did not end once its windows "
                                                   "were closed"))));
        QVERIFY2(_browser->exitStatus() == QProcess::NormalExit && _browser->exitCode() == 0,
                 qPrintable(_report(QStringLiteral("the program did not end cleanly"))));
    }

    void _check_files(const QString &folder, const QByteArray &settings_bytes)
    {
        const QString history = folder + QStringLiteral("/history.json");
        QVERIFY2(QFileInfo::exists(history),
                 qPrintable(_report(QStringLiteral("no history.json after browsing with history "
                                                   "on"))));
        QString problem = check_record_file(history, {"url", "title", "time"});
        QVERIFY2(problem.isEmpty(), qPrintable(_report(problem)));
        const QString bookmarks = folder + QStringLiteral("/bookmarks.json");
        if (QFileInfo::exists(bookmarks)) {
            problem = check_record_file(bookmarks, {"url", "title"});
            QVERIFY2(problem.isEmpty(), qPrintable(_report(problem)));
        }

        QFile file(folder + QStringLiteral("/settings.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::optional<Settings> parsed = parse_settings(bytes);
        QVERIFY2(parsed, qPrintable(_report(QStringLiteral("settings.json is not a JSON object"))));
        QVERIFY2(format_settings(*parsed, platform_line_end()) == bytes,
                 qPrintable(_report(QStringLiteral("settings.json is not in the written layout"))));
        // The program writes settings only from the settings dialog, which
        // the monkey never opens.
        QVERIFY2(bytes == settings_bytes,
                 qPrintable(_report(QStringLiteral("settings.json was changed"))));

        // No file set aside as unreadable, no temporary file of a save left.
        const QStringList left = QDir(folder).entryList(QDir::Files).filter(QRegularExpression(
            QStringLiteral("^(settings|history|bookmarks)\\.json\\..+")));
        QVERIFY2(left.isEmpty(), qPrintable(_report(QStringLiteral("files left beside the "
                                                                   "records: ")
                                                    + left.join(QLatin1Char(' ')))));
    }

    // A print may fail (an empty result is reported, not written), but a file
    // that was written is a whole PDF document.
    void _check_pdfs(const QString &folder)
    {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo &info : files) {
            QFile file(info.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"),
                     qPrintable(_report(info.fileName() + QStringLiteral(" is no whole PDF"))));
        }
        qInfo("monkey seed %u: %d prints asked, %lld PDF files written", _seed, _prints,
              qlonglong(files.size()));
    }

private slots:
    void initTestCase()
    {
        if (!g_private_network)
            qInfo("static-list host pages left out: %s", qPrintable(g_no_private_network_reason));
    }

    void init()
    {
        if (!XSession::xvfb_available())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is not installed (tools/packages.sh lists it)");
        _x = std::make_unique<XSession>();
        QString error;
        QVERIFY2(_x->start(&error), qPrintable(error));
    }

    void cleanup()
    {
        if (_browser && _browser->state() != QProcess::NotRunning) {
            _browser->kill();
            _browser->waitForFinished(10000);
        }
        _browser.reset();
        _x.reset();
    }

    void regressionSeeds_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("needs_static_host");
        QTest::addColumn<QString>("open");
        for (const RegressionSeed &entry : REGRESSION_SEEDS) {
            QTest::addRow("seed %u", entry.seed)
                << entry.seed << entry.steps << entry.needs_static_host
                << QString::fromLatin1(entry.open ? entry.open : "");
        }
        if (REGRESSION_SEEDS.empty())
            QTest::newRow("none recorded") << quint32(0) << 0 << false << QString();
    }

    void regressionSeeds()
    {
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        QFETCH(bool, needs_static_host);
        QFETCH(QString, open);
        if (steps == 0)
            QSKIP("no regression seeds recorded yet");
        if (!open.isEmpty())
            QSKIP(qPrintable(QStringLiteral("seed %1 (%2 steps) still fails, known open: %3")
                                 .arg(seed)
                                 .arg(steps)
                                 .arg(open)));
        if (needs_static_host && !g_private_network)
            QSKIP(qPrintable(QStringLiteral("seed %1 needs static-list host pages: %2")
                                 .arg(seed)
                                 .arg(g_no_private_network_reason)));
        _run(seed, steps, 0, g_private_network);
    }

    void randomRun()
    {
        bool given = false;
        quint32 seed = qEnvironmentVariable("QUORVEL_MONKEY_SEED").toUInt(&given);
        if (!given)
            seed = quint32(QDateTime::currentMSecsSinceEpoch() & 0xffffffffu);
        const int steps = qEnvironmentVariableIntValue("QUORVEL_MONKEY_STEPS");
        bool seconds_given = false;
        int seconds = qEnvironmentVariableIntValue("QUORVEL_MONKEY_SECONDS", &seconds_given);
        if (!seconds_given || seconds <= 0)
            seconds = 45;
        _run(seed, steps, seconds, g_private_network);
    }

    // The private hosts file works, and the background pass discards an
    // idle static-list page: coming back to it loads it again.
    void staticHostPageDiscarded()
    {
        if (!g_private_network)
            QSKIP(qPrintable(QStringLiteral("static-list host pages left out: ")
                             + g_no_private_network_reason));
        LoopbackServer server;
        QVERIFY(server.listen());
        add_routes(server);
        LoopbackServer static_server;
        QVERIFY(static_server.listen(80));
        add_routes(static_server);
        QTemporaryDir data;
        QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("Quorvel"))));
        Settings settings = Settings::object();
        settings["search_engine"] = "__custom__";
        settings["experience"] = "default";
        settings["custom_url"] =
            (server.url(QStringLiteral("/search")).toString() + QStringLiteral("?q={}"))
                .toStdString();
        QFile file(data.filePath(QStringLiteral("Quorvel/settings.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(format_settings(settings, platform_line_end()));
        file.close();

        _seed = 0;
        _steps.clear();
        _start(data.path());
        const qulonglong window = _x->find_window(QStringLiteral("^Quorvel$"));
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/search") >= 1, 60000);

        QVERIFY(_x->key(window, {QStringLiteral("ctrl+l"), QStringLiteral("ctrl+a")}));
        QVERIFY(_x->type(window, QStringLiteral("http://") + STATIC_HOST
                                     + QStringLiteral("/wiki/Monkey")));
        QVERIFY(_x->key(window, {QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(static_server.requestCount("/wiki/Monkey") == 1,
                                  "the static-list host never reached the private server", 60000);
        QTest::qWait(1500); // finished loading and idle

        QVERIFY(_x->key(window, {QStringLiteral("ctrl+t")}));
        QTest::qWait(1500);
        QCOMPARE(static_server.requestCount("/wiki/Monkey"), 1);
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+shift+Tab")}));
        QTRY_VERIFY2_WITH_TIMEOUT(static_server.requestCount("/wiki/Monkey") == 2,
                                  "the background tab was not discarded (no reload on return)",
                                  30000);
        QVERIFY2(_alive(), qPrintable(_report(QStringLiteral("the program died"))));
    }
};

namespace {

// Moves the whole test into a network and mount namespace of its own, with
// the loopback interface up and the private hosts file over /etc/hosts, by
// replacing this process (ctest keeps watching the same process id). Returns
// only when that is not possible, leaving the reason.
void enter_private_network(char *argv[])
{
    if (qEnvironmentVariableIsSet("QUORVEL_MONKEY_IN_NAMESPACE")) {
        g_private_network = true;
        return;
    }
    if (geteuid() != 0) {
        g_no_private_network_reason = QStringLiteral("not running as root");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin"})
               .isEmpty()) {
        g_no_private_network_reason = QStringLiteral("unshare or ip is not installed");
        return;
    }
    if (std::system("unshare -mn true >/dev/null 2>&1") != 0) {
        g_no_private_network_reason = QStringLiteral("unshare -mn is not allowed here");
        return;
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        g_no_private_network_reason = QStringLiteral("cannot find this program's own path");
        return;
    }
    self[length] = '\0';
    setenv("QUORVEL_MONKEY_IN_NAMESPACE", "1", 1);
    setenv("QUORVEL_MONKEY_HOSTS", QUORVEL_MONKEY_HOSTS, 1);
    std::vector<char *> arguments = {
        const_cast<char *>("unshare"), const_cast<char *>("-mn"), const_cast<char *>("--"),
        const_cast<char *>("sh"), const_cast<char *>("-c"),
        const_cast<char *>("PATH=$PATH:/usr/sbin:/sbin; ip link set lo up"
                           " && mount --bind \"$QUORVEL_MONKEY_HOSTS\" /etc/hosts"
                           " && exec \"$0\" \"$@\""),
        self};
    for (int i = 1; argv[i]; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execvp("unshare", arguments.data());
    g_no_private_network_reason = QStringLiteral("could not start unshare");
    unsetenv("QUORVEL_MONKEY_IN_NAMESPACE");
}

} // namespace

int main(int argc, char *argv[])
{
    enter_private_network(argv);
    QCoreApplication app(argc, argv);
    TestMonkey test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monkey.moc"

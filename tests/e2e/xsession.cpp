#include "xsession.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Runs a helper to its end, keeping the caller's event loop turning so a
// loopback server in the test process goes on answering meanwhile.
bool run_helper(QProcess &process, const QString &program, const QStringList &arguments,
                const QProcessEnvironment &environment, int timeout_ms)
{
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    const bool done = QTest::qWaitFor(
        [&process] { return process.state() == QProcess::NotRunning; }, timeout_ms);
    if (!done) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

XSession::~XSession()
{
    if (_xvfb.state() != QProcess::NotRunning) {
        _xvfb.terminate();
        if (!_xvfb.waitForFinished(5000)) {
            _xvfb.kill();
            _xvfb.waitForFinished(5000);
        }
    }
}

bool XSession::xvfb_available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool XSession::start(QString *error)
{
    // Parallel test runs must not meet on one display: each picks a random
    // number far from the usual ones and takes the next when that one is
    // in use (the server exits at once, or another answers there).
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = 100 + int(QRandomGenerator::global()->bounded(800));
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        _display = QStringLiteral(":%1").arg(number);
        _xvfb.setProcessChannelMode(QProcess::ForwardedChannels);
        // -noreset: by default the server resets whenever its last client
        // leaves, and refuses connections meanwhile.
        _xvfb.start(QStringLiteral("Xvfb"),
                    {_display, QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
        if (!_xvfb.waitForStarted(10000)) {
            *error = QStringLiteral("Xvfb did not start");
            return false;
        }
        const auto answers = [this] {
            return !xdotool({QStringLiteral("getmouselocation")}, 5000).isNull();
        };
        const bool up = QTest::qWaitFor([this, &answers] {
            return _xvfb.state() == QProcess::NotRunning || answers();
        }, 30000);
        // Still ours only if our server is the one still running.
        QTest::qWait(200);
        if (up && _xvfb.state() == QProcess::Running && answers())
            return true;
        if (_xvfb.state() != QProcess::NotRunning) {
            _xvfb.kill();
            _xvfb.waitForFinished(5000);
        }
    }
    *error = QStringLiteral("no free X display for Xvfb");
    return false;
}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), _display);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

QString XSession::xdotool(const QStringList &arguments, int timeout_ms) const
{
    QProcess process;
    if (!run_helper(process, QStringLiteral("xdotool"), arguments, environment(), timeout_ms))
        return {};
    QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    return out.isNull() ? QStringLiteral("") : out;
}

qulonglong XSession::find_window(const QString &title_regex, int timeout_ms) const
{
    QDeadlineTimer deadline(timeout_ms);
    do {
        // A search that finds nothing exits with status 1, so it reads as null.
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--name"), title_regex});
        const QStringList ids = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!ids.isEmpty())
            return ids.last().trimmed().toULongLong();
        QTest::qWait(250);
    } while (!deadline.hasExpired());
    return 0;
}

bool XSession::window_visible(const QString &title_regex) const
{
    return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), title_regex})
                .trimmed()
                .isEmpty();
}

bool XSession::focus(qulonglong window) const
{
    // There is no window manager: the focus is set on the X window directly,
    // and the pointer rests over it as a user's would.
    const QString id = QString::number(window);
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}, 5000).isNull()
            && !xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                         QStringLiteral("40"), QStringLiteral("40")})
                    .isNull()) {
            // Let the toolkit take the focus-in before the first key.
            QTest::qWait(300);
            return true;
        }
        QTest::qWait(500);
    }
    return false;
}

bool XSession::key(qulonglong window, const QStringList &keys) const
{
    if (!focus(window))
        return false;
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
    arguments += keys;
    return !xdotool(arguments).isNull();
}

bool XSession::type(qulonglong window, const QString &text) const
{
    if (!focus(window))
        return false;
    return !xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text})
                .isNull();
}

QImage XSession::screenshot(QString *error) const
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shot.png"));
    QProcess process;
    if (!run_helper(process, QStringLiteral(QUORVEL_XGRAB), {path}, environment(), 30000)) {
        if (error)
            *error = QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    return QImage(path);
}

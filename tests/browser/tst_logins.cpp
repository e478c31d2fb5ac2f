// A site behind a login, in a real window on the real engine: the login
// dialog names who asks, the user's answer reaches the server as its
// Authorization header, a turned-down answer brings the dialog back with a
// note, Cancel shows the server's own 401 page, and the password is found
// in no file of the profile. The process is prepared as the program's is,
// and a proxy named by http_proxy, which the engine follows, carries the
// pages (all but the loopback server's own, which the engine never sends
// through a proxy): its request for a login gets the same dialog.
//
// The engine waits for the answer inside its signal, in the dialog's own
// event loop: the user's part is played by ModalAnswers' steps, which type
// into the dialog and press Enter or Escape as a user would.

#include "app/startup.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/logindialog.h"
#include "browser/loginrequest.h"

#include "loopbackserver.h"
#include "modalanswers.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;

namespace {

const QByteArray USER = "ann";
const QByteArray PASSWORD = "kumquat-7731";
const char *REALM = "Home <b>NAS</b>";

struct DialogSeen
{
    QString title;
    QString message;
    QString realm;
    bool note = false;
    bool password_hidden = false;
};

QString label_text(QWidget *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// Types into the login dialog and presses Enter, or presses Escape when
// `user` is null; records what the dialog showed.
ModalAnswers::Step answer_login(DialogSeen *seen, const QByteArray &user,
                                const QByteArray &password)
{
    return [seen, user, password](QWidget *window) {
        auto *dialog = qobject_cast<LoginDialog *>(window);
        if (!dialog) {
            seen->title = QStringLiteral("<not the login dialog>");
            window->close();
            return;
        }
        seen->title = dialog->windowTitle();
        seen->message = label_text(dialog, "login_message");
        seen->realm = label_text(dialog, "login_realm");
        seen->note = dialog->findChild<QLabel *>(QStringLiteral("login_note")) != nullptr;
        auto *user_field = dialog->findChild<QLineEdit *>(QStringLiteral("login_user"));
        auto *password_field = dialog->findChild<QLineEdit *>(QStringLiteral("login_password"));
        seen->password_hidden = password_field->echoMode() == QLineEdit::Password;
        QTimer::singleShot(0, dialog, [dialog, user_field, password_field, user, password] {
            if (user.isNull()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(user_field, QString::fromLatin1(user));
            QTest::keyClicks(password_field, QString::fromLatin1(password));
            QTest::keyClick(password_field, Qt::Key_Return);
        });
    };
}

QByteArray basic(const QByteArray &user, const QByteArray &password)
{
    return "Basic " + (user + ':' + password).toBase64();
}

// Whether `needle` is in any file under `folder`.
bool found_under(const QString &folder, const QByteArray &needle, QString *where)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
            *where = file.fileName();
            return true;
        }
    }
    return false;
}

} // namespace

class TestLogins : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempDataDir> _data;
    QWebEngineProfile *_profile = nullptr;
    // Made anew for each test: a new port is a new site to the engine,
    // which keeps the logins it was given for the whole session.
    std::unique_ptr<LoopbackServer> _server;
    LoopbackServer _proxy;

    std::unique_ptr<Browser> _window()
    {
        auto window = std::make_unique<Browser>(
            _data->context(), QStringLiteral("__custom__"), QStringLiteral("quorvel"), false, false,
            _server->url(QString()).toString() + QStringLiteral("/s?q={}"), _profile, false);
        window->show();
        return window;
    }

    QList<QByteArray> _authorizations_seen(const QByteArray &path) const
    {
        QList<QByteArray> seen;
        for (const LoopbackServer::Request &request : _server->requests()) {
            if (request.path == path && request.headers.contains("authorization"))
                seen << request.headers.value("authorization");
        }
        return seen;
    }

private slots:
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        // Read by the engine when it makes the profile.
        QVERIFY(_proxy.listen());
        qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(_proxy.port()).toLatin1());
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
        LoopbackServer::Response refused;
        refused.status = 407;
        refused.headers << qMakePair(QByteArray("Proxy-Authenticate"),
                                     QByteArray("Basic realm=\"Office proxy\""));
        refused.body = webtest::html_page("Proxy refused");
        LoopbackServer::Response granted;
        granted.body = webtest::html_page("Through the proxy");
        _proxy.route_login("http://nas.test/", basic(USER, PASSWORD), refused, granted,
                           "proxy-authorization");
        // A profile on disk, under the test's data folder: what it writes
        // is looked through for the password.
        _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
        _profile->setPersistentStoragePath(_data->path() + QStringLiteral("/engine_storage"));
        _profile->setCachePath(_data->path() + QStringLiteral("/engine_cache"));
    }

    void init()
    {
        _server = std::make_unique<LoopbackServer>();
        QVERIFY(_server->listen());

        LoopbackServer::Response refused;
        refused.status = 401;
        refused.headers << qMakePair(QByteArray("WWW-Authenticate"),
                                     QByteArray("Basic realm=\"") + REALM + '"');
        refused.body = webtest::html_page("Refused", "<p id='refused'>Log in to see this</p>");
        LoopbackServer::Response granted;
        granted.body = webtest::html_page("Inside", "<p id='inside'>welcome</p>");
        _server->route_login("/private", basic(USER, PASSWORD), refused, granted);
    }

    void requestText_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("realm");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("realm_line");

        QTest::newRow("site with a port")
            << QUrl("http://nas.home:8080/share/") << "Files" << ""
            << "nas.home:8080 asks for a user name and password." << "Realm: Files";
        QTest::newRow("scheme's own port left out")
            << QUrl("https://router.home/") << "" << ""
            << "router.home asks for a user name and password." << "";
        QTest::newRow("user name in the address left out")
            << QUrl("http://bob:old@nas.home/") << "x" << ""
            << "nas.home asks for a user name and password." << "Realm: x";
        QTest::newRow("IPv6 host")
            << QUrl("http://[::1]:81/") << "r" << ""
            << "[::1]:81 asks for a user name and password." << "Realm: r";
        QTest::newRow("proxy")
            << QUrl("http://example.com/") << "Office" << "proxy.corp:3128"
            << "The proxy proxy.corp:3128 asks for a user name and password to reach example.com."
            << "Realm: Office";
    }

    void requestText()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, realm);
        QFETCH(QString, proxy);
        const LoginRequest request{url, realm, proxy};
        QTEST(request.message(), "message");
        QTEST(request.realm_line(), "realm_line");
    }

    void keysKeepRequestsApart()
    {
        const LoginRequest site{QUrl("http://nas.home/a"), QStringLiteral("Files"), QString()};
        // The same login, another page of it.
        QCOMPARE(LoginRequest({QUrl("http://nas.home/b"), QStringLiteral("Files"), QString()}).key(),
                 site.key());
        QVERIFY(LoginRequest({QUrl("http://nas.home/"), QStringLiteral("Media"), QString()}).key()
                != site.key());
        QVERIFY(LoginRequest({QUrl("https://nas.home/"), QStringLiteral("Files"), QString()}).key()
                != site.key());
        QVERIFY(LoginRequest({QUrl("http://nas.home/"), QStringLiteral("Files"), QStringLiteral("p:1")})
                    .key()
                != site.key());
    }

    void answerReachesTheServer()
    {
        auto window = _window();
        DialogSeen seen;
        ModalAnswers answers;
        answers.then(answer_login(&seen, USER, PASSWORD));
        BrowserTab *tab = window->add_tab(_server->url(QStringLiteral("/private")));
        QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Inside"), 20000);
        QVERIFY(answers.done());

        QCOMPARE(seen.title, QStringLiteral("Authentication Required"));
        QCOMPARE(seen.message, QStringLiteral("127.0.0.1:%1 asks for a user name and password.")
                                   .arg(_server->port()));
        // The server's realm is shown as the text it is.
        QCOMPARE(seen.realm, QStringLiteral("Realm: ") + QString::fromLatin1(REALM));
        QVERIFY(!seen.note);
        QVERIFY(seen.password_hidden);
        QCOMPARE(_authorizations_seen("/private"), QList<QByteArray>{basic(USER, PASSWORD)});
        QVERIFY(webtest::wait_for_js(tab->page(),
                                     QStringLiteral("document.getElementById('inside') !== null")));

        window.reset();
        QTest::qWait(500);
        QString where;
        QVERIFY2(!found_under(_data->path(), PASSWORD, &where), qPrintable(where));
    }

    void refusedAnswerBringsTheDialogBack()
    {
        auto window = _window();
        DialogSeen first;
        DialogSeen second;
        ModalAnswers answers;
        answers.then(answer_login(&first, USER, "wrong"));
        answers.then(answer_login(&second, USER, PASSWORD));
        BrowserTab *tab = window->add_tab(_server->url(QStringLiteral("/private")));
        QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Inside"), 20000);
        QVERIFY(answers.done());

        QCOMPARE(first.title, QStringLiteral("Authentication Required"));
        QVERIFY(!first.note);
        QCOMPARE(second.title, QStringLiteral("Authentication Required"));
        QVERIFY(second.note);
        QCOMPARE(_authorizations_seen("/private"),
                 (QList<QByteArray>{basic(USER, "wrong"), basic(USER, PASSWORD)}));
    }

    void cancelShowsTheServersPage()
    {
        auto window = _window();
        DialogSeen seen;
        ModalAnswers answers;
        answers.then(answer_login(&seen, QByteArray(), QByteArray()));
        BrowserTab *tab = window->add_tab(_server->url(QStringLiteral("/private")));
        QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Refused"), 20000);
        QVERIFY(answers.done());
        QCOMPARE(seen.title, QStringLiteral("Authentication Required"));
        QVERIFY(webtest::wait_for_js(tab->page(),
                                     QStringLiteral("document.getElementById('refused') !== null")));
        QVERIFY(_authorizations_seen("/private").isEmpty());
        // Asked once: the dialog did not come back after Cancel.
        QTest::qWait(300);
        QCOMPARE(answers.answered(), 1);
    }

    void proxyAsksThroughTheSameDialog()
    {
        auto window = _window();
        DialogSeen seen;
        ModalAnswers answers;
        answers.then(answer_login(&seen, USER, PASSWORD));
        BrowserTab *tab = window->add_tab(QUrl(QStringLiteral("http://nas.test/")));
        QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Through the proxy"), 20000);
        QVERIFY(answers.done());

        QCOMPARE(seen.title, QStringLiteral("Authentication Required"));
        QCOMPARE(seen.message, QStringLiteral("The proxy 127.0.0.1 asks for a user name and"
                                              " password to reach nas.test."));
        QCOMPARE(seen.realm, QStringLiteral("Realm: Office proxy"));
        QList<QByteArray> sent;
        for (const LoopbackServer::Request &request : _proxy.requests()) {
            if (request.path == "http://nas.test/" && request.headers.contains("proxy-authorization"))
                sent << request.headers.value("proxy-authorization");
        }
        QCOMPARE(sent, QList<QByteArray>{basic(USER, PASSWORD)});
    }
};

int main(int argc, char **argv)
{
    quorvel::prepare_process();
    QApplication app(argc, argv);
    TestLogins test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_logins.moc"

/*
 * Builds test certificates by running the openssl command line in one folder, where every key,
 * request, certificate and authority file lives under a name derived from the given name.
 * make_authority must run before issue, because issue signs with the authority's key and its
 * database files. trust_authority registers the authority's certificate in an NSS database with
 * certutil. server_configuration and fingerprint then read the finished files back.
 */
#include "certificatemaker.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

namespace {

// Waits up to 60 seconds. A timeout, a crash or a nonzero exit logs the program's stderr and
// returns false; standard output is captured only on success.
bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

bool write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // Fails if the file cannot be opened or if fewer bytes are written than given.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

QString CertificateMaker::_path(const QString &file) const
{
    return _folder + QLatin1Char('/') + file;
}

bool CertificateMaker::self_signed(const QString &name, const QString &subject,
                                   const QString &names, int days)
{
    // A single req -x509 call creates an unencrypted key (-nodes) and a certificate signed by that
    // same key, stored as name.key and name.pem.
    return run(QStringLiteral("openssl"),
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", _path(name + ".key"),
                "-out", _path(name + ".pem"), "-days", QString::number(days), "-subj", subject,
                "-addext", "subjectAltName=" + names});
}

bool CertificateMaker::make_authority()
{
    // Minimal openssl ca setup. copy_extensions = copy carries the request's subjectAltName into
    // the issued certificate. unique_subject = no allows the same subject to be issued more than
    // once. The policy requires a commonName and accepts an optional organizationName. The
    // relative database and certificate paths resolve against the working directory.
    const QByteArray config = "[ ca ]\ndefault_ca = test\n"
                              "[ test ]\ndatabase = index.txt\nnew_certs_dir = .\n"
                              "serial = serial\ndefault_md = sha256\npolicy = anything\n"
                              "copy_extensions = copy\nunique_subject = no\n"
                              "[ anything ]\ncommonName = supplied\norganizationName = optional\n";
    // index.txt must exist, even if empty, and serial holds the first serial number in hex before
    // openssl ca runs. The authority certificate is marked as a CA that may sign certificates and
    // revocation lists.
    return write(_path("ca.cnf"), config) && write(_path("index.txt"), "")
        && write(_path("serial"), "1000\n")
        && run(QStringLiteral("openssl"),
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", _path("ca.key"),
                "-out", _path("ca.pem"), "-days", "3650", "-subj", "/CN=Quorvel Test Authority",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"});
}

bool CertificateMaker::issue(const QString &name, const QString &subject, const QString &names,
                             const QString &start, const QString &end)
{
    const QString request = _path(name + ".csr");
    // The subjectAltName is requested here and reaches the certificate only through
    // copy_extensions in ca.cnf.
    if (!run(QStringLiteral("openssl"),
             {"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", _path(name + ".key"),
              "-out", request, "-subj", subject, "-addext", "subjectAltName=" + names}))
        return false;
    QProcess process;
    // openssl ca names its files relative to the folder it runs in.
    process.setWorkingDirectory(_folder);
    // -startdate and -enddate set the validity period directly, so a test can issue a certificate
    // that has expired or is not yet valid. -batch answers openssl's confirmation prompts.
    process.start(QStringLiteral("openssl"),
                  {"ca", "-batch", "-config", _path("ca.cnf"), "-cert", _path("ca.pem"), "-keyfile",
                   _path("ca.key"), "-in", request, "-out", _path(name + ".pem"), "-startdate",
                   start, "-enddate", end, "-notext"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "openssl ca" << process.readAllStandardError();
        return false;
    }
    return true;
}

bool CertificateMaker::trust_authority(const QString &home)
{
    // The NSS database under the given home is created if missing, and the sql: prefix selects its
    // SQLite format.
    const QString database = home + QStringLiteral("/.pki/nssdb");
    if (!QDir().mkpath(database))
        return false;
    const QString where = QStringLiteral("sql:") + database;
    // -N creates the database with no password. -A adds the authority's certificate with trust
    // "C,,", which trusts it as an issuer of server certificates only.
    return run(QStringLiteral("certutil"), {"-N", "-d", where, "--empty-password"})
        && run(QStringLiteral("certutil"), {"-A", "-d", where, "-n", "Quorvel Test Authority",
                                            "-t", "C,,", "-i", _path("ca.pem")});
}

QSslConfiguration CertificateMaker::server_configuration(const QString &name) const
{
    // A missing or unreadable certificate or key file is skipped silently and leaves the
    // configuration without it.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QFile certificate(_path(name + ".pem"));
    QFile key(_path(name + ".key"));
    if (certificate.open(QIODevice::ReadOnly))
        configuration.setLocalCertificate(QSslCertificate(&certificate, QSsl::Pem));
    if (key.open(QIODevice::ReadOnly))
        configuration.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
    // As the server side, VerifyNone means connecting clients are not asked for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QString CertificateMaker::fingerprint(const QString &name) const
{
    QByteArray printed;
    if (!run(QStringLiteral("openssl"),
             {"x509", "-noout", "-fingerprint", "-sha256", "-in", _path(name + ".pem")}, &printed))
        return {};
    // openssl prints a label, an equals sign, and colon-separated hex digits. Only the part after
    // '=' is kept, trimmed. On failure the result is an empty string.
    return QString::fromLatin1(printed.mid(printed.indexOf('=') + 1).trimmed());
}

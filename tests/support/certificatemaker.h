// Certificates for an HTTPS loopback server, made by openssl in a folder of
// the test's: self-signed ones, and ones issued by a test authority with
// the dates and names a test asks for. The authority is trusted by the web
// engine only through the NSS database under the HOME it is given, which
// must be the process's HOME before the engine starts (the engine reads
// its trust from there on Linux); without it the engine trusts none of
// them, and a certificate's other faults hide behind "not trusted".
#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QStringList>

class CertificateMaker final
{
public:
    explicit CertificateMaker(const QString &folder) : _folder(folder) {}

    // `subject` as openssl writes it ("/CN=.../O=..."), `names` the
    // subjectAltName ("IP:127.0.0.1", "DNS:nas.example").
    bool self_signed(const QString &name, const QString &subject, const QString &names,
                     int days = 30);
    bool make_authority();
    // Dates as openssl's YYYYMMDDHHMMSSZ.
    bool issue(const QString &name, const QString &subject, const QString &names,
               const QString &start, const QString &end);
    bool trust_authority(const QString &home);

    QSslConfiguration server_configuration(const QString &name) const;
    // openssl's own SHA-256 fingerprint of the certificate.
    QString fingerprint(const QString &name) const;

private:
    QString _path(const QString &file) const;

    QString _folder;
};

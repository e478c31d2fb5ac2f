// What a tab shows instead of a page whose certificate the engine refused:
// the error in plain words and the certificate's particulars, so the user
// can tell their own device's self-made certificate from an impostor's.
// Plain functions, so the words and the page can be checked without a
// server. The page's buttons lead to addresses only its tab knows (see
// PageCertificates), never to a call another page could make.
#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QString>
#include <QWebEngineCertificateError>

namespace quorvel {

struct CertificateWarning
{
    QString host;
    // Ends the sentence "The certificate of <host> ...".
    QString error_words;
    QString subject;
    QString issuer;
    QDateTime valid_from;
    QDateTime valid_until;
    QString fingerprint;
    bool overridable = false;
};

// An expired certificate and one not valid yet share the engine's error;
// the certificate's own dates tell them apart.
QString certificate_error_words(QWebEngineCertificateError::Type type,
                                const QSslCertificate &certificate, const QDateTime &now);

// SHA-256 of the DER form, upper-case hex pairs joined by colons.
QString certificate_fingerprint(const QSslCertificate &certificate);

CertificateWarning certificate_warning_for(const QWebEngineCertificateError &error,
                                           const QDateTime &now);

// `proceed_address` is used only when the warning is overridable.
QString certificate_warning_html(const CertificateWarning &warning,
                                 const QUrl &proceed_address, const QUrl &back_address);

} // namespace quorvel

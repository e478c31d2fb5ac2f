/*
 * Builds the warning page a tab shows in place of a page whose certificate was refused.
 * certificate_warning_for reads the refused certificate error into a CertificateWarning, taking
 * the first certificate of the chain as the site's own. The error wording, display names and
 * fingerprint for that struct come from the helpers here. certificate_warning_html then turns the
 * struct and the tab's two addresses into a standalone HTML page. Each text that came from the
 * certificate or the address is HTML-escaped before it goes into the markup. The addresses go into
 * the inline script only as escaped JSON string literals.
 */
#include "browser/certificatewarning.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace quorvel {

namespace {

// Joins each field's values with commas, then the non-empty fields in the order CN, O, OU, C with
// a middle dot. For example, CN "router.local" plus country "DE" gives "router.local · DE". If all
// four fields are empty, it falls back to Qt's display name.
QString names(const QSslCertificate &certificate, bool issuer)
{
    // One lambda serves both sides, so subject and issuer are read with the same field order and
    // separators.
    const auto part = [&](QSslCertificate::SubjectInfo info) {
        const QStringList values = issuer ? certificate.issuerInfo(info) : certificate.subjectInfo(info);
        return values.join(QStringLiteral(", "));
    };
    QStringList shown;
    for (const auto info : {QSslCertificate::CommonName, QSslCertificate::Organization,
                            QSslCertificate::OrganizationalUnitName, QSslCertificate::CountryName}) {
        const QString value = part(info);
        if (!value.isEmpty())
            shown << value;
    }
    if (shown.isEmpty())
        return issuer ? certificate.issuerDisplayName() : certificate.subjectDisplayName();
    return shown.join(QStringLiteral(" \u00b7 "));
}

// A JSON string with "<" escaped cannot end the script element it sits in.
QString script_literal(const QString &text)
{
    // A one-element array is serialised so that QJsonDocument does the string quoting. For
    // example, a"</b becomes ["a\"</b"]. Dropping the first and last characters then leaves
    // "a\"</b" with its quotes.
    QString literal =
        QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return literal.mid(1, literal.size() - 2).replace(QLatin1Char('<'), QLatin1String("\\u003c"));
}

// Uses the C locale, so month names do not change with the user's language. Converting to UTC
// first makes the trailing UTC label true.
QString date_text(const QDateTime &when)
{
    if (!when.isValid())
        return QStringLiteral("unknown");
    return QLocale::c().toString(when.toUTC(), QStringLiteral("d MMMM yyyy, HH:mm 'UTC'"));
}

} // namespace

// Every case returns the end of a sentence that starts "The certificate of <host>". Types with no
// case of their own, and CertificateContainsErrors and CertificateInvalid, reach the generic words
// after the switch.
QString certificate_error_words(QWebEngineCertificateError::Type type,
                                const QSslCertificate &certificate, const QDateTime &now)
{
    using E = QWebEngineCertificateError;
    switch (type) {
    case E::CertificateAuthorityInvalid:
        return QStringLiteral("is not trusted");
    case E::CertificateDateInvalid:
        // The text says "not yet valid" only when there is a certificate with a valid start date
        // that is still ahead of `now`. Any other case, including a null certificate, is reported
        // as expired.
        if (!certificate.isNull() && certificate.effectiveDate().isValid()
            && now < certificate.effectiveDate())
            return QStringLiteral("is not yet valid");
        return QStringLiteral("has expired");
    case E::CertificateCommonNameInvalid:
    case E::CertificateNonUniqueName:
    case E::CertificateNameConstraintViolation:
        return QStringLiteral("was issued for another name");
    case E::CertificateRevoked:
        return QStringLiteral("was revoked");
    case E::CertificateWeakSignatureAlgorithm:
    case E::CertificateWeakKey:
        return QStringLiteral("is protected by weak cryptography");
    case E::CertificateValidityTooLong:
        return QStringLiteral("is valid for too long to be trusted");
    case E::CertificateNoRevocationMechanism:
    case E::CertificateUnableToCheckRevocation:
        return QStringLiteral("cannot be checked for revocation");
    case E::CertificateTransparencyRequired:
        return QStringLiteral("was not publicly disclosed");
    case E::CertificateSymantecLegacy:
        return QStringLiteral("comes from an authority that is no longer trusted");
    case E::CertificateKnownInterceptionBlocked:
        return QStringLiteral("belongs to software known to intercept connections");
    case E::SslPinnedKeyNotInCertificateChain:
        return QStringLiteral("does not match the key this site is known to use");
    case E::SslObsoleteVersion:
        return QStringLiteral("is offered over an obsolete, insecure connection");
    case E::CertificateContainsErrors:
    case E::CertificateInvalid:
        break;
    }
    return QStringLiteral("is not valid");
}

QString certificate_fingerprint(const QSslCertificate &certificate)
{
    // A null certificate, such as the one from an empty chain, gives an empty fingerprint rather
    // than the digest of nothing.
    if (certificate.isNull())
        return {};
    // Hashes the DER form. Thirty-two digest bytes become 32 upper-case hex pairs separated by 31
    // colons.
    const QByteArray digest = certificate.digest(QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

CertificateWarning certificate_warning_for(const QWebEngineCertificateError &error,
                                           const QDateTime &now)
{
    const QList<QSslCertificate> chain = error.certificateChain();
    // value(0) gives a null certificate when the engine sent no chain, so the helpers below must
    // all accept null.
    const QSslCertificate leaf = chain.value(0);
    CertificateWarning warning;
    warning.host = error.url().host();
    warning.error_words = certificate_error_words(error.type(), leaf, now);
    warning.subject = names(leaf, false);
    warning.issuer = names(leaf, true);
    warning.valid_from = leaf.effectiveDate();
    warning.valid_until = leaf.expiryDate();
    warning.fingerprint = certificate_fingerprint(leaf);
    // Copied from the error itself, so the page offers Proceed only when the engine would allow
    // the override.
    warning.overridable = error.isOverridable();
    return warning;
}

QString certificate_warning_html(const CertificateWarning &warning,
                                 const QUrl &proceed_address, const QUrl &back_address)
{
    // The sentence is escaped as a whole after the host is put in, so markup in the host is shown
    // as text.
    const QString heading =
        QStringLiteral("Your connection to %1 is not private").arg(warning.host).toHtmlEscaped();
    const QString row = QStringLiteral("<tr><th style=\"text-align:left;padding-right:1em;"
                                       "vertical-align:top\">%1</th><td id=\"%2\">%3</td></tr>");
    QString details;
    // The multi-argument arg() fills all placeholders in one pass. A "%2" inside a subject name is
    // therefore not substituted again.
    details += row.arg(QStringLiteral("Subject"), QStringLiteral("subject"), warning.subject.toHtmlEscaped());
    details += row.arg(QStringLiteral("Issuer"), QStringLiteral("issuer"), warning.issuer.toHtmlEscaped());
    details += row.arg(QStringLiteral("Valid from"), QStringLiteral("valid_from"), date_text(warning.valid_from));
    details += row.arg(QStringLiteral("Valid until"), QStringLiteral("valid_until"), date_text(warning.valid_until));
    details += row.arg(QStringLiteral("SHA-256 fingerprint"), QStringLiteral("fingerprint"),
                       QStringLiteral("<code style=\"word-break:break-all\">%1</code>")
                           .arg(warning.fingerprint.toHtmlEscaped()));
    QString proceed;
    QString script = QStringLiteral("document.getElementById('back').onclick = function () {"
                                    " location.href = %1; };")
                         .arg(script_literal(back_address.toString()));
    // The proceed button and its click handler are added together. The script therefore never
    // looks up an element that is not on the page.
    if (warning.overridable) {
        proceed = QStringLiteral("<button id=\"proceed\">%1</button>")
                      .arg(QStringLiteral("Proceed to %1 (unsafe)").arg(warning.host).toHtmlEscaped());
        script += QStringLiteral("document.getElementById('proceed').onclick = function () {"
                                 " location.href = %1; };")
                      .arg(script_literal(proceed_address.toString()));
    }
    // The heading fills %1 twice, for the title and the h1. The details table and the proceed
    // button go in as already built markup.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
               "<body style=\"font-family:sans-serif;margin:12vh auto;max-width:40em\">"
               "<h1 id=\"heading\">%1</h1>"
               "<p id=\"error\">The certificate of %2 %3. Someone may be trying to read or change"
               " what you send to this site, such as passwords or messages.</p>"
               "<table style=\"margin:1em 0\">%4</table>"
               "<p><button id=\"back\" autofocus>Back to safety</button> %5</p>"
               "<script>%6</script></body></html>")
        .arg(heading, warning.host.toHtmlEscaped(), warning.error_words.toHtmlEscaped(), details,
             proceed, script);
}

} // namespace quorvel

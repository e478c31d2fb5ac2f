/*
 * Turns the logo file into a PNG data URI and keeps that text only after a successful read, while
 * read_png reads the file again on each call.
 */
#include "search/searchlogo.h"

#include <QFile>

namespace quorvel {

QString SearchLogo::get_logo_data_uri()
{
    if (_logo_cache)
        return *_logo_cache;
    QFile logo(_path);
    if (!logo.open(QIODevice::ReadOnly))
        return QString();
    _logo_cache = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(logo.readAll().toBase64());
    return *_logo_cache;
}

QByteArray SearchLogo::read_png() const
{
    QFile logo(_path);
    return logo.open(QIODevice::ReadOnly) ? logo.readAll() : QByteArray();
}

} // namespace quorvel

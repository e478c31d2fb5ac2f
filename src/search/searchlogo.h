// Quorvel's logo as the search pages' scripts and the start page show it.
// The file is read once it is first needed and the text kept for the rest
// of the profile's run: every window derives its scripts from it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

class SearchLogo final
{
public:
    // `path`: the logo file (LOGO_PATH).
    explicit SearchLogo(QString path) : _path(std::move(path)) {}

    // "data:image/png;base64," and the file. The first call that can read
    // the file keeps the text; later calls return it without touching the
    // file. A null QString when the file cannot be read (nothing is kept
    // then).
    QString get_logo_data_uri();

    // The file as it is now; empty when it cannot be read.
    QByteArray read_png() const;

private:
    const QString _path;
    std::optional<QString> _logo_cache;
};

} // namespace quorvel

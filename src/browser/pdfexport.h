// Storing the result of a print-to-PDF request in the file chosen for it.
#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

// Writes pdf_data to path, replacing any file there, through a temporary
// file and a rename: a write that fails leaves the old file (or none), never
// half a document. False when there is no path, no data, or the write failed.
bool save_pdf(const QString &path, const QByteArray &pdf_data);

} // namespace quorvel

// Reading and writing the record files as bytes, and lists of records in the
// two shapes tests compare them in.
#pragma once

#include "core/recordlist.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

namespace quorvel {
class RecordStore;
}

namespace recordtest {

// Replaces the file; a failure fails the running test.
void write_file(const QString &path, const QByteArray &bytes);
// "<missing>" when the file cannot be read.
QByteArray read_file(const QString &path);

// A history file holding one record per (url, title), in that order.
QByteArray history_json(const QList<QPair<QString, QString>> &visits);

QStringList urls_of(const quorvel::RecordList &records);

// A visit appended to `history` as the window appends one, waited for:
// true once it is on disk.
bool add_history_entry(quorvel::RecordStore &history, const QString &url, const QString &title);

} // namespace recordtest

// Reading and writing the record files as bytes, and lists of records in the
// two shapes tests compare them in.
#pragma once

#include "records/recordfiles.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

namespace recordtest {

// Replaces the file; a failure fails the running test.
void write_file(const QString &path, const QByteArray &bytes);
// "<missing>" when the file cannot be read.
QByteArray read_file(const QString &path);

// A history file holding one record per (url, title), in that order.
QByteArray history_json(const QList<QPair<QString, QString>> &visits);

QStringList urls_of(const quorvel::RecordList &records);

} // namespace recordtest

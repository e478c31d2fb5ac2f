// The one place where the record files report trouble (a file moved aside, a
// file left alone because it could not be read, a save that failed). The
// window connects to it and shows the message in its status bar; with no one
// connected the message is simply dropped.
#pragma once

#include <QObject>
#include <QString>

namespace quorvel {

class RecordFileEvents final : public QObject
{
    Q_OBJECT
public:
    static RecordFileEvents *instance();

    void report(const QString &message) { emit problem(message); }

signals:
    void problem(const QString &message);

private:
    RecordFileEvents() = default;
};

} // namespace quorvel

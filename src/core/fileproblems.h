// Where the files of one profile report trouble (a file moved aside, a file
// left alone because it could not be read, a save that failed). The window
// connects to it and shows the message in its status bar; with no one
// connected the message is simply dropped. Reports may come from the
// record writer's thread: a receiver on the GUI thread gets them queued.
#pragma once

#include <QObject>
#include <QString>

namespace quorvel {

class FileProblems final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void report(const QString &message) { emit problem(message); }

signals:
    void problem(const QString &message);
};

} // namespace quorvel

// A real full disk for one test: a small tmpfs mounted over a folder in a
// mount namespace of the test's own thread (Linux, as root), then filled to
// the last byte, so every write below it meets ENOSPC as on a user's disk.
// Where that cannot be done, isValid() is false and why() says why, for
// the test to skip.
#pragma once

#include <QString>

class FullDisk final
{
public:
    // Mounts an empty tmpfs of `bytes` over `folder` (which must exist).
    FullDisk(const QString &folder, qint64 bytes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isValid() const { return _mounted; }
    QString why() const { return _why; }

    // Takes every free byte; what is already there stays as it is.
    bool fill();
    // Frees the disk again.
    void release();

private:
    QString _folder;
    QString _filler;
    QString _why;
    bool _mounted = false;
};

// A fresh data folder for one test, with the profile context a running
// program would make for it: XDG_DATA_HOME points at a temporary folder
// (for the programs a test starts), and the context's locations are under
// it, the bundle being the source tree.
#pragma once

#include "core/datalocations.h"
#include "profile/profilecontext.h"

#include <QTemporaryDir>

#include <memory>

class TempDataDir final
{
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir &) = delete;
    TempDataDir &operator=(const TempDataDir &) = delete;

    bool isValid() const { return _dir.isValid(); }
    QString path() const { return _dir.path(); }

    const quorvel::DataLocations &locations() const { return _context->locations(); }
    // Made with the folder, gone with it (after every window a test made
    // on it: declare windows after this).
    quorvel::ProfileContext &context() { return *_context; }

private:
    QTemporaryDir _dir;
    QByteArray _old_xdg;
    bool _had_xdg;
    std::unique_ptr<quorvel::ProfileContext> _context;
};

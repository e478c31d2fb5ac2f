// A fresh data folder for one test: points XDG_DATA_HOME at a temporary
// folder and fixes the data locations under it, as the program does at load.
#pragma once

#include <QTemporaryDir>

class TempDataDir final
{
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir &) = delete;
    TempDataDir &operator=(const TempDataDir &) = delete;

    bool isValid() const { return _dir.isValid(); }
    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
    QByteArray _old_xdg;
    bool _had_xdg;
};

#include "tempdatadir.h"

#include "core/datalocations.h"

#include "testpaths.h"

using namespace quorvel;

TempDataDir::TempDataDir()
    : _old_xdg(qgetenv("XDG_DATA_HOME")), _had_xdg(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    qputenv("XDG_DATA_HOME", _dir.path().toLocal8Bit());
    init_data_locations(QStringLiteral(QUORVEL_SOURCE_DIR));
}

TempDataDir::~TempDataDir()
{
    if (_had_xdg)
        qputenv("XDG_DATA_HOME", _old_xdg);
    else
        qunsetenv("XDG_DATA_HOME");
}

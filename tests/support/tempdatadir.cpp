/*
 * Points XDG_DATA_HOME at a temporary folder for the object's lifetime, builds the data locations
 * and profile context from that environment, and restores or unsets the variable afterwards.
 */
#include "tempdatadir.h"

#include "core/privatefiles.h"

#include "testpaths.h"

using namespace quorvel;

TempDataDir::TempDataDir()
    : _old_xdg(qgetenv("XDG_DATA_HOME")), _had_xdg(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    qputenv("XDG_DATA_HOME", _dir.path().toLocal8Bit());
    const DataLocations locations = data_locations_from_environment(QStringLiteral(QUORVEL_SOURCE_DIR));
    make_private_folder(locations.DATA_DIR);
    _context = std::make_unique<ProfileContext>(locations);
}

TempDataDir::~TempDataDir()
{
    // The context goes first, while the folder it points into still exists.
    _context.reset();
    if (_had_xdg)
        qputenv("XDG_DATA_HOME", _old_xdg);
    else
        qunsetenv("XDG_DATA_HOME");
}

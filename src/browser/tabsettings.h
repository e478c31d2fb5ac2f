// What every tab of a window runs in its pages, fixed when the window is
// built: the experience, the engine's page scripts and promotion removal.
#pragma once

#include "search/scriptpolicy.h"

#include <QString>

namespace quorvel {

struct TabSettings
{
    QString experience;
    // A null script text means the tab has no such script.
    ScriptFields scripts;
    bool block_promos = false;
};

} // namespace quorvel

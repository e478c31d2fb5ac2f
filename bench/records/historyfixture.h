// Generated history files the size of months or years of browsing: a few
// hundred sites, readable titles, and about a third of the visits going back
// to an address seen before, as real history does.
#pragma once

#include "core/recordlist.h"

namespace benchfixture {

quorvel::RecordList history(int entries);

} // namespace benchfixture

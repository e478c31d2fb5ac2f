#include "adblock/engine.h"

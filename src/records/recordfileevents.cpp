/*
 * A single function-local static instance, created on the first call.
 */
#include "records/recordfileevents.h"

namespace quorvel {

RecordFileEvents *RecordFileEvents::instance()
{
    static RecordFileEvents events;
    return &events;
}

} // namespace quorvel

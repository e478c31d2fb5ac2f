#include "records/recordfileevents.h"

RecordFileEvents *RecordFileEvents::instance()
{
    static RecordFileEvents events;
    return &events;
}

#include "app/startup.h"

#include "app/datalocations.h"

#include <QApplication>

int run_quorvel(int argc, char *argv[])
{
    init_data_locations(executable_dir(argv[0]));
    QApplication app(argc, argv);
    return 0;
}

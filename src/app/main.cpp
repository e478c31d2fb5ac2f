/*
 * Hands the whole start to run_quorvel and returns its exit status.
 */
#include "app/startup.h"

int main(int argc, char *argv[])
{
    return quorvel::run_quorvel(argc, argv);
}

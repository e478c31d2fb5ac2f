// The program's entry sequence: environment, application object, the named
// web profile, the settings and the first-run gate, then the main window.
#pragma once

int run_quorvel(int argc, char *argv[]);

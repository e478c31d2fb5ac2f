// The parts of a start that come from outside the window: answering
// "--help" and "--version" before any window system is reached, reading
// the addresses once the toolkit has taken its options, handing them to a
// program already running for this data folder, and opening them (after
// a restored session) in the window.
#pragma once

#include "app/commandline.h"

#include <optional>

namespace quorvel {

class Browser;
class SessionStore;
class SingleInstance;
struct PreviousSession;

// The exit status when the arguments ask only for the usage or the version
// (printed on standard output); nothing when the program goes on.
std::optional<int> answer_usage_or_version(int argc, char *argv[]);

// The web engine's switches among the raw arguments, wanted before the
// application object (and the engine) exist.
QStringList engine_switches_of(int argc, char *argv[]);

// The command line the application object left; unknown options are
// reported on standard error and otherwise ignored.
CommandLine read_command_line(int argc, char *argv[]);

// For a second start: the exit status once the targets went to the
// running program; nothing when this process runs the browser itself.
std::optional<int> hand_over_if_running(SingleInstance &instance, const CommandLine &line);

// Whether the window starts with its home tab: not when a session comes
// back by itself or addresses are given.
bool wants_home_tab(const PreviousSession &previous, const CommandLine &line);

// The restored session first, then the command line's addresses; requests
// of later starts open as they arrive.
void open_start_tabs(Browser &window, SessionStore &session, const PreviousSession &previous,
                     const CommandLine &line, SingleInstance &instance);

} // namespace quorvel

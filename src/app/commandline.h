// What the command line asks of a start: the usage or the version, or the
// addresses to open. The toolkit has already taken its own options out of
// the arguments; what is left is read here, without touching a window, so
// every rule can be shown with a table of argument lists.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

struct CommandLine
{
    bool show_help = false;
    bool show_version = false;
    // In order: an existing local file as its "file://" address, any other
    // argument as given (the window makes an address of it by the URL
    // bar's rules).
    QStringList targets;
    // Switches for the web engine (Chromium) in order: the known ones that
    // users and tools pass (--remote-debugging-port=P), and everything
    // after "--webEngineArgs". Start-up hands them on to the engine.
    QStringList engine_switches;
    // Options neither the program, the toolkit nor the web engine knows.
    QStringList unknown_options;
};

// `arguments` without the program's name; relative file names are looked
// up under `working_dir`.
CommandLine parse_command_line(const QStringList &arguments, const QString &working_dir);

// Whether the raw arguments ask for the usage or the version alone, so the
// answer can be given before any window system is reached.
bool asks_for_usage_or_version(int argc, const char *const *argv);

QString usage_text();
QString version_text();

} // namespace quorvel

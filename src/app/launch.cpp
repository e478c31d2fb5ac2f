/*
 * Each step reparses argv on its own, so the startup code can call them at its separate stages:
 * the usage or version answer before the application object exists, the engine switches before the
 * engine, the rest of the command line after the toolkit has removed its options, then the
 * hand-over to a running instance, the home-tab choice and the tabs to open. open_start_tabs()
 * also keeps taking addresses that later starts send for as long as the window exists.
 */
#include "app/launch.h"

#include "browser/browser.h"
#include "browser/sessionstore.h"
#include "browser/tabwidget.h"
#include "core/singleinstance.h"

#include <QDir>

#include <cstdio>

namespace quorvel {

namespace {

QStringList arguments_of(int argc, char *argv[])
{
    QStringList arguments;
    for (int at = 1; at < argc; ++at)
        arguments << QString::fromLocal8Bit(argv[at]);
    return arguments;
}

} // namespace

std::optional<int> answer_usage_or_version(int argc, char *argv[])
{
    if (!asks_for_usage_or_version(argc, argv))
        return std::nullopt;
    // The raw scan only says one of the two was asked; the full parse chooses, with help winning,
    // so "-v -h" prints the usage.
    const CommandLine line = parse_command_line(arguments_of(argc, argv), QDir::currentPath());
    const QString text = line.show_help ? usage_text() : version_text();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

QStringList engine_switches_of(int argc, char *argv[])
{
    return parse_command_line(arguments_of(argc, argv), QDir::currentPath()).engine_switches;
}

CommandLine read_command_line(int argc, char *argv[])
{
    // Called after QApplication was built on the same argc and argv, so the toolkit's own options
    // are no longer in them and are not reported as unknown.
    const CommandLine line = parse_command_line(arguments_of(argc, argv), QDir::currentPath());
    for (const QString &option : line.unknown_options)
        std::fprintf(stderr, "quorvel: unknown option %s (ignored)\n",
                     option.toLocal8Bit().constData());
    return line;
}

std::optional<int> hand_over_if_running(SingleInstance &instance, const CommandLine &line)
{
    // Only a second start hands over; any other role runs the browser itself.
    if (instance.claim() != SingleInstance::Role::Secondary)
        return std::nullopt;
    // The running engine took its switches when it started.
    for (const QString &engine_switch : line.engine_switches)
        std::fprintf(stderr, "quorvel: Quorvel already runs; %s applies to a new start only "
                             "(ignored)\n",
                     engine_switch.toLocal8Bit().constData());
    // Status 0 when the running instance took the targets, 1 when it did not answer.
    if (instance.hand_over(line.targets))
        return 0;
    std::fputs("quorvel: Quorvel is already running for this data folder but did not "
               "answer in time; nothing was handed over.\n",
               stderr);
    return 1;
}

bool wants_home_tab(const PreviousSession &previous, const CommandLine &line)
{
    // A record that has ended in a crash loop is not restored by itself, so the home tab comes
    // back unless addresses were given.
    const bool restores_by_itself = previous.record && !previous.crash_loop();
    return !restores_by_itself && line.targets.isEmpty();
}

void open_start_tabs(Browser &window, SessionStore &session, const PreviousSession &previous,
                     const CommandLine &line, SingleInstance &instance)
{
    // The restored tabs open before the command line's addresses, and a tab is added only when
    // neither gave one, so the window never starts empty.
    session.begin(previous);
    if (!line.targets.isEmpty())
        window.open_addresses(line.targets);
    if (window.tabs()->count() == 0)
        window.add_tab();
    const auto open_requests = [&window, &instance] {
        for (const QStringList &targets : instance.take_requests())
            window.open_addresses(targets);
    };
    // Connecting before draining means requests that came in before this point are taken by the
    // direct call and later ones by the signal, so none is lost.
    QObject::connect(&instance, &SingleInstance::requests_arrived, &window, open_requests);
    open_requests();
}

} // namespace quorvel

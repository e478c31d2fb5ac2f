// Quorvel's start-up, timed: the same sequence as run_quorvel (data
// locations, Chromium flags, application object, named profile and its
// download handler, settings, cookie policy and user agent, ad blocker,
// the command line and the single-instance check, the previous session,
// main window shown maximised with its session store),
// step for step, plus one thing the program does not do: when the first
// tab has finished loading, it prints "loaded" and quits. Launched by
// bench_startup, which times it from launch to that line.
#include "blocker/easylist.h"
#include "core/datalocations.h"
#include "settings/settingsfile.h"
#include "app/launch.h"
#include "app/startup.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/sessionstore.h"
#include "browser/tabwidget.h"
#include "core/privatefiles.h"
#include "core/singleinstance.h"
#include "profile/profilecontext.h"

#include <QApplication>
#include <QWebEngineProfile>

#include <cstdio>

using namespace quorvel;

int main(int argc, char *argv[])
{
    // Keep in step with run_quorvel (src/app/startup.cpp).
    const DataLocations locations = data_locations_from_environment(executable_dir(argv[0]));
    make_private_folder(locations.DATA_DIR);
    prepare_process();
    ProfileContext context(locations);
    QApplication app(argc, argv);
    const CommandLine command_line = read_command_line(argc, argv);
    SingleInstance instance(locations.DATA_DIR);
    if (hand_over_if_running(instance, command_line))
        return 1;
    name_application(locations);

    QString user_agent;
    QWebEngineProfile *profile = create_named_profile(&app, context, &user_agent);

    const std::optional<Settings> settings = settings_for_start(locations.SETTINGS_PATH);
    if (!settings)
        return 1;
    const SettingsValues values = settings_values(*settings);

    apply_start_settings(context, profile, values, user_agent);

    const PreviousSession previous = read_previous_session(session_path(locations));
    Browser window(context, values.search_engine, values.experience, values.disable_ai,
                   values.block_promos, values.custom_url, profile, values.enable_history,
                   wants_home_tab(previous, command_line));
    SessionStore session(&window, session_path(locations));
    open_start_tabs(window, session, previous, command_line, instance);
    window.showMaximized();

    auto *first = window.tabs()->tab_at(0);
    QObject::connect(first, &QWebEngineView::loadFinished, &app, [&app](bool ok) {
        std::printf(ok ? "loaded\n" : "failed\n");
        std::fflush(stdout);
        app.quit();
    });
    const int status = app.exec();
    session.end_cleanly();
    return status;
}

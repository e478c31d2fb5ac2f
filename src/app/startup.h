// The program's entry sequence: environment, application object, the named
// web profile, the settings and the first-run gate, then the main window.
#pragma once

#include "settings/settingsfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWebEngineProfile;
class QObject;
class QWidget;

namespace quorvel {

class ProfileContext;
struct DataLocations;

inline constexpr const char *CHROMIUM_FLAGS =
    "--disable-background-networking --disable-default-apps --disable-extensions "
    "--disable-sync --disable-translate --no-first-run ";

// The web engine's switches for QTWEBENGINE_CHROMIUM_FLAGS: the program's
// own, then the user's value of that variable, then the switches passed on
// the command line. Added, never replacing: where a switch is given twice
// the engine keeps the last, so the user's choice wins over the program's
// and the command line's over the variable's. A passed switch with a blank
// is quoted as the engine's reader expects; one holding a double quote
// cannot be written there and is left out (and named in `*left_out`).
QByteArray chromium_flags(const QByteArray &users_flags, const QStringList &passed_switches,
                          QStringList *left_out = nullptr);

// The agent without "QtWebEngine/<version> " (every occurrence).
QString clean_user_agent(const QString &agent, const QString &web_engine_version);

// Storage and cache (in the data folder of `locations`) and cache size of
// the named profile; returns the cleaned user agent, which is set later,
// once the settings are known.
QString configure_profile(QWebEngineProfile *profile, const DataLocations &locations);

// Whether the main window can be built from a complete record: its engine
// key names a catalogue entry, or is the custom marker with a valid custom
// search address (is_valid_custom_search_url).
bool is_resolvable_settings(const Settings &settings);

// Runs the settings dialog in its first-run form on `initial` and returns
// the accepted record, or nothing when the dialog was closed. The runner
// is replaceable so tests can answer the dialog.
using DialogRunner = std::function<int(QWidget *dialog)>;
std::optional<Settings> run_first_run_gate(const Settings &initial,
                                           const DialogRunner &runner = {});

// The record start-up goes on with: the stored one (the file at
// `settings_path`) when it is complete and usable, otherwise the one the
// first-run dialog returns (already saved there). Nothing when the user
// closed the dialog.
std::optional<Settings> settings_for_start(const QString &settings_path,
                                           const DialogRunner &runner = {});

// The web engine prints its context (GL type, init parameters, ...) at
// every start; the terminal stays quiet unless the user's logging rules
// ask for it.
void quiet_engine_context_dump();

// Before the application object exists: the Windows identity, the web
// engine's flags (with the user's and `engine_switches` of the command
// line), the engine's diagnostics and the shared GL contexts it needs.
// All of it is the process's own state (its environment, the toolkit's
// logging rules and attributes), which only start-up sets.
void prepare_process(const QStringList &engine_switches = {});
// The application's name and icon (from the bundle of `locations`).
void name_application(const DataLocations &locations);
// The named profile, configured for `context`'s data folder, with the
// manager of its downloads beside it (both owned by `owner`; the manager
// goes to `context`); `cleaned_user_agent` receives the agent to set once
// settings are known.
QWebEngineProfile *create_named_profile(QObject *owner, ProfileContext &context,
                                        QString *cleaned_user_agent);

// What the settings change in the named profile: the cookie policy, the
// cleaned user agent and its request interceptor: the request blocker
// (which goes to `context`) when the ad blocker is on and usable,
// otherwise the local-file guard. Returns whether the window must say that
// the filter list was unusable.
bool apply_start_settings(ProfileContext &context, QWebEngineProfile *profile,
                          const SettingsValues &values, const QString &user_agent);

int run_quorvel(int argc, char *argv[]);

} // namespace quorvel

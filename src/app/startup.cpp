#include "app/startup.h"

#include "app/launch.h"
#include "blocker/easylist.h"
#include "blocker/siteallowlist.h"
#include "browser/browser.h"
#include "browser/sessionstore.h"
#include "core/datalocations.h"
#include "core/localfileguard.h"
#include "core/privatefiles.h"
#include "core/qtcompat.h"
#include "core/singleinstance.h"
#include "downloads/downloadmanager.h"
#include "profile/profilecontext.h"
#include "search/searchengines.h"
#include "settings/settingsdialog.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWebEngineProfile>

#include <cstdio>

#if defined(Q_OS_WIN)
#include <shobjidl.h>
#endif

namespace quorvel {

QString clean_user_agent(const QString &agent, const QString &web_engine_version)
{
    QString cleaned = agent;
    return cleaned.remove(QStringLiteral("QtWebEngine/") + web_engine_version
                          + QLatin1Char(' '));
}

QString configure_profile(QWebEngineProfile *profile, const DataLocations &locations)
{
    const QString agent =
        clean_user_agent(profile->httpUserAgent(), running_web_engine_version());
    profile->setPersistentStoragePath(locations.PROFILE_STORAGE_PATH);
    profile->setCachePath(locations.PROFILE_CACHE_PATH);
    profile->setHttpCacheMaximumSize(52428800);
    return agent;
}

bool is_resolvable_settings(const Settings &settings)
{
    const SettingsValues values = settings_values(settings);
    if (values.search_engine == CUSTOM_ENGINE_KEY
        && !is_valid_custom_search_url(values.custom_url))
        return false;
    return resolve_engine(values.search_engine, values.custom_url).has_value();
}

std::optional<Settings> run_first_run_gate(const Settings &initial, const DialogRunner &runner)
{
    SettingsDialog dialog(initial, nullptr, /*first_run=*/true);
    const int result = runner ? runner(&dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return dialog.get_settings();
}

std::optional<Settings> settings_for_start(const QString &settings_path,
                                           const DialogRunner &runner)
{
    const SettingsRead stored = load_settings(settings_path);
    if (!stored.set_aside_path.isEmpty()) {
        QMessageBox::warning(
            nullptr, QStringLiteral("Quorvel"),
            QStringLiteral("The settings file could not be read. It was kept as %1, and "
                           "Quorvel starts with new settings.")
                .arg(stored.set_aside_path));
    }
    if (stored.record && is_complete_settings(*stored.record)
        && is_resolvable_settings(*stored.record))
        return stored.record;

    // An incomplete record starts from the defaults; a complete one whose
    // engine cannot be used is offered back with its own values to mend.
    const bool mend = stored.record && is_complete_settings(*stored.record);
    std::optional<Settings> chosen =
        run_first_run_gate(mend ? *stored.record : Settings::object(), runner);
    // Unsaved, the choice still holds for this run; the user must hear why
    // the dialog will come back at the next start.
    if (chosen && !save_settings(settings_path, *chosen)) {
        QMessageBox::warning(nullptr, QStringLiteral("Settings Not Saved"),
                             QStringLiteral("The settings could not be written to %1.")
                                 .arg(QDir::toNativeSeparators(settings_path)));
    }
    return chosen;
}

void quiet_engine_context_dump()
{
    // Rules from QT_LOGGING_RULES (and QT_LOGGING_CONF) are applied after
    // these, so a user who wants the dump back still gets it. Warnings of
    // the category stay on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=false\n"
                                                    "qt.webenginecontext.info=false"));
}

QByteArray chromium_flags(const QByteArray &users_flags, const QStringList &passed_switches,
                          QStringList *left_out)
{
    QByteArray flags = CHROMIUM_FLAGS;
    const QByteArray users = users_flags.trimmed();
    if (!users.isEmpty())
        flags += users + ' ';
    for (const QString &passed : passed_switches) {
        if (passed.contains(QLatin1Char('"'))) {
            if (left_out)
                left_out->append(passed);
            continue;
        }
        const QByteArray bytes = passed.toLocal8Bit();
        flags += (passed.contains(QLatin1Char(' ')) ? '"' + bytes + '"' : bytes) + ' ';
    }
    return flags;
}

void prepare_process(const QStringList &engine_switches)
{
#if defined(Q_OS_WIN)
    SetCurrentProcessExplicitAppUserModelID(L"Quorvel.Quorvel.1");
#endif
    // With the variable set the engine reads no switch from the arguments,
    // so everything it is to get goes in here.
    QStringList left_out;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            chromium_flags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), engine_switches, &left_out));
    for (const QString &passed : left_out)
        std::fprintf(stderr, "quorvel: engine switch %s holds a double quote (ignored)\n",
                     passed.toLocal8Bit().constData());
    quiet_engine_context_dump();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void name_application(const DataLocations &locations)
{
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setWindowIcon(QIcon(locations.APP_ICON_PATH));
}

QWebEngineProfile *create_named_profile(QObject *owner, ProfileContext &context,
                                        QString *cleaned_user_agent)
{
    auto *profile = new QWebEngineProfile(QStringLiteral("Quorvel"), owner);
    *cleaned_user_agent = configure_profile(profile, context.locations());
    auto *downloads = new DownloadManager(profile->downloadPath(), owner);
    downloads->handle_downloads_of(profile);
    context.set_downloads(downloads);
    return profile;
}

bool apply_start_settings(ProfileContext &context, QWebEngineProfile *profile,
                          const SettingsValues &values, const QString &user_agent)
{
    profile->setPersistentCookiesPolicy(values.save_cookies
                                            ? QWebEngineProfile::ForcePersistentCookies
                                            : QWebEngineProfile::NoPersistentCookies);
    profile->setHttpUserAgent(user_agent);
    bool list_unusable = false;
    // The ad blocker applies the local-file rule too; without it the
    // profile gets a guard that applies only that.
    // The sites allowed ads are read only when there is a blocker to ask.
    const SiteAllowlist *allowlist = values.enable_adblock ? &context.ad_allowlist() : nullptr;
    AdBlockInterceptor *blocker =
        prepare_adblock(values.enable_adblock, profile, context.locations().EASYLIST_PATH, allowlist,
                        EASYLIST_URL, EASYLIST_FETCH_TIMEOUT_MS, &list_unusable);
    context.set_ad_blocker(blocker);
    if (!blocker)
        guard_local_files(profile);
    return list_unusable;
}

int run_quorvel(int argc, char *argv[])
{
    const DataLocations locations = data_locations_from_environment(executable_dir(argv[0]));
    // At every start, so a folder an older version left open is mended too.
    const bool data_dir_ready = make_private_folder(locations.DATA_DIR);
    if (const std::optional<int> answered = answer_usage_or_version(argc, argv))
        return *answered;

    prepare_process(engine_switches_of(argc, argv));
    // Made before the application object and gone after it: see
    // ProfileContext.
    ProfileContext context(locations);
    QApplication app(argc, argv);
    // Before the web profile and the filter list: a second start only
    // hands its addresses to the running program.
    const CommandLine command_line = read_command_line(argc, argv);
    SingleInstance instance(locations.DATA_DIR);
    if (const std::optional<int> handed = hand_over_if_running(instance, command_line))
        return *handed;
    name_application(locations);
    if (!data_dir_ready) {
        QMessageBox::warning(nullptr, QStringLiteral("Quorvel"),
                             QStringLiteral("Quorvel could not create its data folder %1. "
                                            "Settings, history and bookmarks cannot be saved.")
                                 .arg(locations.DATA_DIR));
    }

    QString user_agent;
    QWebEngineProfile *profile = create_named_profile(&app, context, &user_agent);

    const std::optional<Settings> settings = settings_for_start(locations.SETTINGS_PATH);
    if (!settings)
        return 0;
    const SettingsValues values = settings_values(*settings);

    const bool filter_list_unusable = apply_start_settings(context, profile, values, user_agent);

    const PreviousSession previous = read_previous_session(session_path(locations));
    Browser window(context, values.search_engine, values.experience, values.disable_ai,
                   values.block_promos, values.custom_url, profile, values.enable_history,
                   wants_home_tab(previous, command_line));
    SessionStore session(&window, session_path(locations));
    open_start_tabs(window, session, previous, command_line, instance);
    window.showMaximized();
    if (filter_list_unusable)
        window.show_notice(QString::fromUtf8(FILTER_LIST_UNUSABLE_NOTICE));
    const int status = app.exec();
    window.finish_printing(60000);
    session.end_cleanly();
    return status;
}

} // namespace quorvel

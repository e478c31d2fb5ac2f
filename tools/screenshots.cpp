// Takes the README's pictures: builds the real main window (from the
// settings in the data folder, as start-up does) and the settings dialog,
// waits until the start page has been painted, and saves what the X
// display shows of each. Run by tools/screenshots.sh under Xvfb:
//   quorvel_screenshots <bundle folder> <output folder>
#include "core/datalocations.h"
#include "settings/settingsdialog.h"
#include "settings/settingsfile.h"
#include "app/startup.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/tabwidget.h"
#include "profile/profilecontext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineProfile>

#include <cstdio>

using namespace quorvel;

namespace {

void wait_ms(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// What the display shows of a window: the web view draws through the GPU
// path, which a widget's own grab() does not always see.
bool save_shot(QWidget *window, const QString &path)
{
    QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull())
        shot = window->grab();
    const bool saved = shot.save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvel_screenshots <bundle folder> <output folder>\n");
        return 2;
    }
    const DataLocations locations = data_locations_from_environment(QString::fromLocal8Bit(argv[1]));
    const QString out = QString::fromLocal8Bit(argv[2]);
    prepare_process();
    ProfileContext context(locations);
    QApplication app(argc, argv);
    name_application(locations);

    QString user_agent;
    QWebEngineProfile *profile = create_named_profile(&app, context, &user_agent);
    profile->setHttpUserAgent(user_agent);

    const SettingsRead stored = load_settings(locations.SETTINGS_PATH);
    if (!stored.record || !is_complete_settings(*stored.record)) {
        std::fprintf(stderr, "quorvel_screenshots: no complete settings.json in %s\n",
                     qPrintable(locations.DATA_DIR));
        return 1;
    }
    const SettingsValues values = settings_values(*stored.record);

    bool ok = true;
    {
        Browser window(context, values.search_engine, values.experience, values.disable_ai,
                       values.block_promos, values.custom_url, profile, values.enable_history);
        window.resize(1100, 700);
        window.show();
        BrowserTab *tab = window.tabs()->tab_at(0);
        bool loaded = false;
        QObject::connect(tab, &QWebEngineView::loadFinished, &app,
                         [&loaded](bool) { loaded = true; });
        QElapsedTimer timer;
        timer.start();
        while (!loaded && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The first frame reaches the display a moment after the load.
        wait_ms(2000);
        ok = loaded && save_shot(&window, out + QStringLiteral("/screenshot-window.png")) && ok;
    }
    {
        SettingsDialog dialog(*stored.record);
        dialog.show();
        wait_ms(1000);
        ok = save_shot(&dialog, out + QStringLiteral("/screenshot-settings.png")) && ok;
    }
    return ok ? 0 : 1;
}

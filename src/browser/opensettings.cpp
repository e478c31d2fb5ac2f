/*
 * Opens the settings form for a profile: it reads the settings file afresh, shows the form, writes
 * the result back on OK and then tells the user to restart. A cancelled form writes nothing, and a
 * failed write gets a warning instead of the restart note.
 */
#include "browser/opensettings.h"

#include "profile/profilecontext.h"
#include "settings/settingsdialog.h"
#include "settings/settingsfile.h"

#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

namespace quorvel {

void _open_settings(QMainWindow *window, ProfileContext &profile)
{
    // The form shows what the file holds now, not what the window started with.
    const SettingsRead stored = load_settings(profile.locations().SETTINGS_PATH);
    // A non-empty set_aside_path means the file could not be read and was kept under that name;
    // the note stays in the status bar for 10000 ms, that is 10 s.
    if (!stored.set_aside_path.isEmpty())
        window->statusBar()->showMessage(
            QStringLiteral("The settings file could not be read. It was kept as %1.")
                .arg(QDir::toNativeSeparators(stored.set_aside_path)),
            10000);
    // With no record read, or an empty one, the form starts from Settings::object().
    const Settings current =
        stored.record && !stored.record->empty() ? *stored.record : Settings::object();

    SettingsDialog dialog(current, window, /*first_run=*/false, &profile.profile_reset());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // On a failed write the restart note is skipped, because nothing changed on disk.
    if (!save_settings(profile.locations().SETTINGS_PATH, dialog.get_settings())) {
        QMessageBox::warning(window, QStringLiteral("Settings Not Saved"),
                             QStringLiteral("The settings could not be written to %1.")
                                 .arg(QDir::toNativeSeparators(profile.locations().SETTINGS_PATH)));
        return;
    }
    QMessageBox box(window);
    box.setWindowTitle(QStringLiteral("Restart Required"));
    box.setText(QStringLiteral("Settings saved. Restart Quorvel for changes to take effect."));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace quorvel

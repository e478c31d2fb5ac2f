// The one form for every setting: shown once on first start (the program
// cannot go on without it) and from the main window's settings action.
#pragma once

#include "settings/settingsfile.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quorvel {

class ProfileReset;

class SettingsDialog final : public QDialog
{
    Q_OBJECT
public:
    // "Reset Profile" (not in the first-run form) resets through
    // `profile_reset`, which outlives the dialog.
    explicit SettingsDialog(const Settings &current_settings, QWidget *parent = nullptr,
                            bool first_run = false, ProfileReset *profile_reset = nullptr);

    // The record built from the controls' current state.
    Settings get_settings() const;

    // Refuses "Custom URL" with a blank address, or one that is not a web
    // search address (is_valid_custom_search_url), saying why below the field.
    void accept() override;

    void _on_engine_changed(const QString &text);
    void _on_experience_changed(const QString &text);
    void _reset_profile();

    QComboBox *engine_combo = nullptr;
    QLineEdit *custom_url_input = nullptr;
    QComboBox *exp_combo = nullptr;
    QCheckBox *disable_ai_cb = nullptr;
    QCheckBox *block_promos_cb = nullptr;
    QCheckBox *adblock_cb = nullptr;
    QCheckBox *history_cb = nullptr;
    QCheckBox *cookies_cb = nullptr;
    QLabel *_custom_url_error = nullptr;

private:
    Settings _settings;
    ProfileReset *const _profile_reset;
};

inline const QString CUSTOM_URL_ITEM = QStringLiteral("Custom URL");
inline const QString CUSTOM_URL_MISSING =
    QStringLiteral("Enter the address of the custom search engine.");
inline const QString CUSTOM_URL_INVALID =
    QStringLiteral("The address must begin with http:// or https://, name a host and hold {} "
                   "where the search words go.");

} // namespace quorvel

/*
 * Builds the settings form from a Settings record, keeps its controls consistent with one another,
 * and turns them back into a record. The constructor fills each control from the record and then
 * wires the engine combo to _on_engine_changed and the experience combo to _on_experience_changed.
 * It calls the experience slot once, so the starting state already follows its rule. Choosing
 * Custom URL forces the experience to default, which in turn clears and disables two check boxes.
 * accept refuses a bad custom address before closing, get_settings builds the record the caller
 * saves, and _reset_profile deletes the profile through ProfileReset and then quits.
 */
#include "settings/settingsdialog.h"

#include "search/searchengines.h"
#include "settings/profilereset.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Creates a check box with a UTF-8 label, sets its state and adds it to the layout, which gives it
// to the dialog as parent; the returned pointer is kept so the box can be read later.
QCheckBox *add_check_box(QVBoxLayout *layout, const char *text, bool checked)
{
    auto *box = new QCheckBox(QString::fromUtf8(text));
    box->setChecked(checked);
    layout->addWidget(box);
    return box;
}

} // namespace

SettingsDialog::SettingsDialog(const Settings &current_settings, QWidget *parent, bool first_run,
                               ProfileReset *profile_reset)
    : QDialog(parent), _profile_reset(profile_reset)
{
    setWindowTitle(first_run ? QStringLiteral("Quorvel Settings") : QStringLiteral("Settings"));
    setFixedSize(420, first_run ? 380 : 460);
    // Keeps the record only when it is an object, so get_settings always searches an object for
    // custom_url; a null or array record becomes an empty object.
    _settings = current_settings.is_object() ? current_settings : Settings::object();

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(12, 12, 12, 12);
    setStyleSheet(QStringLiteral("QComboBox { max-height: 24px; min-height: 24px; margin-top: 4px; }"));

    layout->addWidget(new QLabel(QStringLiteral("Search Engine")));
    engine_combo = new QComboBox;
    engine_combo->addItems(engine_keys());
    engine_combo->addItem(CUSTOM_URL_ITEM);
    // A missing or non-text search_engine reads as a null QString and falls back to GOOGLE_SEARCH.
    QString engine = settings_text(current_settings, "search_engine");
    if (engine.isNull())
        engine = GOOGLE_SEARCH;
    // The stored key CUSTOM_ENGINE_KEY is shown as the "Custom URL" item, so the saved key and the
    // visible label differ; get_settings maps the label back to the key.
    const int engine_index =
        engine_combo->findText(engine == CUSTOM_ENGINE_KEY ? CUSTOM_URL_ITEM : engine,
                               Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A key that names nothing leaves the first entry selected.
    if (engine_index >= 0)
        engine_combo->setCurrentIndex(engine_index);
    layout->addWidget(engine_combo);

    custom_url_input = new QLineEdit;
    custom_url_input->setPlaceholderText(QString::fromUtf8("Enter custom URL\u2026"));
    custom_url_input->setStyleSheet(QStringLiteral("margin-top: 6px;"));
    custom_url_input->setText(settings_text(current_settings, "custom_url"));
    // Visibility is tested against the stored key rather than the combo text, so a key that names
    // nothing leaves the first entry selected with the field hidden.
    custom_url_input->setVisible(engine == CUSTOM_ENGINE_KEY);
    layout->addWidget(custom_url_input);
    // Starts with the missing-address text but hidden; accept sets the right message and shows it.
    _custom_url_error = new QLabel(CUSTOM_URL_MISSING);
    _custom_url_error->setWordWrap(true);
    _custom_url_error->setStyleSheet(QStringLiteral("color: #d32f2f; margin-top: 4px;"));
    _custom_url_error->hide();
    layout->addWidget(_custom_url_error);
    // Connected only after the initial index is set and before exp_combo exists; connecting
    // earlier would run the slot from setCurrentIndex while exp_combo is still null.
    connect(engine_combo, &QComboBox::currentTextChanged, this,
            &SettingsDialog::_on_engine_changed);
    // Any edit to the address hides the error, so a message never stays beside text it no longer
    // describes.
    connect(custom_url_input, &QLineEdit::textChanged, _custom_url_error, &QWidget::hide);

    layout->addSpacing(10);
    layout->addWidget(new QLabel(QStringLiteral("Experience")));
    exp_combo = new QComboBox;
    exp_combo->addItems({QStringLiteral("quorvel"), QStringLiteral("cleanups"),
                         QStringLiteral("default")});
    QString experience = settings_text(current_settings, "experience");
    if (experience.isNull())
        experience = QStringLiteral("default");
    const int experience_index =
        exp_combo->findText(experience, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (experience_index >= 0)
        exp_combo->setCurrentIndex(experience_index);
    layout->addWidget(exp_combo);
    layout->addSpacing(10);

    // A missing or non-boolean key leaves its box unchecked.
    disable_ai_cb = add_check_box(layout, "Disable AI features",
                                  settings_flag(current_settings, "disable_ai"));
    block_promos_cb = add_check_box(layout, "Block promotions",
                                    settings_flag(current_settings, "block_promos"));
    adblock_cb = add_check_box(layout, "Enable ad blocker",
                               settings_flag(current_settings, "enable_adblock"));
    history_cb = add_check_box(layout, "Enable search history",
                               settings_flag(current_settings, "enable_history"));
    cookies_cb = add_check_box(layout, "Save cookies between sessions",
                               settings_flag(current_settings, "save_cookies"));

    // Connected after the check boxes exist because the slot touches them. The direct call applies
    // the rule to the starting choice: a stored "default" with disable_ai true ends up unchecked
    // and disabled.
    connect(exp_combo, &QComboBox::currentTextChanged, this,
            &SettingsDialog::_on_experience_changed);
    _on_experience_changed(exp_combo->currentText());

    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    // The first-run form offers only one accepting button, with no Cancel and no Reset Profile,
    // and returns before they are built.
    if (first_run) {
        auto *use = new QPushButton(QStringLiteral("Use selected settings"));
        connect(use, &QPushButton::clicked, this, &SettingsDialog::accept);
        buttons->addStretch();
        buttons->addWidget(use);
        return;
    }
    auto *save = new QPushButton(QStringLiteral("Save and Restart"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(save, &QPushButton::clicked, this, &SettingsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &SettingsDialog::reject);
    // Otherwise the first button in the row, "Cancel", would take Enter, and
    // Enter in the address field or on a list would throw the edit away.
    // Escape still rejects.
    save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);

    layout->addStretch();
    // Reset Profile exists only in the non-first-run form; its clicks go to _reset_profile.
    auto *reset = new QPushButton(QStringLiteral("Reset Profile"));
    reset->setStyleSheet(
        QStringLiteral("color: #d32f2f; border: 1px solid #d32f2f; padding: 6px;"));
    reset->setCursor(Qt::PointingHandCursor);
    connect(reset, &QPushButton::clicked, this, &SettingsDialog::_reset_profile);
    layout->addWidget(reset);
}

// Leaving Custom URL hides any error and re-enables the experience combo but does not restore the
// earlier experience. Entering it sets "default", and that change runs _on_experience_changed
// through currentTextChanged, clearing both experience boxes.
void SettingsDialog::_on_engine_changed(const QString &text)
{
    const bool custom = text == CUSTOM_URL_ITEM;
    custom_url_input->setVisible(custom);
    if (!custom)
        _custom_url_error->hide();
    exp_combo->setEnabled(!custom);
    if (custom)
        exp_combo->setCurrentText(QStringLiteral("default"));
}

// Under "default" the two boxes are forced off and disabled; any other experience only re-enables
// them, keeping their current state.
void SettingsDialog::_on_experience_changed(const QString &text)
{
    const bool plain = text == QLatin1String("default");
    disable_ai_cb->setEnabled(!plain);
    block_promos_cb->setEnabled(!plain);
    if (plain) {
        disable_ai_cb->setChecked(false);
        block_promos_cb->setChecked(false);
    }
}

// Builds a fresh object whose insertion order is the order the file is written in.
Settings SettingsDialog::get_settings() const
{
    Settings record = Settings::object();
    const QString engine = engine_combo->currentText();
    const bool custom = engine == CUSTOM_URL_ITEM;
    // The label "Custom URL" is saved as CUSTOM_ENGINE_KEY, the same key the constructor maps
    // back.
    record["search_engine"] = (custom ? CUSTOM_ENGINE_KEY : engine).toStdString();
    record["experience"] = exp_combo->currentText().toStdString();
    record["disable_ai"] = disable_ai_cb->isChecked();
    record["block_promos"] = block_promos_cb->isChecked();
    record["enable_adblock"] = adblock_cb->isChecked();
    record["enable_history"] = history_cb->isChecked();
    record["save_cookies"] = cookies_cb->isChecked();
    // When the engine is custom, the trimmed text typed in the field is saved. Otherwise the field
    // is ignored, and the custom_url read at construction is carried over, so a previously saved
    // address survives switching to another engine.
    if (custom) {
        record["custom_url"] = custom_url_input->text().trimmed().toStdString();
    } else {
        const auto kept = _settings.find("custom_url");
        // Settings(nullptr) writes a JSON null, so the key is present in every record even when
        // none was stored.
        record["custom_url"] = kept != _settings.end() ? *kept : Settings(nullptr);
    }
    return record;
}

void SettingsDialog::accept()
{
    if (engine_combo->currentText() == CUSTOM_URL_ITEM) {
        const QString address = custom_url_input->text().trimmed();
        // Picks the message, or clears the label when the address passes; the check below reads
        // the label's text, so empty text means valid. For example, "   " trims to empty and gets
        // the missing-address message.
        if (address.isEmpty())
            _custom_url_error->setText(CUSTOM_URL_MISSING);
        else if (!is_valid_custom_search_url(address))
            _custom_url_error->setText(CUSTOM_URL_INVALID);
        else
            _custom_url_error->clear();
        if (!_custom_url_error->text().isEmpty()) {
            _custom_url_error->show();
            custom_url_input->setFocus();
            return;
        }
    }
    // Other engines are accepted with no check.
    QDialog::accept();
}

void SettingsDialog::_reset_profile()
{
    // A dialog not given the profile has nothing it could reset.
    if (!_profile_reset)
        return;
    QMessageBox question(this);
    question.setWindowTitle(QStringLiteral("Reset Profile"));
    question.setText(QStringLiteral("Are you sure you want to reset your profile?"));
    question.setInformativeText(
        QStringLiteral("This will delete all your browsing history, cookies and settings!"));
    question.setIcon(QMessageBox::NoIcon);
    question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so Enter alone never resets.
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;

    // Returns the paths that are still on disk after the reset.
    const QStringList kept = _profile_reset->reset();

    QMessageBox done(this);
    done.setWindowTitle(QStringLiteral("Profile Reset"));
    if (kept.isEmpty()) {
        done.setIcon(QMessageBox::Information);
        done.setText(QStringLiteral("Profile has been reset. Quorvel will now close."));
    } else {
        done.setIcon(QMessageBox::Warning);
        // Lists the kept paths one per line between the two sentences.
        done.setText(QStringLiteral("Profile has been reset, but these files could not be "
                                    "deleted:\n%1\nQuorvel will now close.")
                         .arg(kept.join(QLatin1Char('\n'))));
    }
    done.setStandardButtons(QMessageBox::Ok);
    done.exec();

    // Rejected first, so the caller does not write the form's values back.
    reject();
    QApplication::quit();
}

} // namespace quorvel

/*
 * Checks the settings dialog against the settings record it is built from. It covers the form in
 * both modes, the initial state of its engine, experience and check-box widgets, and the rules
 * that disable and uncheck the AI and promotion boxes. It also covers the record get_settings
 * returns, which keys accept or cancel, and which custom search addresses accept() lets through.
 * Tests reach the widgets through public members and drive them by setting text, then read back
 * the state the dialog derives. A true third constructor argument selects the form with the single
 * "Use selected settings" button.
 */
#include "search/searchengines.h"
#include "settings/settingsdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quorvel;

namespace {

// JSON written with single quotes, which keeps the fixtures readable.
Settings json(const char *text)
{
    // Single quotes become double quotes before parsing, so a fixture cannot hold a literal quote
    // character.
    return Settings::parse(QByteArray(text).replace('\'', '"').toStdString());
}

QStringList button_texts(const QDialog &dialog)
{
    QStringList texts;
    for (auto *button : dialog.findChildren<QPushButton *>())
        texts << button->text();
    return texts;
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    void formByMode()
    {
        // The two modes differ in title, height (380 versus 460) and buttons; the editing form
        // adds Cancel, Save and Restart, and Reset Profile.
        SettingsDialog first(Settings::object(), nullptr, true);
        QCOMPARE(first.windowTitle(), QStringLiteral("Quorvel Settings"));
        QCOMPARE(first.size(), QSize(420, 380));
        QCOMPARE(button_texts(first), QStringList{QStringLiteral("Use selected settings")});

        SettingsDialog editing(Settings::object());
        QCOMPARE(editing.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(editing.size(), QSize(420, 460));
        // "Cancel" stands left of "Save and Restart", both at the right edge.
        auto *row = editing.findChild<QHBoxLayout *>();
        QVERIFY(row);
        QCOMPARE(row->count(), 3);
        QCOMPARE(qobject_cast<QPushButton *>(row->itemAt(1)->widget())->text(),
                 QStringLiteral("Cancel"));
        QCOMPARE(qobject_cast<QPushButton *>(row->itemAt(2)->widget())->text(),
                 QStringLiteral("Save and Restart"));
        QVERIFY(button_texts(editing).contains(QStringLiteral("Reset Profile")));

        QStringList engines;
        // Engines appear in catalogue order with Custom URL last; that entry is stored as
        // __custom__, as pickingCustomUrl shows.
        for (int i = 0; i < first.engine_combo->count(); ++i)
            engines << first.engine_combo->itemText(i);
        QCOMPARE(engines, (QStringList{QStringLiteral("Google Search"), QStringLiteral("DuckDuckGo"),
                                       QStringLiteral("Microsoft Bing (Experimental)"),
                                       QStringLiteral("Custom URL")}));
    }

    void initialState_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("custom_shown");
        QTest::addColumn<QString>("custom_text");
        QTest::addColumn<QString>("experience");
        QTest::addColumn<bool>("experience_enabled");
        QTest::addColumn<bool>("ai_enabled");
        QTest::addColumn<bool>("ai_checked");

        // An empty record gives Google Search and the default experience, with the AI and
        // promotion boxes disabled.
        QTest::newRow("first run") << QByteArray("{}") << "Google Search" << false << ""
                                   << "default" << true << false << false;
        // The default experience disables and unchecks the AI box even when the record says
        // disable_ai is true.
        QTest::newRow("default experience unchecks the AI box")
            << QByteArray("{'search_engine':'DuckDuckGo','experience':'default','disable_ai':true}")
            << "DuckDuckGo" << false << "" << "default" << true << false << false;
        QTest::newRow("cleanups keeps the AI box")
            << QByteArray("{'search_engine':'DuckDuckGo','experience':'cleanups','disable_ai':true}")
            << "DuckDuckGo" << false << "" << "cleanups" << true << true << true;
        // Opened on the custom engine, the saved experience and enabled boxes are kept. The rule
        // seen in pickingCustomUrl only applies when the engine is changed.
        QTest::newRow("custom engine: the rule does not run at construction")
            << QByteArray("{'search_engine':'__custom__','experience':'quorvel','custom_url':'https://s.example/?q={}'}")
            << "Custom URL" << true << "https://s.example/?q={}" << "quorvel" << true << true
            << false;
        // An unknown engine shows Google Search, and an unknown experience shows quorvel.
        QTest::newRow("unknown engine") << QByteArray("{'search_engine':'Yahoo','experience':'cleanups'}")
                                        << "Google Search" << false << "" << "cleanups" << true
                                        << true << false;
        QTest::newRow("unknown experience")
            << QByteArray("{'search_engine':'DuckDuckGo','experience':'fancy'}") << "DuckDuckGo"
            << false << "" << "quorvel" << true << true << false;
        // A null custom_url shows an empty field. With no experience saved the form shows default,
        // which disables the boxes.
        QTest::newRow("null custom address")
            << QByteArray("{'search_engine':'__custom__','custom_url':null}") << "Custom URL"
            << true << "" << "default" << true << false << false;
    }
    void initialState()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, engine);
        QFETCH(bool, custom_shown);
        QFETCH(QString, custom_text);
        QFETCH(QString, experience);
        QFETCH(bool, experience_enabled);
        QFETCH(bool, ai_enabled);
        QFETCH(bool, ai_checked);

        SettingsDialog dialog(json(record.constData()), nullptr, true);
        QCOMPARE(dialog.engine_combo->currentText(), engine);
        QCOMPARE(!dialog.custom_url_input->isHidden(), custom_shown);
        QCOMPARE(dialog.custom_url_input->text(), custom_text);
        QCOMPARE(dialog.exp_combo->currentText(), experience);
        QCOMPARE(dialog.exp_combo->isEnabled(), experience_enabled);
        QCOMPARE(dialog.disable_ai_cb->isEnabled(), ai_enabled);
        // Both boxes share one enabled state in every row.
        QCOMPARE(dialog.block_promos_cb->isEnabled(), ai_enabled);
        QCOMPARE(dialog.disable_ai_cb->isChecked(), ai_checked);
    }

    void firstRunDefaultsRecord()
    {
        SettingsDialog dialog(Settings::object(), nullptr, true);
        const Settings record = dialog.get_settings();
        // The whole record is compared: custom_url is null when no custom engine was chosen, and
        // each boolean option defaults to false.
        QCOMPARE(record, json("{'search_engine':'Google Search','experience':'default',"
                              "'disable_ai':false,'block_promos':false,'enable_adblock':false,"
                              "'enable_history':false,'save_cookies':false,'custom_url':null}"));
        // Key order is part of the record.
        QCOMPARE(QByteArray::fromStdString(record.begin().key()), QByteArray("search_engine"));
        // end() is stepped back once to reach the last key.
        QCOMPARE(QByteArray::fromStdString((--record.end()).key()), QByteArray("custom_url"));
    }

    void experienceRuleUnchecks()
    {
        SettingsDialog dialog(Settings::object(), nullptr, true);
        dialog.exp_combo->setCurrentText(QStringLiteral("quorvel"));
        QVERIFY(dialog.disable_ai_cb->isEnabled());
        dialog.disable_ai_cb->setChecked(true);
        // Switching to default disables and unchecks the box, and get_settings then reports false.
        dialog.exp_combo->setCurrentText(QStringLiteral("default"));
        QVERIFY(!dialog.disable_ai_cb->isEnabled());
        QVERIFY(!dialog.disable_ai_cb->isChecked());
        QCOMPARE(dialog.get_settings()["disable_ai"], false);
        // Enabling again does not restore the earlier state.
        dialog.exp_combo->setCurrentText(QStringLiteral("cleanups"));
        QVERIFY(dialog.disable_ai_cb->isEnabled());
        QVERIFY(!dialog.disable_ai_cb->isChecked());
    }

    void pickingCustomUrl()
    {
        SettingsDialog dialog(json("{'search_engine':'Google Search','experience':'cleanups','disable_ai':true,'block_promos':true}"),
                              nullptr, true);
        // Choosing Custom URL shows the address field, forces the experience to default and
        // disables it, and clears and disables both boxes.
        dialog.engine_combo->setCurrentText(QStringLiteral("Custom URL"));
        QVERIFY(!dialog.custom_url_input->isHidden());
        QCOMPARE(dialog.exp_combo->currentText(), QStringLiteral("default"));
        QVERIFY(!dialog.exp_combo->isEnabled());
        QVERIFY(!dialog.disable_ai_cb->isEnabled() && !dialog.disable_ai_cb->isChecked());
        QVERIFY(!dialog.block_promos_cb->isEnabled() && !dialog.block_promos_cb->isChecked());

        // Surrounding spaces are trimmed from the stored address.
        dialog.custom_url_input->setText(QStringLiteral("  https://s.example/?q={}  "));
        const Settings record = dialog.get_settings();
        // The combo text "Custom URL" is stored as __custom__.
        QCOMPARE(record["search_engine"], "__custom__");
        QCOMPARE(record["custom_url"], "https://s.example/?q={}");
    }

    // Picking another engine drops a typed custom address but keeps the one the dialog was opened
    // with, which is null on a first run.
    void customThenCatalogueEngine_data()
    {
        QTest::addColumn<QByteArray>("opened_with");
        QTest::addColumn<QByteArray>("expected_custom_url");
        QTest::newRow("first run") << QByteArray("{}") << QByteArray("null");
        QTest::newRow("saved address survives")
            << QByteArray("{'search_engine':'__custom__','experience':'default','custom_url':'https://old.example/{}'}")
            << QByteArray("'https://old.example/{}'").replace('\'', '"');
    }
    void customThenCatalogueEngine()
    {
        QFETCH(QByteArray, opened_with);
        QFETCH(QByteArray, expected_custom_url);
        SettingsDialog dialog(json(opened_with.constData()), nullptr, true);
        dialog.engine_combo->setCurrentText(QStringLiteral("Custom URL"));
        dialog.custom_url_input->setText(QStringLiteral("https://typed.example/?q={}"));
        dialog.engine_combo->setCurrentText(QStringLiteral("DuckDuckGo"));
        QVERIFY(dialog.exp_combo->isEnabled());
        const Settings record = dialog.get_settings();
        QCOMPARE(record["search_engine"], "DuckDuckGo");
        // Leaving the custom engine re-enables the experience list but leaves it at default.
        QCOMPARE(record["experience"], "default");
        // dump() gives JSON text, so null and a quoted string can be compared as bytes.
        QCOMPARE(QByteArray::fromStdString(record["custom_url"].dump()), expected_custom_url);
    }

    // Enter in a field or on a list must keep the edit, not throw it away;
    // only Escape leaves without saving.
    void editingKeys_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter in the custom address") << "custom_url" << int(Qt::Key_Return)
                                                     << int(QDialog::Accepted);
        QTest::newRow("keypad Enter in the custom address")
            << "custom_url" << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("Enter on the engine list") << "engine" << int(Qt::Key_Return)
                                                  << int(QDialog::Accepted);
        QTest::newRow("Enter on the experience list") << "experience" << int(Qt::Key_Return)
                                                      << int(QDialog::Accepted);
        QTest::newRow("Enter on a check box") << "history" << int(Qt::Key_Return)
                                              << int(QDialog::Accepted);
        QTest::newRow("Escape in the custom address") << "custom_url" << int(Qt::Key_Escape)
                                                      << int(QDialog::Rejected);
        QTest::newRow("Escape on the engine list") << "engine" << int(Qt::Key_Escape)
                                                   << int(QDialog::Rejected);
    }
    void editingKeys()
    {
        QFETCH(QString, focused);
        QFETCH(int, key);
        QFETCH(int, result);

        // Opened in the editing form on the custom engine, so the address field is shown and can
        // take focus.
        SettingsDialog dialog(json("{'search_engine':'__custom__','experience':'default',"
                                   "'custom_url':'https://old.example/?q={}'}"));
        int finished = -1;
        // finished starts at -1 so that QTRY_COMPARE waits until the dialog has actually closed.
        connect(&dialog, &QDialog::finished, &dialog, [&finished](int code) { finished = code; });
        dialog.show();
        // The window must be active for key clicks to reach the focused widget.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        const QHash<QString, QWidget *> widgets = {
            {QStringLiteral("custom_url"), dialog.custom_url_input},
            {QStringLiteral("engine"), dialog.engine_combo},
            {QStringLiteral("experience"), dialog.exp_combo},
            {QStringLiteral("history"), dialog.history_cb},
        };
        QWidget *target = widgets.value(focused);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // Only the address field is edited, so an accepted row can check that the new text was
        // kept.
        if (focused == QLatin1String("custom_url"))
            dialog.custom_url_input->setText(QStringLiteral("https://new.example/?q={}"));

        QTest::keyClick(target, Qt::Key(key));
        QTRY_COMPARE(finished, result);
        QVERIFY(!dialog.isVisible());
        if (result == QDialog::Accepted && focused == QLatin1String("custom_url"))
            QCOMPARE(dialog.get_settings()["custom_url"], "https://new.example/?q={}");
    }

    void unknownEngineStoresGoogle()
    {
        SettingsDialog dialog(json("{'search_engine':'AltaVista','experience':'quorvel'}"));
        // An engine outside the catalogue is stored as Google Search, the same fallback
        // initialState shows for Yahoo.
        QCOMPARE(dialog.get_settings()["search_engine"], "Google Search");
    }

    void blankCustomAddressIsRefused()
    {
        SettingsDialog dialog(Settings::object(), nullptr, true);
        dialog.engine_combo->setCurrentText(QStringLiteral("Custom URL"));
        dialog.custom_url_input->setText(QStringLiteral("   "));
        dialog.show();
        // accept() on a blank address keeps the dialog open with result Rejected and shows the
        // error label.
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog._custom_url_error->isVisible());

        dialog.custom_url_input->setText(QStringLiteral("https://s.example/?q={}"));
        // Editing the text hides the error again before the next accept().
        QVERIFY(!dialog._custom_url_error->isVisible());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Only a web search address: the typed words of a search go into it, in
    // whatever site the current tab shows.
    void customAddressRules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https with {}") << "https://s.example/search?q={}" << true;
        QTest::newRow("http with {}") << "http://127.0.0.1:8080/?q={}" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://S.example/?q={}" << true;
        QTest::newRow("{} in the path") << "https://s.example/search/{}" << true;
        // Non-http(s) schemes are refused whatever their case, while http(s) is accepted in any
        // case.
        QTest::newRow("script") << "javascript:alert(document.cookie+'{}')" << false;
        QTest::newRow("script in capitals") << "JavaScript:location='//x/?{}'" << false;
        QTest::newRow("local file") << "file:///etc/passwd?{}" << false;
        QTest::newRow("data") << "data:text/html,<script>{}</script>" << false;
        // An address needs a scheme, a host and a {} placeholder.
        QTest::newRow("no scheme") << "s.example/?q={}" << false;
        QTest::newRow("no host") << "https:///?q={}" << false;
        QTest::newRow("no {}") << "https://s.example/?q=" << false;
        QTest::newRow("ftp") << "ftp://s.example/{}" << false;
    }
    void customAddressRules()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        // is_valid_custom_search_url and the dialog's accept() must agree on every row.
        QCOMPARE(is_valid_custom_search_url(address), accepted);

        SettingsDialog dialog(Settings::object(), nullptr, true);
        dialog.engine_combo->setCurrentText(QStringLiteral("Custom URL"));
        dialog.custom_url_input->setText(address);
        dialog.show();
        dialog.accept();
        QCOMPARE(dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(dialog.isVisible(), !accepted);
        QCOMPARE(dialog._custom_url_error->isVisible(), !accepted);
        // A refused address shows the CUSTOM_URL_INVALID text.
        if (!accepted)
            QCOMPARE(dialog._custom_url_error->text(), CUSTOM_URL_INVALID);
    }
};

// QTEST_MAIN creates a QApplication, which the dialog's widgets need.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"

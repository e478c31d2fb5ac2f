// Which page scripts run where: the three script texts a window derives
// from its engine, the scripts a tab runs after each load, and the AI
// result pages that tabs are steered away from. Plain functions, so the
// window and its tabs only wire them to their signals.
//
// A script text is a QString; a null QString means "none". An empty text
// and none both mean that there is no such script; they differ only in
// what the window records (a catalogue engine without an own page script
// has an empty logo_js, a custom engine has none at all).
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

class SearchLogo;

struct ScriptFields
{
    QString logo_js;
    QString search_results_logo_js;
    QString disable_ai_js;
};

// The window's script fields for an engine key, a custom address and the
// "disable_ai" setting, with the logo from `logo`. A custom engine with an
// address has no scripts, nor does a key that names no catalogue entry.
ScriptFields derive_script_fields(const QString &engine_key, const QString &custom_url,
                                  bool disable_ai, SearchLogo &logo);

// The catalogue engines' home addresses with and without "www.", without
// path or trailing "/": the pages that get the background script.
const QStringList &engine_home_addresses();

// The scripts a tab runs after a load, in order. `address` is the tab's
// current address as text (QUrl::toString()). Nothing after a failed load.
QStringList scripts_to_inject(bool ok, const QString &experience, const QString &address,
                              const ScriptFields &fields, bool block_promos);

// Where an address on an AI result page should go instead: a null QString
// when it is no such page, or when nothing better than itself is left.
QString ai_redirect_for(const QString &address);

} // namespace quorvel

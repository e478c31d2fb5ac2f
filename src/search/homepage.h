// The plain start page of the "quorvel" experience: one self-contained
// document with the logo, a search box and the engine's name.
#pragma once

#include <QString>

namespace quorvel {

QString build_home_html(const QString &search_url, const QString &logo_b64,
                        const QString &engine_name);

// A text made safe inside a single-quoted script string literal: the same
// string once the script is parsed, whatever quotes, backslashes or
// "</script>" it holds.
QString escape_for_script_string(const QString &text);

// A text made safe as the text of an element.
QString escape_for_html_text(const QString &text);

} // namespace quorvel

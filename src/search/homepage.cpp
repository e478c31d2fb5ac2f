/*
 * Builds the start page as one HTML string from a fixed template with three markers: the base64
 * logo and the engine name are HTML-escaped, and the search URL template is escaped as a
 * single-quoted script string. The page's script trims the typed text, encodes it with
 * encodeURIComponent and loads the template with that text in place of its first "{}".
 */
#include "search/homepage.h"

namespace quorvel {

QString escape_for_script_string(const QString &text)
{
    QString out;
    // Escaping only ever adds characters, so the input size is a lower bound.
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        // Both quote kinds are escaped, so the text stays one literal whichever quote encloses it.
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        // "<" and ">" could close the script element; "&" keeps the text
        // free of anything an HTML parser might read.
        case '<': out += QLatin1String("\\u003c"); break;
        case '>': out += QLatin1String("\\u003e"); break;
        case '&': out += QLatin1String("\\u0026"); break;
        // Line and paragraph separators end a string literal in older JavaScript engines, so they
        // go in escaped form.
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString escape_for_html_text(const QString &text)
{
    // Qt's escaping turns "<", ">", "&" and '"' into entities, enough for element text and
    // double-quoted attributes.
    return text.toHtmlEscaped();
}

QString build_home_html(const QString &search_url, const QString &logo_b64,
                        const QString &engine_name)
{
    // The dark block stands before the general input rules, so in a dark
    // scheme the box keeps their border and focus shadow.
    static const QString page = QStringLiteral(R"HTML(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Quorvel</title>
<style>
* { margin: 0; padding: 0; box-sizing: border-box; }
body {
  font-family: -apple-system, 'Segoe UI', Roboto, Arial, sans-serif;
  display: flex; flex-direction: column; align-items: center; justify-content: center; height: 100vh;
}
@media (prefers-color-scheme: dark) {
  body { background: #1e1e1e; color: #e0e0e0; }
  input[type="text"] { background: #2d2d2d; color: #e0e0e0; border-color: #444; }
  input[type="text"]:focus { box-shadow: 0 1px 6px rgba(255,255,255,0.1); }
}
@media (prefers-color-scheme: light) {
  body { background: #fff; color: #202124; }
}
img.logo { width: 292px; margin-bottom: 28px; }
form { display: flex; align-items: center; }
input[type="text"] {
  width: 480px; padding: 12px 20px; font-size: 16px;
  border: 1px solid #dfe1e5; border-radius: 24px;
  outline: none; transition: box-shadow 0.2s;
}
input[type="text"]:focus {
  box-shadow: 0 1px 6px rgba(32,33,36,0.28);
  border-color: transparent;
}
.powered { margin-top: 18px; font-size: 13px; color: #9aa0a6; }
</style>
</head>
<body>
<img class="logo" src="data:image/png;base64,%1" alt="Quorvel">
<form action="javascript:void(0)" onsubmit="search(); return false;">
<input type="text" id="q" autofocus placeholder="Search the web...">
</form>
<div class="powered">Powered by %2</div>
<script>
function search() {
  var q = document.getElementById('q').value.trim();
  if (!q) return;
  var encoded = encodeURIComponent(q);
  // A replacer function, so "$" patterns in the query can never expand.
  window.location.href = '%3'.replace('{}', function () { return encoded; });
}
</script>
</body>
</html>
)HTML");
    // One pass over the three places, so a marker inside a value is never
    // substituted again.
    return page.arg(logo_b64.toHtmlEscaped(), escape_for_html_text(engine_name),
                    escape_for_script_string(search_url));
}

} // namespace quorvel

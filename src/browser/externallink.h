// Which addresses leave the browser: a link whose scheme the engine does not
// open itself (mailto:, tel:, a meeting program's own scheme, ...) would be
// handed to another program on the desktop. The engine does that hand-off
// by itself for every navigation it lets through, so the tab's page refuses
// each such address and asks the user first. The rule errs on the side of
// asking: a scheme not known here to be the engine's own is another
// program's.
#pragma once

class QUrl;

namespace quorvel {

// True when `url` would go to another program rather than be shown.
bool is_external_link(const QUrl &url);

} // namespace quorvel

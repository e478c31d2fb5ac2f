// How a tab row shows a tab's sound: a speaker in front of the tab's text
// while its page plays sound, a struck-out speaker whenever it is muted
// (so a muted tab says why it stays silent), and the tab menu's entry that
// switches between the two.
#pragma once

#include <QString>

namespace quorvel {

// The tab's text with the mark for its sound in front (none: silent and
// not muted).
QString tab_text_with_sound(const QString &text, bool audible, bool muted);

// The tab menu's entry: "Mute Tab", or "Unmute Tab" for a muted tab.
QString mute_entry_text(bool muted);

} // namespace quorvel

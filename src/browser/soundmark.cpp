#include "browser/soundmark.h"

namespace quorvel {

QString tab_text_with_sound(const QString &text, bool audible, bool muted)
{
    if (muted)
        return QString::fromUtf8("\U0001F507 ") + text; // speaker with a stroke
    if (audible)
        return QString::fromUtf8("\U0001F50A ") + text; // speaker with sound waves
    return text;
}

QString mute_entry_text(bool muted)
{
    return muted ? QStringLiteral("Unmute Tab") : QStringLiteral("Mute Tab");
}

} // namespace quorvel

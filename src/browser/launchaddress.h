// What an address handed to the program from outside (its command line, or
// a second start) opens: a "file:" address as it is, any other text by the
// URL bar's rules. Nothing else: no scripts, no commands.
#pragma once

#include <QString>

namespace quorvel {

// Empty when the text gives no address to open. `home_dir` is what a
// leading "~" stands for, as in the URL bar.
QString address_for_launch_target(const QString &target, const QString &search_url,
                                  const QString &home_dir);

} // namespace quorvel

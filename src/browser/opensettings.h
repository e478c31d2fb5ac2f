// The settings form as the toolbar's ⚙ opens it: filled from the settings
// file as it is now, written back when the user saves, and a note that the
// change takes effect at the next start.
#pragma once

class QMainWindow;

namespace quorvel {

class ProfileContext;

// `window` parents the form and its message boxes and shows, in its status
// bar, that a damaged settings file was set aside. The form's "Reset
// Profile" resets `profile`.
void _open_settings(QMainWindow *window, ProfileContext &profile);

} // namespace quorvel

// The one shape of a "save file" question that commands take, so that a
// test can answer it where a user would pick a path.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quorvel {

// Same arguments as QFileDialog::getSaveFileName (parent, caption, proposed
// file name or folder, filter); returns the chosen path, empty when the user
// cancelled.
using SaveFileDialog = std::function<QString(QWidget *parent, const QString &caption,
                                             const QString &file_name, const QString &filter)>;

} // namespace quorvel

// Byte amounts as the download windows show them.
#pragma once

#include <QString>

namespace quorvel {

// A byte count as shown to the user: "512 B", "1.5 KB", "1.0 MB", "1.50 GB".
QString format_byte_count(qint64 bytes);

} // namespace quorvel

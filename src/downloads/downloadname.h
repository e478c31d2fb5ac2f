// The name a download is saved under. A server proposes one (its
// Content-Disposition, or the last part of the address), and a web page
// can start a download without a click, so the proposal is hostile input:
// it must end up as one plain file name directly in the download folder,
// never a path, a hidden file, or a name that shows as something else.
#pragma once

#include <QString>

#include <functional>

namespace quorvel {

// The file system takes 255 bytes of UTF-8 for a name; while a download is
// arriving the web engine writes it under the name with ".download" added,
// which must fit as well.
inline constexpr int MAX_DOWNLOAD_NAME_BYTES = 255 - 9;

// What a proposal that leaves nothing is saved as.
inline constexpr const char *NEUTRAL_DOWNLOAD_NAME = "download";

// One safe file name for the proposed one, in this order:
// 1. the proposal is cut at "/" and "\", parts that are empty, "." or ".."
//    are dropped, and the others are joined with "_";
// 2. control characters (also line and paragraph separators), the
//    characters that reorder text (bidi controls: "report\u202Efdp.exe"
//    would show as "reportexe.pdf") and broken UTF-16 each become "_";
// 3. white space goes from both ends, and each leading "." becomes "_"
//    (no hidden file);
// 4. nothing left gives NEUTRAL_DOWNLOAD_NAME;
// 5. a name longer than MAX_DOWNLOAD_NAME_BYTES is cut before its
//    extension, at a whole character, so the extension stays.
QString safe_download_name(const QString &proposed);

// `name` (a safe one) with " (number)" before its extension, cut as step 5
// above cuts, so it stays within MAX_DOWNLOAD_NAME_BYTES.
QString numbered_download_name(const QString &name, int number);

// `name` when it is free, otherwise the first of "name (1)", "name (2)", ...
// that is.
QString free_download_name(const QString &name,
                           const std::function<bool(const QString &candidate)> &is_taken);

} // namespace quorvel

#include "browser/pdfexport.h"

#include "core/userfiles.h"

namespace quorvel {

bool save_pdf(const QString &path, const QByteArray &pdf_data)
{
    if (path.isEmpty() || pdf_data.isEmpty())
        return false;
    // Saved where the user chose, readable as the user's other files there.
    return write_file_atomically(path, pdf_data, FileReaders::AsChosen);
}

} // namespace quorvel

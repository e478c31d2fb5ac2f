#include "browser/pdfexport.h"

#include "core/userfiles.h"

namespace quorvel {

bool save_pdf(const QString &path, const QByteArray &pdf_data)
{
    if (path.isEmpty() || pdf_data.isEmpty())
        return false;
    return write_file_atomically(path, pdf_data);
}

} // namespace quorvel

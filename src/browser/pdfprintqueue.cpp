#include "browser/pdfprintqueue.h"

#include "browser/pdfexport.h"

#include <QPointer>
#include <QWebEnginePage>

namespace quorvel {

PdfPrintQueue::PdfPrintQueue(QWebEnginePage *page) : QObject(page), _page(page) {}

void PdfPrintQueue::print(const QString &path)
{
    _requests.append(path);
    if (_requests.size() == 1)
        _print_next();
}

void PdfPrintQueue::release_page()
{
    if (!pending())
        return;
    _released = true;
    _page->setParent(nullptr);
}

void PdfPrintQueue::_print_next()
{
    const QString path = _requests.constFirst();
    const QPointer<PdfPrintQueue> queue(this);
    _page->printToPdf([queue, path](const QByteArray &pdf_data) {
        // The page holds the queue and stays while it prints, so the queue
        // is there; the check only guards an engine that answers late.
        const bool saved = save_pdf(path, pdf_data);
        if (!queue)
            return;
        queue->_requests.removeFirst();
        emit queue->finished(path, saved);
        if (queue->pending()) {
            queue->_print_next();
            return;
        }
        emit queue->drained();
        if (queue->_released)
            queue->_page->deleteLater();
    });
}

} // namespace quorvel

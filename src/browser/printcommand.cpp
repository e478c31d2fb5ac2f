#include "browser/printcommand.h"

#include "browser/browsertab.h"
#include "browser/pdfprintqueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMainWindow>
#include <QStatusBar>

namespace quorvel {

PrintCommand::PrintCommand(QMainWindow *window)
    : QObject(window),
      _window(window),
      _save_file_dialog([](QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter) {
          return QFileDialog::getSaveFileName(parent, caption, dir, filter);
      })
{
}

void PrintCommand::watch(PdfPrintQueue *queue)
{
    connect(queue, &PdfPrintQueue::finished, this, &PrintCommand::_report);
    _queues.removeAll(nullptr);
    _queues.append(queue);
}

void PrintCommand::print(BrowserTab *tab)
{
    // One question at a time: a page that asks again while the dialog is
    // open (or Ctrl+P pressed then) gets no second dialog on top.
    if (_asking)
        return;
    const QPointer<BrowserTab> printed = tab;
    _asking = true;
    const QString path = _save_file_dialog(_window, QStringLiteral("Save as PDF"), QString(),
                                           QStringLiteral("PDF Files (*.pdf)"));
    _asking = false;
    // The tab may have closed while the dialog was open.
    if (path.isEmpty() || !printed)
        return;
    _save_path = path;
    _window->statusBar()->showMessage(QStringLiteral("Generating PDF..."));
    tab->print_to_pdf(path);
}

void PrintCommand::_report(const QString &, bool saved)
{
    if (saved)
        _window->statusBar()->showMessage(QStringLiteral("PDF saved successfully."), 3000);
    else
        _window->statusBar()->showMessage(QStringLiteral("Failed to generate PDF."), 3000);
}

bool PrintCommand::pending() const
{
    for (const QPointer<PdfPrintQueue> &queue : _queues) {
        if (queue && queue->pending())
            return true;
    }
    return false;
}

void PrintCommand::finish(int timeout_ms)
{
    // The web engine crashes when a page is destroyed while it prints, and
    // the user's document would be lost: a window closed mid-print lets its
    // PDFs land before it goes.
    QElapsedTimer waited;
    waited.start();
    while (pending() && waited.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

} // namespace quorvel

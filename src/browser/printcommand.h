// The window's "print to PDF": asks where to save, hands the request to the
// current tab's queue, reports each result in the status bar, and at the
// end of the program waits until every queue it has seen is done, so that
// no page goes while it prints and no document is lost.
#pragma once

#include "core/savefiledialog.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QMainWindow;
class QWidget;

namespace quorvel {

class BrowserTab;
class PdfPrintQueue;

class PrintCommand final : public QObject
{
    Q_OBJECT
public:
    // A child of `window`, whose status bar it uses.
    explicit PrintCommand(QMainWindow *window);

    // Results of `queue` are reported from now on, also after its tab is gone.
    void watch(PdfPrintQueue *queue);
    void print(BrowserTab *tab);
    bool pending() const;
    // Runs events until every PDF asked for has been written (or the time is up).
    void finish(int timeout_ms);

    // The path chosen for the latest print; null before any.
    const QString &save_path() const { return _save_path; }
    // QFileDialog's own unless replaced (a test answers it).
    void set_save_file_dialog(SaveFileDialog dialog) { _save_file_dialog = std::move(dialog); }

private:
    void _report(const QString &path, bool saved);

    QMainWindow *const _window;
    QString _save_path;
    bool _asking = false; // the save dialog is open
    SaveFileDialog _save_file_dialog;
    // A closed tab's queue stays while its page prints.
    QList<QPointer<PdfPrintQueue>> _queues;
};

} // namespace quorvel

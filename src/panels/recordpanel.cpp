/*
 * Builds one side panel and wires its parts together. Each keystroke in the search box restarts a
 * single-shot timer, and its timeout passes the text to the filter model, which sits between the
 * full row model and the list. The list is a RecordListView over the filter model;
 * RecordRowDelegate paints its rows and handles their ✕ button. eventFilter watches the search box
 * for Escape and the list's viewport for the pointer shape. New or removed rows go straight to the
 * full model, and the filter model decides which of them show.
 */
#include "panels/recordpanel.h"

#include "panels/recordfiltermodel.h"
#include "panels/recordlistmodel.h"
#include "panels/recordlistview.h"
#include "panels/recordrowdelegate.h"

#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Long enough that a burst of typing filters once, short enough to read as
// immediate.
constexpr int SEARCH_DELAY_MS = 80;

} // namespace

RecordPanel::RecordPanel(const QString &title, const QString &search_placeholder, QWidget *parent)
    : QWidget(parent)
{
    // The panel starts hidden; RecordSideBar's toggles show and hide it.
    setFixedWidth(320);
    hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout();
    _header = new QLabel(title, this);
    _header->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; padding: 8px 0;"));
    header->addWidget(_header);
    header->addStretch();
    _delete_all = new QPushButton(QStringLiteral("Delete All"), this);
    _delete_all->setStyleSheet(QStringLiteral(
        "color: #d32f2f; border: 1px solid #d32f2f; font-size: 12px; padding: 4px 12px;"));
    _delete_all->setCursor(Qt::PointingHandCursor);
    connect(_delete_all, &QPushButton::clicked, this, &RecordPanel::delete_all_requested);
    header->addWidget(_delete_all);
    layout->addLayout(header);

    _search = new QLineEdit(this);
    _search->setPlaceholderText(search_placeholder);
    _search->setClearButtonEnabled(true);
    _search->setStyleSheet(QStringLiteral("font-size: 13px; padding: 4px 6px; margin: 0 6px 6px 6px;"));
    _search->installEventFilter(this);
    layout->addWidget(_search);
    // There is one timer for the panel, and each keystroke restarts it. Keys typed 80 ms apart or
    // closer therefore lead to a single filter pass, 80 ms after the last one.
    _search_delay = new QTimer(this);
    _search_delay->setSingleShot(true);
    _search_delay->setInterval(SEARCH_DELAY_MS);
    connect(_search_delay, &QTimer::timeout, this, &RecordPanel::_apply_search);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Clearing shows every row at once; typing waits for a pause.
        if (text.isEmpty())
            _apply_search();
        else
            _search_delay->start();
    });

    _rows = new RecordListModel(this);
    _shown = new RecordFilterModel(_rows, this);

    // The size comes from the delegate's constants, so the view's arithmetic layout and the
    // delegate's sizeHint agree on 300×60 rows.
    _list = new RecordListView(QSize(RecordRowDelegate::ROW_WIDTH, RecordRowDelegate::ROW_HEIGHT), this);
    _list->setStyleSheet(QStringLiteral(
        "QListView { border: none; font-size: 13px; }"
        "QListView::item { padding: 8px 10px; border-bottom: 1px solid #e0e0e0; }"
        "QListView::item:hover { background: #f0f0f0; }"));
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setUniformItemSizes(true);
    // Mouse tracking delivers MouseMove without a pressed button, which the viewport filter below
    // needs to switch the pointer as it passes over rows.
    _list->setMouseTracking(true);
    _list->viewport()->installEventFilter(this);
    auto *delegate = new RecordRowDelegate(_list);
    _list->setItemDelegate(delegate);
    _list->setModel(_shown);
    connect(delegate, &RecordRowDelegate::delete_clicked, this, &RecordPanel::delete_requested);
    // The index belongs to the filtered model and is read through UrlRole; an empty address is
    // still emitted, and RecordSideBar::_open_row ignores it.
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        emit row_clicked(index.data(RecordListModel::UrlRole).toString());
    });
    layout->addWidget(_list);
}

void RecordPanel::set_rows(QList<RecordRow> rows)
{
    _rows->set_rows(std::move(rows));
}

void RecordPanel::set_history(std::shared_ptr<const HistoryIndex> history)
{
    _rows->set_history(std::move(history));
}

void RecordPanel::remove_rows_of(const QString &url)
{
    _rows->remove_url(url);
}

void RecordPanel::_apply_search()
{
    // Clearing the box calls this directly. Stopping here keeps a timeout still pending from
    // earlier typing from running the filter a second time.
    _search_delay->stop();
    _shown->set_search_text(_search->text());
}

bool RecordPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Escape in the search box empties it, ahead of the window's own
    // Escape shortcut.
    if (watched == _search
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Accepting ShortcutOverride makes Qt send Escape to the box as a KeyPress instead of
        // firing the window's shortcut; that KeyPress then clears the text.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // Clearing emits textChanged with empty text, so the lambda above filters at once.
        _search->clear();
        return true;
    }
    // The pointing hand over a row's "✕", as over any button.
    if (watched == _list->viewport() && event->type() == QEvent::MouseMove) {
        // This runs on every move. indexAt and visualRect give the row under the pointer and its
        // rectangle in viewport coordinates, the same rectangle the delegate's editorEvent tests,
        // so the hand shows wherever a click would delete.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = _list->indexAt(at);
        const bool on_button = index.isValid()
            && RecordRowDelegate::delete_button_rect(_list->visualRect(index)).contains(at);
        _list->viewport()->setCursor(on_button ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // Mouse moves are not consumed, so the view still gets them for its own hover handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel

/*
 * Builds one side panel and fills it with rows. The constructor lays out a header (the title label
 * and a "Delete All" button that re-emits its click as delete_all_requested) above a list widget.
 * set_rows() then clears the list and adds one item per row. Each item carries a widget with the
 * row's rich-text label and a "✕" button that emits delete_requested with that row's address.
 */
#include "records/recordpanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

RecordPanel::RecordPanel(const QString &title, QWidget *parent) : QWidget(parent)
{
    setFixedWidth(320);
    // The panel starts hidden; whoever owns it decides when to show it.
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

    _list = new QListWidget(this);
    _list->setStyleSheet(QStringLiteral(
        "QListWidget { border: none; font-size: 13px; }"
        "QListWidget::item { padding: 8px 10px; border-bottom: 1px solid #e0e0e0; }"
        "QListWidget::item:hover { background: #f0f0f0; }"));
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(_list);
}

void RecordPanel::set_rows(const QList<RecordRow> &rows)
{
    // Every row is rebuilt from scratch, so the work grows with the number of rows.
    _list->clear();
    for (const RecordRow &row : rows)
        _append_row(row);
}

void RecordPanel::_append_row(const RecordRow &row)
{
    auto *widget = new QWidget();
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(10, 6, 6, 6);

    auto *label = new QLabel(record_row_html(row), widget);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    layout->addWidget(label, 1);

    // Each button has its own connection, so a click reports only the row it sits in.
    auto *remove = new QPushButton(QStringLiteral("\u2715"), widget);
    remove->setFixedSize(28, 28);
    remove->setStyleSheet(QStringLiteral("border: none; color: #999; font-size: 14px;"));
    remove->setCursor(Qt::PointingHandCursor);
    // The lambda captures its own copy of the address, so it can still report it after `row` is
    // gone.
    const QString url = row.url;
    connect(remove, &QPushButton::clicked, this, [this, url] { emit delete_requested(url); });
    layout->addWidget(remove);

    // Passing the list as parent appends the item. The UserRole data lets code reading the list
    // get the address without going through the row widget.
    auto *item = new QListWidgetItem(_list);
    // Every row is given the same 300 by 60 size, whatever its text.
    item->setSizeHint(QSize(300, 60));
    item->setData(Qt::UserRole, url);
    _list->setItemWidget(item, widget);
}

} // namespace quorvel

// Paints one side-panel row: the title (or the address) in bold above the
// address in small gray, and a "✕" button at the right that asks for the
// row's address to be deleted. Rows are painted, not built from widgets, so
// a panel of 100,000 rows costs only the rows on screen.
#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

class RecordRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int ROW_WIDTH = 300;
    static constexpr int ROW_HEIGHT = 60;

    // Where, inside a row's rectangle, the text and the "✕" button go.
    static QRect text_rect(const QRect &row);
    static QRect delete_button_rect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void delete_clicked(const QString &url);
};

} // namespace quorvel

// The side panels' list: a QListView whose rows all have one height, laid
// out by arithmetic (row i at y = i × row height) instead of QListView's own
// layout. QListView lays out every row again after each insertion, removal
// or change, walking the whole model even with uniform item sizes; with
// 100,000 rows that made deleting one row cost far more than the row. Here a
// change costs only the rows on screen.
//
// It keeps QListView's looks and behaviour for a single-column, top-to-bottom
// list without wrapping, spacing, grid, hidden rows, alternating colours or
// drag and drop (the panels use none of these): rows as wide as the viewport, the delegate painting each row with
// the same state flags, scrolling per row or per pixel with the same scroll
// bar steps, the same keyboard moves, hover, click and selection.
#pragma once

#include <QListView>
#include <QPersistentModelIndex>

namespace quorvel {

class RecordListView final : public QListView
{
    Q_OBJECT
public:
    // Every row is `row_size` high and at least `row_size` wide.
    explicit RecordListView(QSize row_size, QWidget *parent = nullptr);

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

private:
    int _row_count() const;
    int _row_width() const;
    bool _is_row_of_list(const QModelIndex &index) const;
    QModelIndex _index_of_row(int row) const;
    // The row under a height in content coordinates, or -1.
    int _row_at(int content_y) const;

    QSize _row_size;
    // The row under the mouse, followed as the base view follows its own.
    QPersistentModelIndex _hover;
};

} // namespace quorvel

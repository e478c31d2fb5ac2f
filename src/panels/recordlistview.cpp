/*
 * A QListView for rows that all share the height of _row_size, whose geometry is computed instead
 * of laid out item by item. Row r spans y = r × height and the full viewport width. visualRect,
 * indexAt, the offsets, scrolling, scrollTo, moveCursor, selection and painting all use that same
 * arithmetic. Both scroll modes are handled: per item, the vertical bar counts rows; per pixel, it
 * counts pixels. Hover is tracked in _hover from viewport events and read when painting.
 */
#include "panels/recordlistview.h"

#include <QAbstractItemDelegate>
#include <QHoverEvent>
#include <QItemSelection>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace quorvel {

RecordListView::RecordListView(QSize row_size, QWidget *parent)
    : QListView(parent)
    , _row_size(row_size)
{
}

int RecordListView::_row_count() const
{
    // With no model the view has no rows.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int RecordListView::_row_width() const
{
    // As QListView does: a row fills the viewport, and never gets narrower
    // than the delegate asks.
    return std::max(_row_size.width(), viewport()->width());
}

bool RecordListView::_is_row_of_list(const QModelIndex &index) const
{
    // Only indexes of this model, directly under the root and in the shown column, have a place in
    // this list.
    return index.isValid() && index.model() == model() && index.parent() == rootIndex()
        && index.column() == modelColumn();
}

QModelIndex RecordListView::_index_of_row(int row) const
{
    return model()->index(row, modelColumn(), rootIndex());
}

int RecordListView::_row_at(int content_y) const
{
    if (content_y < 0)
        return -1;
    // Integer division, which needs a positive row height. With height 20, y = 45 falls in row 2.
    // A y past the last row gives -1.
    const int row = content_y / _row_size.height();
    return row < _row_count() ? row : -1;
}

QRect RecordListView::visualRect(const QModelIndex &index) const
{
    if (!_is_row_of_list(index))
        return {};
    // With height 20 and offset 30, row 3 starts at y = 30 in the viewport.
    return QRect(-horizontalOffset(), index.row() * _row_size.height() - verticalOffset(), _row_width(),
                 _row_size.height());
}

QModelIndex RecordListView::indexAt(const QPoint &point) const
{
    const int x = point.x() + horizontalOffset();
    // A point left or right of the rows hits no row.
    if (x < 0 || x >= _row_width())
        return {};
    const int row = _row_at(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : _index_of_row(row);
}

int RecordListView::horizontalOffset() const
{
    // The horizontal scroll bar is off and rows are as wide as the viewport.
    return 0;
}

int RecordListView::verticalOffset() const
{
    const int value = verticalScrollBar()->value();
    // Per item, the bar's value counts rows: value 5 with height 20 is an offset of 100 pixels.
    return verticalScrollMode() == ScrollPerItem ? value * _row_size.height() : value;
}

void RecordListView::scrollContentsBy(int dx, int dy)
{
    // Per-row scrolling counts the scroll bar in rows; the viewport moves in
    // pixels.
    if (verticalScrollMode() == ScrollPerItem)
        dy *= _row_size.height();
    QAbstractItemView::scrollContentsBy(dx, dy);
}

void RecordListView::doItemsLayout()
{
    // Only the scroll bars depend on the rows; QListView's own pass would
    // place every row. The state keeps the scroll bars' resize from asking
    // for another layout, as QListView does.
    const State old_state = state();
    setState(ExpandingState);
    QAbstractItemView::doItemsLayout();
    setState(old_state);
}

void RecordListView::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    const int rows = _row_count();
    // Kept at zero, which horizontalOffset() relies on.
    horizontalScrollBar()->setRange(0, 0);
    if (geometry().isEmpty() || rows <= 0) {
        bar->setRange(0, 0);
    } else if (verticalScrollMode() == ScrollPerItem) {
        // The same steps QListView gives a list of equal rows: one per row,
        // a page of as many whole rows as fit, and the last page full.
        const int height = viewport()->height();
        const bool all_fit = qint64(rows) * _row_size.height() <= height;
        // Example: 10 rows of 20 in a 150-pixel viewport do not all fit, so the page is 7 rows and
        // the range is 0..3. Value 3 shows rows 3..9, so the last page is full. When all rows fit,
        // a page of rows + 1 makes the range 0..0.
        const int page = all_fit ? rows + 1 : height / _row_size.height();
        bar->setSingleStep(1);
        bar->setPageStep(page);
        bar->setRange(0, std::max(0, rows - page));
    } else {
        const int height = viewport()->height();
        bar->setSingleStep(_row_size.height());
        bar->setPageStep(height);
        // Example: 10 rows of 20 in a 150-pixel viewport give a range of 0..50.
        bar->setRange(0, std::max(0, rows * _row_size.height() - height));
    }
    QAbstractItemView::updateGeometries();
}

void RecordListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    // A row that is already fully visible is only repainted.
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    // EnsureVisible turns into a move to the top or the bottom, depending on which edge sticks
    // out. A row taller than the viewport sticks out on both sides, and the top wins.
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    if (above)
        hint = PositionAtTop;
    else if (below)
        hint = PositionAtBottom;
    // Only a row that is off to one side is left here, and the view does not scroll for it.
    if (hint == EnsureVisible)
        return;

    const int row = index.row();
    const int row_height = _row_size.height();
    if (verticalScrollMode() == ScrollPerItem) {
        // Rows that fit above and including this one, at least the row itself.
        const int fitting = std::clamp(area.height() / row_height, 1, row + 1);
        switch (hint) {
        case PositionAtTop:
            bar->setValue(row);
            break;
        case PositionAtBottom:
            bar->setValue(row - fitting + 1);
            break;
        case PositionAtCenter:
            // About half the fitting rows are left above the row.
            bar->setValue(row - fitting / 2);
            break;
        default:
            break;
        }
        return;
    }
    const int top = row * row_height;
    switch (hint) {
    case PositionAtTop:
        bar->setValue(top);
        break;
    case PositionAtBottom:
        // Puts the row's bottom at the viewport's bottom. Out-of-range values are bounded by the
        // scroll bar to its range.
        bar->setValue(top + row_height - area.height());
        break;
    case PositionAtCenter:
        bar->setValue(top - (area.height() - row_height) / 2);
        break;
    default:
        break;
    }
}

QModelIndex RecordListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = _row_count();
    const QModelIndex current = currentIndex();
    // Without a current row, any move lands on the first row.
    if (!current.isValid())
        return rows > 0 ? _index_of_row(0) : QModelIndex();
    const int row = current.row();
    // A page moves by the rows on screen less one, and always by at least one.
    const int page = viewport()->height() / _row_size.height() - 1;
    int target = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        target = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        target = row + 1;
        break;
    case MovePageUp:
        target = std::min(row - 1, row - page);
        break;
    case MovePageDown:
        target = std::max(row + 1, row + page);
        break;
    case MoveHome:
        return _index_of_row(0);
    case MoveEnd:
        // Gives an invalid index when there are no rows.
        return _index_of_row(rows - 1);
    case MoveLeft:
    case MoveRight:
        return current;
    }
    // A move up from the first row or down from the last one keeps the current row.
    if ((target < row && row == 0) || (target > row && row == rows - 1))
        return current;
    // Page down from row 8 of 10 targets 14 and is clamped to row 9.
    return _index_of_row(std::clamp(target, 0, rows - 1));
}

void RecordListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    QItemSelection selection;
    const QRect rows_area(0, 0, _row_width(), _row_count() * _row_size.height());
    // The rectangle is moved from viewport to content coordinates and clipped to the rows, so a
    // drag below the last row selects nothing past it.
    const QRect wanted = rect.normalized().translated(horizontalOffset(), verticalOffset()).intersected(rows_area);
    if (!wanted.isEmpty()) {
        // A press selects the row under it; a drag or a key every row it spans.
        const QModelIndex first = _index_of_row(_row_at(wanted.top()));
        const QModelIndex last = _index_of_row(_row_at(wanted.bottom()));
        // Only the two end rows are checked for being enabled; rows between them are not.
        if ((model()->flags(first) & Qt::ItemIsEnabled) && (model()->flags(last) & Qt::ItemIsEnabled))
            selection.select(first, last);
    }
    // Called even with an empty selection, so a command such as Clear still takes effect.
    selectionModel()->select(selection, command);
}

QRegion RecordListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        // Ranges under another parent, or not covering the shown column, take no space here.
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > modelColumn()
            || range.right() < modelColumn())
            continue;
        const QRect top = visualRect(_index_of_row(range.top()));
        const QRect bottom = visualRect(_index_of_row(range.bottom()));
        // The band from the range's first row to its last, clipped to the viewport.
        region += top.united(bottom).intersected(shown);
    }
    return region;
}

bool RecordListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Held as a persistent index, so it follows the row when rows above it are removed.
        _hover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        _hover = QPersistentModelIndex();
        break;
    default:
        break;
    }
    // The base class still handles every event, hover included.
    return QListView::viewportEvent(event);
}

void RecordListView::paintEvent(QPaintEvent *event)
{
    const int rows = _row_count();
    if (rows <= 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State view_state = option.state;
    const bool enabled = view_state & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel *selections = selectionModel();

    // The exposed area in content coordinates picks the rows to paint. An event rectangle 0..149
    // at offset 30 with rows of 20 paints rows 1..8.
    const QRect exposed = event->rect().translated(horizontalOffset(), verticalOffset());
    const int first = std::max(0, exposed.top() / _row_size.height());
    const int last = std::min(rows - 1, exposed.bottom() / _row_size.height());
    QPainter painter(viewport());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = _index_of_row(row);
        option.rect = visualRect(index);
        // Painted as wide as the viewport, as QListView paints its rows.
        option.rect.setWidth(std::min(viewport()->width(), option.rect.width()));
        option.state = view_state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            // Rows are checked one by one only while the view itself is enabled; a disabled view
            // paints every row with its own state.
            const bool row_enabled = model()->flags(index) & Qt::ItemIsEnabled;
            if (!row_enabled)
                option.state &= ~QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(row_enabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            if (state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        // Cleared otherwise, so only the hovered row is drawn as hovered, whatever the view's own
        // state carried.
        if (index == _hover)
            option.state |= QStyle::State_MouseOver;
        else
            option.state &= ~QStyle::State_MouseOver;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

} // namespace quorvel

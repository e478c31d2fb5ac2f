/*
 * Paints each row in three layers and handles clicks on its button. First comes the style's item
 * panel, so the view's style sheet hover background and bottom line still apply. Next is the
 * model's HtmlRole text, laid out in a QTextDocument inside text_rect, and last the ✕ glyph in
 * delete_button_rect. RecordPanel uses the same static rectangles for its pointer shape, so
 * painting, hit-testing and the cursor agree.
 */
#include "panels/recordrowdelegate.h"

#include "panels/recordlistmodel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

namespace quorvel {

namespace {

// The margins and spacing the row had as a widget with a label and a button.
constexpr int MARGIN_LEFT = 10;
constexpr int MARGIN = 6;
constexpr int SPACING = 6;
constexpr int BUTTON_SIZE = 28;

} // namespace

QRect RecordRowDelegate::delete_button_rect(const QRect &row)
{
    // For a row QRect(0,0,300,60), inner spans x 10..293 and y 6..53, with centre y 29. The button
    // is then x 266..293 and y 16..43, against the right margin.
    const QRect inner = row.adjusted(MARGIN_LEFT, MARGIN, -MARGIN, -MARGIN);
    return QRect(inner.right() - BUTTON_SIZE + 1, inner.center().y() - BUTTON_SIZE / 2 + 1,
                 BUTTON_SIZE, BUTTON_SIZE);
}

QRect RecordRowDelegate::text_rect(const QRect &row)
{
    const QRect inner = row.adjusted(MARGIN_LEFT, MARGIN, -MARGIN, -MARGIN);
    // For the same 300×60 row, the text gets x 10..259 (250 wide): the inner width less the
    // 28-pixel button and the 6-pixel gap.
    return inner.adjusted(0, 0, -(BUTTON_SIZE + SPACING), 0);
}

void RecordRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // The item's own panel (hover colour, the line below) as the view's
    // style sheet draws it, without the plain text.
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // Without clearing the text and HasDisplay, the style would also draw the plain display text
    // beneath the HTML.
    panel.text.clear();
    panel.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, view);

    painter->save();
    const QRect text = text_rect(option.rect);
    QTextDocument document;
    document.setDefaultFont(option.font);
    document.setDocumentMargin(0);
    document.setHtml(index.data(RecordListModel::HtmlRole).toString());
    document.setTextWidth(text.width());
    // Shorter text is centred vertically, and taller text starts at the top. With a 48-high box
    // and a 34-high document, top = 6 + 7 = 13 in the example row.
    const int top = text.top() + std::max(0, (text.height() - int(document.size().height())) / 2);
    painter->translate(text.left(), top);
    // The clip runs from the translated top down to the text box's bottom, so a tall document
    // never paints over the bottom margin.
    const QRectF clip(0, 0, text.width(), text.bottom() - top + 1);
    painter->setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette = option.palette;
    document.documentLayout()->draw(painter, context);
    painter->restore();

    painter->save();
    QFont glyph = option.font;
    // The glyph uses a fixed pixel size, whatever the row font is.
    glyph.setPixelSize(14);
    painter->setFont(glyph);
    painter->setPen(QColor(0x99, 0x99, 0x99));
    painter->drawText(delete_button_rect(option.rect), Qt::AlignCenter, QStringLiteral("\u2715"));
    painter->restore();
}

// Every index gets the same size, matching the row size RecordPanel gives RecordListView.
QSize RecordRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {ROW_WIDTH, ROW_HEIGHT};
}

bool RecordRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A right click or a left click outside the button goes to the base class unchanged.
    if (mouse->button() != Qt::LeftButton
        || !delete_button_rect(option.rect).contains(mouse->position().toPoint()))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The button's press and release are its own: the row is not opened.
    if (type == QEvent::MouseButtonRelease)
        emit delete_clicked(index.data(RecordListModel::UrlRole).toString());
    // Only the release emits. A left press or double click inside the button is still reported as
    // handled, so the base class never sees it.
    return true;
}

} // namespace quorvel

// Draws the two shipped images: the start-page logo and the application
// icon. Run once by hand (tools/make_artwork <assets/ui folder>); the PNG
// files it writes are committed.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

void draw_mark(QPainter &p, const QRectF &box)
{
    // A rounded "Q": a ring with a short tail, on a blue-to-teal gradient.
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor(0x3b, 0x6e, 0xf5));
    gradient.setColorAt(1, QColor(0x1f, 0xb5, 0xa6));
    const qreal w = box.width();
    QPen pen(QBrush(gradient), w * 0.16, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring = box.adjusted(w * 0.14, w * 0.14, -w * 0.14, -w * 0.14);
    p.drawEllipse(ring);
    p.drawLine(QPointF(box.left() + w * 0.62, box.top() + w * 0.62),
               QPointF(box.left() + w * 0.86, box.top() + w * 0.86));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        draw_mark(p, QRectF(8, 8, 240, 240));
    }
    icon.save(out + QStringLiteral("/quorvel_appicon.png"));

    QImage logo(584, 160, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        draw_mark(p, QRectF(8, 12, 136, 136));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(92);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0x5f, 0x63, 0x68));
        p.drawText(QRectF(160, 0, 424, 160), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("uorvel"));
    }
    logo.save(out + QStringLiteral("/quorvel_logo.png"));
    return 0;
}

// Scales the application icon to the freedesktop icon-theme sizes at build
// time: make_icons <source png> <output folder> writes
// <output folder>/<n>x<n>/apps/quorvel.png for every size desktops ask for.
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons <source png> <output folder>\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(folder))
            return 1;
        // Scaling down in halving steps keeps thin strokes from aliasing
        // away at the small sizes.
        QImage image = source.convertToFormat(QImage::Format_ARGB32);
        while (image.width() >= size * 2)
            image = image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        if (image.width() != size)
            image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!image.save(folder + QStringLiteral("/quorvel.png"), "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}

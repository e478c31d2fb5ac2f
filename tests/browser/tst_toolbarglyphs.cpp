// Every sign the window draws on its buttons has a font on this machine, so
// none shows as an empty box. The fonts come from the packages the scripts
// install (the lock and the hourglass are outside the common fonts).
#include "browser/browser.h"

#include "tempdatadir.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace quorvel;

namespace {

bool is_drawn(char32_t code_point)
{
    // Variation selectors and spaces only shape their neighbours.
    return !(code_point >= 0xFE00 && code_point <= 0xFE0F) && !QChar::isSpace(code_point);
}

// The families that draw a code point, as the font fallback would find them.
QStringList families_with(char32_t code_point)
{
    QStringList found;
    for (const QString &family : QFontDatabase::families()) {
        if (QFontMetrics(QFont(family)).inFontUcs4(code_point))
            found.append(family);
    }
    return found;
}

} // namespace

class TestToolbarGlyphs : public QObject
{
    Q_OBJECT
private slots:
    void everyButtonSignHasAFont()
    {
        TempDataDir data;
        Browser window(data.context(), QStringLiteral("DuckDuckGo"), QStringLiteral("default"), false, false,
                       QString(), nullptr, /*enable_history=*/true);
        QStringList texts;
        for (const QToolBar *toolbar : window.findChildren<QToolBar *>()) {
            for (const QAction *action : toolbar->actions())
                texts.append(action->text());
        }
        // The find bar's buttons.
        for (const QPushButton *button : window.findChildren<QPushButton *>())
            texts.append(button->text());
        QVERIFY(texts.contains(QString::fromUtf8("\U0001F512\uFE0E")));
        QVERIFY(texts.contains(QString::fromUtf8("\u29D6")));

        QStringList missing;
        for (const QString &text : std::as_const(texts)) {
            for (const char32_t code_point : text.toUcs4()) {
                if (is_drawn(code_point) && families_with(code_point).isEmpty())
                    missing.append(
                        QStringLiteral("U+%1 in \"%2\"")
                            .arg(QString::number(uint(code_point), 16).toUpper(), text));
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestToolbarGlyphs)
#include "tst_toolbarglyphs.moc"

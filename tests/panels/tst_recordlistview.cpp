// The panels' list against a plain QListView set up the same way, on the same
// rows: after the same scrolling, keys, clicks, hover and deletions, both
// must have the same scroll bar, the same current row, the same row
// rectangles and hits, and paint the same pixels.
#include "panels/recordfiltermodel.h"
#include "panels/recordlistmodel.h"
#include "panels/recordpanel.h"
#include "panels/recordrowdelegate.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace quorvel;

namespace {

// What the user can see or reach of a list after some steps.
struct Observed
{
    // The scroll bar's range, position and steps; each is compared on its own, so a failure names
    // the one that differs.
    int minimum = 0, maximum = 0, value = 0, page_step = 0, single_step = 0;
    // Stays -1 when no row is current, which is what QModelIndex::row() gives for an invalid
    // index.
    int current_row = -1;
    QList<QRect> rects;
    // The row under each of a fixed set of viewport points, -1 where no row lies.
    QList<int> hit_rows;
    QImage pixels;
};

// Builds `count` rows with distinct addresses; every third row (i = 0, 3, 6, …) has an empty
// title, so both the titled and the untitled form of a row get painted and compared. A count of 0
// gives an empty list.
QList<RecordRow> make_rows(int count)
{
    QList<RecordRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("https://site%1.example/page").arg(i),
                     i % 3 == 0 ? QString() : QStringLiteral("Page number %1").arg(i)});
    return rows;
}

// Runs `steps` on the panel's own list (`reference` false) or on a plain
// QListView that shows the same rows with the same settings.
Observed run(int row_count, const QStringList &steps, bool reference)
{
    // A new panel for each run, so nothing one run scrolled, hovered or deleted carries into the
    // other.
    RecordPanel panel(QStringLiteral("  Search History"), QStringLiteral("Search history\u2026"));
    panel.set_rows(make_rows(row_count));
    panel.resize(320, 520);
    panel.show();
    // Lets show() and the layout settle before the list's size and settings are copied below.
    QApplication::processEvents();
    // Puts the pointer far outside both views, so neither starts with a hovered row, which the
    // style sheet would paint in another colour.
    QCursor::setPos(QPoint(4000, 4000));

    QListView *view = panel.list();
    // Owns the reference view; stays empty when the panel's own list is measured.
    std::unique_ptr<QListView> plain;
    if (reference) {
        plain = std::make_unique<QListView>();
        // Copies the panel list's style sheet and scroll bar policy, so that whatever else differs
        // shows up in the comparison.
        plain->setStyleSheet(view->styleSheet());
        plain->setHorizontalScrollBarPolicy(view->horizontalScrollBarPolicy());
        plain->setUniformItemSizes(true);
        // Without mouse tracking a plain move with no button pressed reaches no hover state, and
        // "hover" steps would paint nothing.
        plain->setMouseTracking(true);
        plain->setItemDelegate(new RecordRowDelegate(plain.get()));
        // The very model the panel shows, so a deletion made through the panel changes the rows of
        // both views.
        plain->setModel(panel.shown_rows());
        plain->resize(view->size());
        // Where the panel's list is, so that the pointer is over neither.
        plain->move(view->mapToGlobal(QPoint(0, 0)));
        plain->show();
        // From here on every step and every measurement goes to the reference view instead of the
        // panel's list.
        view = plain.get();
    }
    // An unexposed window gives a default Observed with a null image, which the checks in
    // behavesAsAPlainListView then fail.
    if (!QTest::qWaitForWindowExposed(view->window()))
        return {};

    // A step is "name" or "name:argument"; section(':', 1) keeps all after the first colon, so
    // "scroll:977" gives "977" and "focus" gives an empty argument.
    for (const QString &step : steps) {
        const QString name = step.section(QLatin1Char(':'), 0, 0);
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (name == QLatin1String("scroll")) {
            QScrollBar *bar = view->verticalScrollBar();
            // "max" means the bar's own maximum; any other argument is taken as a value.
            bar->setValue(argument == QLatin1String("max") ? bar->maximum() : argument.toInt());
        } else if (name == QLatin1String("wheel")) {
            const QPointF at = view->viewport()->rect().center();
            // The angle delta is vertical and positive upwards: 120 is one notch, so "wheel:-240"
            // scrolls two notches down and "wheel:360" three up.
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), {}, {0, argument.toInt()},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
        } else if (name == QLatin1String("key")) {
            QTest::keySequence(view, QKeySequence(argument));
        } else if (name == QLatin1String("click")) {
            // The argument is a y in viewport coordinates; x is always 40.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, argument.toInt()));
        } else if (name == QLatin1String("hover")) {
            QTest::mouseMove(view->viewport(), QPoint(40, argument.toInt()));
        } else if (name == QLatin1String("delete")) {
            // A row's address by its place on screen, as the "✕" asks.
            const QModelIndex index = view->indexAt(QPoint(40, argument.toInt()));
            // Deletion always goes through the panel, also in the reference run; because the model
            // is shared, the row leaves the plain view too. A point with no row gives an invalid
            // index and an empty address.
            panel.remove_rows_of(index.data(RecordListModel::UrlRole).toString());
        } else if (name == QLatin1String("height")) {
            // The panel's height less its header and search box.
            panel.resize(panel.width(), panel.height() - panel.list()->height() + argument.toInt());
            // Lets the layout give the list its new height before that size is copied to the
            // reference view.
            QApplication::processEvents();
            if (plain)
                plain->resize(panel.list()->size());
        } else if (name == QLatin1String("focus")) {
            // Key steps go to the focused widget, so the key cases begin with "focus".
            view->setFocus();
        }
        // Each step's scrolling, layout or deletion settles before the next step reads positions.
        QApplication::processEvents();
    }
    QApplication::processEvents();

    Observed seen;
    const QScrollBar *bar = view->verticalScrollBar();
    seen.minimum = bar->minimum();
    seen.maximum = bar->maximum();
    seen.value = bar->value();
    seen.page_step = bar->pageStep();
    seen.single_step = bar->singleStep();
    seen.current_row = view->currentIndex().row();
    const int rows = view->model()->rowCount();
    // Rows 0, 1, the middle, the last and the current one; with 2000 rows that is 0, 1, 1000,
    // 1999. With no rows, rows - 1 and a current row of -1 give invalid indexes, whose rectangles
    // are empty in both views.
    for (int row : {0, 1, rows / 2, rows - 1, seen.current_row})
        seen.rects.append(view->visualRect(view->model()->index(row, 0)));
    // With rows 60 px tall, y 59 and y 60 lie either side of the first row's lower edge; x -1 lies
    // left of the viewport.
    for (const QPoint &at : {QPoint(5, 1), QPoint(40, 59), QPoint(40, 60), QPoint(200, 250),
                             QPoint(300, 430), QPoint(-1, 30), QPoint(319, 30)})
        seen.hit_rows.append(view->indexAt(at).row());
    seen.pixels = view->viewport()->grab().toImage();
    return seen;
}

} // namespace

class TestRecordListView : public QObject
{
    Q_OBJECT

private slots:
    void behavesAsAPlainListView_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("empty") << 0 << QStringList();
        QTest::newRow("fewer rows than fit") << 3 << QStringList();
        // Seven rows of 60 px fill a 420 px list exactly: the edge between fitting and scrolling.
        QTest::newRow("as many rows as fit") << 7 << QStringList{"height:420"};
        QTest::newRow("many rows, top") << 2000 << QStringList();
        QTest::newRow("many rows, middle") << 2000 << QStringList{"scroll:977"};
        QTest::newRow("many rows, end") << 2000 << QStringList{"scroll:max"};
        QTest::newRow("wheel down and up") << 2000 << QStringList{"wheel:-120", "wheel:-240", "wheel:120"};
        QTest::newRow("wheel past the top") << 50 << QStringList{"wheel:360"};
        QTest::newRow("click selects") << 40 << QStringList{"scroll:3", "click:130"};
        QTest::newRow("keys move and scroll")
            << 40 << QStringList{"focus", "key:Down", "key:Down", "key:PgDown", "key:PgDown", "key:Up"};
        QTest::newRow("keys to the ends") << 40 << QStringList{"focus", "key:End", "key:PgUp", "key:Home"};
        QTest::newRow("page down at the end") << 12 << QStringList{"focus", "key:End", "key:PgDown", "key:Down"};
        QTest::newRow("page up at the top") << 12 << QStringList{"focus", "key:Down", "key:PgUp", "key:Up"};
        QTest::newRow("delete at the top") << 30 << QStringList{"delete:10"};
        QTest::newRow("delete scrolled to the end") << 30 << QStringList{"scroll:max", "delete:300"};
        QTest::newRow("deletes until all fit") << 9 << QStringList{"scroll:max", "delete:10", "delete:10", "delete:70"};
        QTest::newRow("delete the hovered row") << 20 << QStringList{"hover:100", "delete:100"};
        QTest::newRow("delete below the current row")
            << 20 << QStringList{"focus", "click:30", "key:Down", "scroll:4", "delete:200"};
        // The second "delete:10" hits the row that moved up into the first's place, leaving the
        // list empty.
        QTest::newRow("delete every row") << 2 << QStringList{"delete:10", "delete:10"};
    }
    void behavesAsAPlainListView()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, steps);
        // Each call builds and tears down its own panel, so the two runs start alike.
        const Observed panel = run(rows, steps, false);
        const Observed plain = run(rows, steps, true);
        QCOMPARE(panel.value, plain.value);
        QCOMPARE(panel.minimum, plain.minimum);
        QCOMPARE(panel.maximum, plain.maximum);
        QCOMPARE(panel.page_step, plain.page_step);
        QCOMPARE(panel.single_step, plain.single_step);
        QCOMPARE(panel.current_row, plain.current_row);
        QCOMPARE(panel.rects, plain.rects);
        QCOMPARE(panel.hit_rows, plain.hit_rows);
        QVERIFY(!panel.pixels.isNull());
        QCOMPARE(panel.pixels.size(), plain.pixels.size());
        // QImage's == compares every pixel, so a single differing pixel fails here.
        QVERIFY2(panel.pixels == plain.pixels, "the rows are painted differently");
    }

    // The row under the pointer takes the style sheet's hover colour, the
    // others stay white, also after scrolling.
    void hoveredRowIsHighlighted()
    {
        RecordPanel panel(QStringLiteral("  Search History"), QStringLiteral("Search history\u2026"));
        panel.set_rows(make_rows(40));
        panel.resize(320, 520);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *view = panel.list();
        // The bar counts whole rows here: a value of 5 puts row 5 at the top, so y 150 falls in
        // the third visible slot (120–179), which is row 7.
        view->verticalScrollBar()->setValue(5);
        QTest::mouseMove(view->viewport(), QPoint(40, 150));
        QApplication::processEvents();
        const QImage shown = view->viewport()->grab().toImage();
        // A point of each row's background left of its text.
        const auto background = [&shown](int row) { return QColor(shown.pixel(3, row * 60 + 3)); };
        QCOMPARE(background(2), QColor(0xf0, 0xf0, 0xf0));
        QCOMPARE(background(1), QColor(Qt::white));
        QCOMPARE(background(3), QColor(Qt::white));
        QCOMPARE(view->indexAt(QPoint(40, 150)).row(), 7);
    }
};

// QTEST_MAIN creates the QApplication that widgets, grabbing and QCursor need.
QTEST_MAIN(TestRecordListView)
#include "tst_recordlistview.moc"

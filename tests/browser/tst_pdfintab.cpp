// A link to a PDF document, in a real window on the real engine: the
// document opens in the tab, in the engine's own viewer, and goes to no
// download; a PDF that its server sends as an attachment is still a
// download, as any file is.

#include "browser/browser.h"
#include "browser/browsertab.h"

#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;

namespace {

// A small, well-formed one-page PDF (its cross-reference table with the
// objects' real offsets), saying `text`.
QByteArray pdf_document(const QByteArray &text)
{
    const QByteArray content = "BT /F1 24 Tf 72 720 Td (" + text + ") Tj ET";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

class TestPdfInTab : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempDataDir> _data;
    QWebEngineProfile *_profile = nullptr;
    LoopbackServer _server;
    QList<QUrl> _downloads;

private slots:
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
        // What reaches the profile as a download; none is accepted, so the
        // engine drops it.
        connect(_profile, &QWebEngineProfile::downloadRequested, this,
                [this](QWebEngineDownloadRequest *download) { _downloads << download->url(); });
        QVERIFY(_server.listen());

        LoopbackServer::Response inline_pdf;
        inline_pdf.content_type = "application/pdf";
        inline_pdf.body = pdf_document("Hello from the loopback");
        _server.route("/doc.pdf", inline_pdf);
        LoopbackServer::Response attachment = inline_pdf;
        attachment.headers << qMakePair(QByteArray("Content-Disposition"),
                                        QByteArray("attachment; filename=\"doc.pdf\""));
        _server.route("/attached.pdf", attachment);
        _server.route("/links", webtest::html_page(
            "Links", "<a id='shown' href='/doc.pdf'>doc</a>"
                     " <a id='attached' href='/attached.pdf'>attached</a>"));
    }

    void pdfLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("in_tab");
        QTest::newRow("PDF shown in the tab") << "shown" << "/doc.pdf" << true;
        QTest::newRow("PDF sent as an attachment") << "attached" << "/attached.pdf" << false;
    }

    void pdfLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, path);
        QFETCH(bool, in_tab);
        _downloads.clear();
        auto window = std::make_unique<Browser>(
            _data->context(), QStringLiteral("__custom__"), QStringLiteral("quorvel"), false, false,
            _server.url(QString()).toString() + QStringLiteral("/s?q={}"), _profile, false);
        window->show();
        BrowserTab *tab = window->add_tab(_server.url(QStringLiteral("/links")));
        QVERIFY(webtest::wait_for_load(tab->page()));
        QTRY_COMPARE(tab->title(), QStringLiteral("Links"));

        webtest::run_js(tab->page(),
                        QStringLiteral("document.getElementById('%1').click()").arg(link));
        const QUrl target = _server.url(path);
        if (in_tab) {
            QTRY_COMPARE_WITH_TIMEOUT(tab->url(), target, 15000);
            // The engine's viewer: the tab's document is the PDF's frame,
            // an embedded plug-in of the PDF type.
            QVERIFY(webtest::wait_for_js(tab->page(), QStringLiteral(
                "(function () { const e = document.querySelector('embed');"
                " return e !== null && e.type === 'application/pdf'; })()"), 15000));
            QTest::qWait(300);
            QVERIFY(_downloads.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(_downloads, QList<QUrl>{target}, 15000);
            QCOMPARE(tab->url(), _server.url(QStringLiteral("/links")));
        }
        QCOMPARE(_server.requestCount(path.toLatin1()), 1);
        _server.clearRequests();
    }
};

QTEST_MAIN(TestPdfInTab)
#include "tst_pdfintab.moc"

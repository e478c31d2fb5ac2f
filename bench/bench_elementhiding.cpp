// Page load with element hiding: a page of 5,000 elements, loaded from a
// scheme served in-process, timed from load() to loadFinished in a page with
// the hiding script and in one without, in turn within every iteration.
// The counters are medians over the iterations; "ratio" is on / off,
// "ratio_paired" the median of each iteration's on / off.
//
// The hiding rules are those of the EasyList snapshot among the test
// fixtures, so the page gets the selectors and keyed look-ups a real page
// gets. Run headless:
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/bench_elementhiding
#include "adblock/engine.h"
#include "blocker/elementhiding.h"
#include "blocker/enginehidingrules.h"
#include "browser/tabpage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <algorithm>
#include <memory>
#include <vector>

using namespace quorvel;

namespace {

constexpr int ELEMENTS = 5000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Articles, lists and links with the class names and ids of an ordinary
// news page, a few of them ones that lists hide.
QByteArray fixture_page()
{
    static const char *const classes[] = {"article", "teaser", "headline", "byline", "ad-banner",
                                          "content", "sidebar", "nav-item", "sponsored", "footer"};
    QByteArray page = "<!doctype html><html><head><title>news</title></head><body>";
    for (int i = 0; i < ELEMENTS / 5; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "<div class='" + QByteArray(classes[i % 10]) + " item-" + n + "' id='block-" + n
              + "'><h2>Headline " + n + "</h2><p>Text <a href='#a" + n + "'>link</a> <span>"
              + n + "</span></p></div>";
    }
    return page + "</body></html>";
}

class PageScheme final : public QWebEngineUrlSchemeHandler
{
public:
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        auto *buffer = new QBuffer(job);
        buffer->setData(_page);
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html", buffer);
    }

private:
    const QByteArray _page = fixture_page();
};

const HidingRules &bench_rules()
{
    static const auto engine = [] {
        QFile list(QStringLiteral(QUORVEL_EASYLIST_SNAPSHOT));
        list.open(QIODevice::ReadOnly);
        const QByteArray text = list.readAll();
        adblock::FilterSet filters;
        filters.add_filters(std::string_view(text.constData(), std::size_t(text.size())));
        return std::make_unique<adblock::Engine>(std::move(filters));
    }();
    static const EngineHidingRules rules(*engine);
    return rules;
}

double load_ms(QWebEnginePage *page, const QUrl &url)
{
    QEventLoop loop;
    QObject::connect(page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    page->load(url);
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_LoadWithElementHiding(benchmark::State &state)
{
    QWebEngineProfile profile;
    PageScheme scheme;
    profile.installUrlSchemeHandler("qzbench", &scheme);
    TabPage off(&profile);
    TabPage on(&profile);
    auto *hiding = new ElementHiding(&on, bench_rules(), nullptr);
    on.set_console_hook([hiding](const QString &m) { return hiding->take_console_message(m); });
    // Warm both renderers up.
    load_ms(&off, QUrl(QStringLiteral("qzbench://news.example/warm")));
    load_ms(&on, QUrl(QStringLiteral("qzbench://news.example/warm")));

    std::vector<double> on_ms;
    std::vector<double> off_ms;
    int i = 0;
    for (auto _ : state) {
        const QUrl url(QStringLiteral("qzbench://news.example/page%1").arg(++i));
        // Alternating which goes first keeps a drift of the machine from
        // landing on one side.
        if (i % 2) {
            on_ms.push_back(load_ms(&on, url));
            off_ms.push_back(load_ms(&off, url));
        } else {
            off_ms.push_back(load_ms(&off, url));
            on_ms.push_back(load_ms(&on, url));
        }
    }
    state.counters["on_ms"] = median(on_ms);
    state.counters["off_ms"] = median(off_ms);
    state.counters["ratio"] = median(on_ms) / median(off_ms);
    // The median of each iteration's own on / off: the two loads of a pair
    // run moments apart and share the machine's slow patches.
    std::vector<double> pairs;
    for (std::size_t at = 0; at < on_ms.size(); ++at)
        pairs.push_back(on_ms[at] / off_ms[at]);
    state.counters["ratio_paired"] = median(pairs);
    // Selectors the page got at once; a check that the rules were read.
    state.counters["at_once"] =
        double(bench_rules().for_page(QStringLiteral("qzbench://news.example/page")).selectors.size());
}
BENCHMARK(BM_LoadWithElementHiding)->Iterations(61)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QWebEngineUrlScheme scheme("qzbench");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

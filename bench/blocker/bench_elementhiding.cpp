// Element hiding's cost, in pages served from a scheme in-process, each
// measured in a page with the hiding script and in one without (the ad
// blocker off), in turn within every iteration:
// - BM_LoadWithElementHiding: a page of 5,000 elements, timed from load()
//   to loadFinished. The counters are medians over the iterations; "ratio"
//   is on / off, "ratio_paired" the median of each iteration's on / off.
// - BM_HostilePageGuiThread: a shown page that adds elements with fresh
//   40 KB class names every 100 ms, so the hiding script keeps reporting
//   names; the window's (GUI) thread CPU time over HOSTILE_WINDOW_S seconds
//   ("cpu_ms") and its longest stall (how late a 10 ms timer fired,
//   "stall_ms"), medians over the iterations, "on" with the hiding script
//   and "off" without it.
//
// The hiding rules are those of the EasyList snapshot among the test
// fixtures, so the page gets the selectors and keyed look-ups a real page
// gets. Run headless (--benchmark_filter=Hostile for the second alone, about
// four minutes):
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/blocker/bench_elementhiding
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
#include <QWebEngineView>

#include <time.h>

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

// Hands the hiding script 100 fresh 40 KB class names every 100 ms (the
// elements of the last round go, so the page itself stays small).
const QByteArray HOSTILE_PAGE =
    "<!doctype html><html><head><title>hostile</title></head><body><p>text</p><script>"
    "const filler = 'a'.repeat(40 * 1024); let n = 0; let last = [];"
    "setInterval(() => { for (const d of last) d.remove(); last = [];"
    "  for (let i = 0; i < 100; ++i) { const d = document.createElement('div');"
    "    d.className = 'x' + (n++) + filler; document.body.appendChild(d); last.push(d); } }, 100);"
    "</script></body></html>";

class PageScheme final : public QWebEngineUrlSchemeHandler
{
public:
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        auto *buffer = new QBuffer(job);
        buffer->setData(job->requestUrl().path() == QLatin1String("/hostile") ? HOSTILE_PAGE
                                                                              : _page);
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

// Two pages of one profile that serves the bench's pages, one with the
// list's hiding and one without, so each round weighs both alike.
struct OnOffPages
{
    QWebEngineProfile profile;
    PageScheme scheme;
    TabPage off{&profile};
    TabPage on{&profile};
    ElementHiding *hiding = nullptr;

    OnOffPages()
    {
        profile.installUrlSchemeHandler("qzbench", &scheme);
        hiding = new ElementHiding(&on, bench_rules(), nullptr);
    }
};

void BM_LoadWithElementHiding(benchmark::State &state)
{
    OnOffPages pages;
    TabPage &off = pages.off;
    TabPage &on = pages.on;
    ElementHiding *hiding = pages.hiding;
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

constexpr int HOSTILE_WINDOW_S = 10;

double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct ThreadCost
{
    double cpu_ms = 0;
    double stall_ms = 0;
};

// Loads the hostile page, lets it run a second, then measures the window's
// thread over HOSTILE_WINDOW_S seconds; leaves the page blank again.
ThreadCost hostile_cost(QWebEnginePage *page, const QUrl &url)
{
    load_ms(page, url);
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    ThreadCost cost;
    QElapsedTimer since_tick;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        cost.stall_ms = std::max(cost.stall_ms, double(since_tick.nsecsElapsed()) / 1e6 - 10);
        since_tick.restart();
    });
    QEventLoop loop;
    QTimer::singleShot(HOSTILE_WINDOW_S * 1000, &loop, &QEventLoop::quit);
    const double start = thread_cpu_ms();
    since_tick.start();
    tick.start();
    loop.exec();
    cost.cpu_ms = thread_cpu_ms() - start;
    tick.stop();
    load_ms(page, QUrl(QStringLiteral("about:blank")));
    return cost;
}

void BM_HostilePageGuiThread(benchmark::State &state)
{
    OnOffPages pages;
    TabPage &off = pages.off;
    TabPage &on = pages.on;
    ElementHiding *hiding = pages.hiding;
    // Shown, as a tab is: the engine slows the timers of a hidden page.
    QWebEngineView off_view;
    QWebEngineView on_view;
    off_view.setPage(&off);
    on_view.setPage(&on);
    off_view.show();
    on_view.show();
    double messages = 0;
    on.set_console_hook([&messages, hiding](const QString &m) {
        const bool ours = hiding->take_console_message(m);
        messages += ours;
        return ours;
    });

    std::vector<double> on_cpu, off_cpu, on_stall, off_stall;
    int i = 0;
    for (auto _ : state) {
        const QUrl url(QStringLiteral("qzbench://hostile%1.example/hostile").arg(++i));
        const auto measure_on = [&] {
            const ThreadCost cost = hostile_cost(&on, url);
            on_cpu.push_back(cost.cpu_ms);
            on_stall.push_back(cost.stall_ms);
        };
        const auto measure_off = [&] {
            const ThreadCost cost = hostile_cost(&off, url);
            off_cpu.push_back(cost.cpu_ms);
            off_stall.push_back(cost.stall_ms);
        };
        if (i % 2) {
            measure_on();
            measure_off();
        } else {
            measure_off();
            measure_on();
        }
    }
    state.counters["window_s"] = HOSTILE_WINDOW_S;
    // Messages the hiding script sent, all rounds: a check that it talked.
    state.counters["messages"] = messages;
    state.counters["on_cpu_ms"] = median(on_cpu);
    state.counters["off_cpu_ms"] = median(off_cpu);
    state.counters["on_stall_ms"] = median(on_stall);
    state.counters["off_stall_ms"] = median(off_stall);
}
BENCHMARK(BM_HostilePageGuiThread)->Iterations(5)->Unit(benchmark::kSecond);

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

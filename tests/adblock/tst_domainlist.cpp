// The domain options: "domain=" (and "from=") on the request's page,
// "to=" and "denyallow=" on its own host, with exclusions ("~"),
// subdomains and entities ("example.*").
#include "enginecases.h"

#include <QtTest/QtTest>

// Every case is a single blocking decision; the columns, the row helper and the check come from
// enginecases.
class TestDomainList : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
};

void TestDomainList::decisions_data()
{
    enginecases::decision_columns();

    // A page on a host that neither site.com nor example.* names, for rows needing a page the
    // rule's domain list leaves out.
    const QString page = QStringLiteral("https://news.example.org/");
    // Each row gives a case name, a filter, the request address, the page address, the request
    // type, and true where the rows expect the request blocked.
    const enginecases::DecisionRow row;

    // domain= and from=.
    row("domain", "||ads.net^$domain=site.com", "https://ads.net/", "https://www.site.com/", "other", true);
    row("domain, other page", "||ads.net^$domain=site.com", "https://ads.net/", page, "other", false);
    // mysite.com ends in site.com but not at a label boundary, so the rule does not apply.
    row("domain, look-alike page", "||ads.net^$domain=site.com", "https://ads.net/", "https://mysite.com/", "other", false);
    // With no page a positive domain= cannot match, while the ~domain= row below still blocks.
    row("domain, no page", "||ads.net^$domain=site.com", "https://ads.net/", "", "other", false);
    row("~domain", "||ads.net^$domain=~site.com", "https://ads.net/", "https://site.com/", "other", false);
    row("~domain, other page", "||ads.net^$domain=~site.com", "https://ads.net/", page, "other", true);
    row("~domain, no page", "||ads.net^$domain=~site.com", "https://ads.net/", "", "other", true);
    row("domain with ~subdomain", "||ads.net^$domain=site.com|~shop.site.com", "https://ads.net/", "https://shop.site.com/", "other", false);
    row("domain with ~subdomain, other subdomain", "||ads.net^$domain=site.com|~shop.site.com", "https://ads.net/", "https://www.site.com/", "other", true);
    row("entity", "||ads.net^$domain=example.*", "https://ads.net/", "https://www.example.co.uk/", "other", true);
    row("entity, other suffix", "||ads.net^$domain=example.*", "https://ads.net/", "https://example.de/", "other", true);
    // In example.com.evil.net the label example is not followed by a public suffix, so the entity
    // does not match.
    row("entity, look-alike", "||ads.net^$domain=example.*", "https://ads.net/", "https://example.com.evil.net/", "other", false);
    row("~entity", "||ads.net^$domain=~example.*", "https://ads.net/", "https://example.de/", "other", false);
    // An entity written as 192.* is expected to match an IPv4 address beginning with 192.
    row("entity of an address", "||ads.net^$domain=192.*", "https://ads.net/", "http://192.168.0.1/", "other", true);
    row("from=", "||ads.net^$from=site.com", "https://ads.net/", "https://site.com/", "other", true);
    row("domain names ignore case", "||ads.net^$domain=Site.COM", "https://ads.net/", "https://site.com/", "other", true);

    // to= and denyallow=.
    row("to", "/track/$to=tracker.com", "https://x.tracker.com/track/", page, "other", true);
    // to= is checked against the request's own host, not the page's.
    row("to, other host", "/track/$to=tracker.com", "https://a.com/track/", page, "other", false);
    row("to, entity of a third-party host", "/track/$to=tracker.*", "https://x.tracker.co.uk/track/", page, "other", true);
    row("~to", "/track/$to=~tracker.com", "https://x.tracker.com/track/", page, "other", false);
    // denyallow names hosts the rule must not block: x.cdn.com is spared as a subdomain of
    // cdn.com, while evil.com on the same page is blocked.
    row("denyallow spares", "*$script,denyallow=cdn.com,domain=site.com", "https://x.cdn.com/a.js", "https://site.com/", "script", false);
    row("denyallow blocks the rest", "*$script,denyallow=cdn.com,domain=site.com", "https://evil.com/a.js", "https://site.com/", "script", true);
}

// Every row of decisions_data runs through this one shared check.
void TestDomainList::decisions()
{
    enginecases::check_decision();
}

QTEST_GUILESS_MAIN(TestDomainList)
#include "tst_domainlist.moc"

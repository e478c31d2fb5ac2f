// Registrable domains from the public-suffix list, as the party of a
// request shows them: hosts under a public and under a private suffix, a
// subdomain that is a site of its own, IP addresses.
#include "enginecases.h"

#include <QtTest/QtTest>

class TestDomainResolver : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
};

void TestDomainResolver::decisions_data()
{
    enginecases::decision_columns();

    const enginecases::DecisionRow row;

    row("public suffix, same site", "||b.co.uk^$third-party", "https://x.b.co.uk/", "https://y.b.co.uk/", "other", false);
    row("public suffix, other site", "||b.co.uk^$third-party", "https://x.b.co.uk/", "https://c.co.uk/", "other", true);
    row("private suffix, other site", "||a.github.io^$third-party", "https://a.github.io/", "https://b.github.io/", "other", true);
    row("subdomain that is a site of its own", "||a.github.io^$third-party", "https://a.github.io/", "https://github.io/",
        "other", true);
    row("ip addresses differ", "||1.2.3.4^$third-party", "http://1.2.3.4/", "http://1.2.3.5/", "other", true);
}

void TestDomainResolver::decisions()
{
    enginecases::check_decision();
}

QTEST_GUILESS_MAIN(TestDomainResolver)
#include "tst_domainresolver.moc"

/*
 * Holds two hand-kept lists of host names, one of sites whose pages are mostly static and one of
 * sites that play media, and builds a hash set from each when the program starts. is_static_host
 * and is_media_host lower the host's case and hand it to _host_matches. That function tries the
 * whole host and then each ending that begins right after a dot, so a subdomain of a listed site
 * counts as listed. The lists keep the grouping they are written in; the sets are what the lookups
 * use.
 */
#include "browser/sitelists.h"

namespace quorvel {

// Sites whose pages are mostly static: a page dropped in the background loses
// nothing the user cares about when it is reloaded.
const QStringList STATIC_SITES = {
    // Web search engines (9)
    QStringLiteral("google.com"),
    QStringLiteral("bing.com"),
    QStringLiteral("duckduckgo.com"),
    QStringLiteral("yahoo.com"),
    QStringLiteral("yandex.com"),
    QStringLiteral("baidu.com"),
    QStringLiteral("ecosia.org"),
    QStringLiteral("startpage.com"),
    QStringLiteral("search.brave.com"),
    // News outlets and news magazines (59)
    QStringLiteral("cnn.com"),
    QStringLiteral("bbc.com"),
    QStringLiteral("bbc.co.uk"),
    QStringLiteral("nytimes.com"),
    QStringLiteral("washingtonpost.com"),
    QStringLiteral("theguardian.com"),
    QStringLiteral("reuters.com"),
    QStringLiteral("apnews.com"),
    QStringLiteral("nbcnews.com"),
    QStringLiteral("cbsnews.com"),
    QStringLiteral("abcnews.go.com"),
    QStringLiteral("foxnews.com"),
    QStringLiteral("npr.org"),
    QStringLiteral("usatoday.com"),
    QStringLiteral("wsj.com"),
    QStringLiteral("bloomberg.com"),
    QStringLiteral("ft.com"),
    QStringLiteral("economist.com"),
    QStringLiteral("forbes.com"),
    QStringLiteral("cnbc.com"),
    QStringLiteral("businessinsider.com"),
    QStringLiteral("marketwatch.com"),
    QStringLiteral("latimes.com"),
    QStringLiteral("chicagotribune.com"),
    QStringLiteral("nypost.com"),
    QStringLiteral("politico.com"),
    QStringLiteral("thehill.com"),
    QStringLiteral("axios.com"),
    QStringLiteral("time.com"),
    QStringLiteral("newsweek.com"),
    QStringLiteral("theatlantic.com"),
    QStringLiteral("newyorker.com"),
    QStringLiteral("vox.com"),
    QStringLiteral("huffpost.com"),
    QStringLiteral("independent.co.uk"),
    QStringLiteral("telegraph.co.uk"),
    QStringLiteral("dailymail.co.uk"),
    QStringLiteral("thetimes.co.uk"),
    QStringLiteral("news.sky.com"),
    QStringLiteral("aljazeera.com"),
    QStringLiteral("dw.com"),
    QStringLiteral("france24.com"),
    QStringLiteral("euronews.com"),
    QStringLiteral("lemonde.fr"),
    QStringLiteral("spiegel.de"),
    QStringLiteral("elpais.com"),
    QStringLiteral("corriere.it"),
    QStringLiteral("abc.net.au"),
    QStringLiteral("smh.com.au"),
    QStringLiteral("cbc.ca"),
    QStringLiteral("theglobeandmail.com"),
    QStringLiteral("scmp.com"),
    QStringLiteral("japantimes.co.jp"),
    QStringLiteral("timesofindia.indiatimes.com"),
    QStringLiteral("hindustantimes.com"),
    QStringLiteral("ndtv.com"),
    QStringLiteral("news.yahoo.com"),
    QStringLiteral("news.google.com"),
    QStringLiteral("msn.com"),
    // Technology news and reviews (21)
    QStringLiteral("theverge.com"),
    QStringLiteral("techcrunch.com"),
    QStringLiteral("wired.com"),
    QStringLiteral("arstechnica.com"),
    QStringLiteral("engadget.com"),
    QStringLiteral("cnet.com"),
    QStringLiteral("zdnet.com"),
    QStringLiteral("gizmodo.com"),
    QStringLiteral("mashable.com"),
    QStringLiteral("tomshardware.com"),
    QStringLiteral("anandtech.com"),
    QStringLiteral("tomsguide.com"),
    QStringLiteral("pcmag.com"),
    QStringLiteral("pcworld.com"),
    QStringLiteral("macrumors.com"),
    QStringLiteral("9to5mac.com"),
    QStringLiteral("androidcentral.com"),
    QStringLiteral("xda-developers.com"),
    QStringLiteral("theregister.com"),
    QStringLiteral("slashdot.org"),
    QStringLiteral("news.ycombinator.com"),
    // Social, discussion and image-sharing sites (10)
    QStringLiteral("reddit.com"),
    QStringLiteral("quora.com"),
    QStringLiteral("pinterest.com"),
    QStringLiteral("tumblr.com"),
    QStringLiteral("imgur.com"),
    QStringLiteral("flickr.com"),
    QStringLiteral("deviantart.com"),
    QStringLiteral("mastodon.social"),
    QStringLiteral("threads.net"),
    QStringLiteral("linkedin.com"),
    // Reference: encyclopedias, dictionaries, archives, scholarly search (12)
    QStringLiteral("wikipedia.org"),
    QStringLiteral("wikimedia.org"),
    QStringLiteral("wiktionary.org"),
    QStringLiteral("britannica.com"),
    QStringLiteral("merriam-webster.com"),
    QStringLiteral("dictionary.com"),
    QStringLiteral("thesaurus.com"),
    QStringLiteral("dictionary.cambridge.org"),
    QStringLiteral("scholar.google.com"),
    QStringLiteral("jstor.org"),
    QStringLiteral("arxiv.org"),
    QStringLiteral("pubmed.ncbi.nlm.nih.gov"),
    // Learning platforms (8)
    QStringLiteral("coursera.org"),
    QStringLiteral("edx.org"),
    QStringLiteral("khanacademy.org"),
    QStringLiteral("udemy.com"),
    QStringLiteral("duolingo.com"),
    QStringLiteral("codecademy.com"),
    QStringLiteral("brilliant.org"),
    QStringLiteral("quizlet.com"),
    // Developer sites, documentation and package registries (23)
    QStringLiteral("github.com"),
    QStringLiteral("gitlab.com"),
    QStringLiteral("bitbucket.org"),
    QStringLiteral("stackoverflow.com"),
    QStringLiteral("stackexchange.com"),
    QStringLiteral("superuser.com"),
    QStringLiteral("serverfault.com"),
    QStringLiteral("developer.mozilla.org"),
    QStringLiteral("w3schools.com"),
    QStringLiteral("python.org"),
    QStringLiteral("docs.python.org"),
    QStringLiteral("pypi.org"),
    QStringLiteral("npmjs.com"),
    QStringLiteral("crates.io"),
    QStringLiteral("docs.rs"),
    QStringLiteral("rubygems.org"),
    QStringLiteral("pkg.go.dev"),
    QStringLiteral("doc.qt.io"),
    QStringLiteral("learn.microsoft.com"),
    QStringLiteral("developer.apple.com"),
    QStringLiteral("hub.docker.com"),
    QStringLiteral("readthedocs.io"),
    QStringLiteral("cppreference.com"),
    // Entertainment reference: film, television, anime, books, music, lyrics (14)
    QStringLiteral("imdb.com"),
    QStringLiteral("rottentomatoes.com"),
    QStringLiteral("metacritic.com"),
    QStringLiteral("letterboxd.com"),
    QStringLiteral("themoviedb.org"),
    QStringLiteral("tvmaze.com"),
    QStringLiteral("myanimelist.net"),
    QStringLiteral("anilist.co"),
    QStringLiteral("goodreads.com"),
    QStringLiteral("discogs.com"),
    QStringLiteral("allmusic.com"),
    QStringLiteral("genius.com"),
    QStringLiteral("azlyrics.com"),
    QStringLiteral("last.fm"),
    // Shopping and reviews (20)
    QStringLiteral("amazon.com"),
    QStringLiteral("amazon.co.uk"),
    QStringLiteral("amazon.de"),
    QStringLiteral("ebay.com"),
    QStringLiteral("walmart.com"),
    QStringLiteral("target.com"),
    QStringLiteral("bestbuy.com"),
    QStringLiteral("etsy.com"),
    QStringLiteral("aliexpress.com"),
    QStringLiteral("alibaba.com"),
    QStringLiteral("ikea.com"),
    QStringLiteral("costco.com"),
    QStringLiteral("homedepot.com"),
    QStringLiteral("newegg.com"),
    QStringLiteral("wayfair.com"),
    QStringLiteral("craigslist.org"),
    QStringLiteral("yelp.com"),
    QStringLiteral("trustpilot.com"),
    QStringLiteral("consumerreports.org"),
    QStringLiteral("rtings.com"),
    // Travel (9)
    QStringLiteral("booking.com"),
    QStringLiteral("expedia.com"),
    QStringLiteral("tripadvisor.com"),
    QStringLiteral("airbnb.com"),
    QStringLiteral("kayak.com"),
    QStringLiteral("skyscanner.net"),
    QStringLiteral("hotels.com"),
    QStringLiteral("trivago.com"),
    QStringLiteral("lonelyplanet.com"),
    // Maps and weather (7); entries are compared with host names only, so
    // the one with a path never matches a tab.
    QStringLiteral("google.com/maps"),
    QStringLiteral("openstreetmap.org"),
    QStringLiteral("mapquest.com"),
    QStringLiteral("weather.com"),
    QStringLiteral("accuweather.com"),
    QStringLiteral("wunderground.com"),
    QStringLiteral("weather.gov"),
    // Finance and markets (8)
    QStringLiteral("finance.yahoo.com"),
    QStringLiteral("investing.com"),
    QStringLiteral("morningstar.com"),
    QStringLiteral("seekingalpha.com"),
    QStringLiteral("nasdaq.com"),
    QStringLiteral("tradingview.com"),
    QStringLiteral("coinmarketcap.com"),
    QStringLiteral("fool.com"),
    // Sports (14)
    QStringLiteral("espn.com"),
    QStringLiteral("nfl.com"),
    QStringLiteral("nba.com"),
    QStringLiteral("mlb.com"),
    QStringLiteral("nhl.com"),
    QStringLiteral("fifa.com"),
    QStringLiteral("uefa.com"),
    QStringLiteral("skysports.com"),
    QStringLiteral("bleacherreport.com"),
    QStringLiteral("cbssports.com"),
    QStringLiteral("goal.com"),
    QStringLiteral("formula1.com"),
    QStringLiteral("olympics.com"),
    QStringLiteral("sports.yahoo.com"),
    // Government and international bodies (10)
    QStringLiteral("usa.gov"),
    QStringLiteral("gov.uk"),
    QStringLiteral("europa.eu"),
    QStringLiteral("un.org"),
    QStringLiteral("who.int"),
    QStringLiteral("cdc.gov"),
    QStringLiteral("nasa.gov"),
    QStringLiteral("irs.gov"),
    QStringLiteral("canada.ca"),
    QStringLiteral("worldbank.org"),
    // Web utilities: speed tests, time, currency, calculators, security
    // checks, outage checks, web archive (14)
    QStringLiteral("speedtest.net"),
    QStringLiteral("fast.com"),
    QStringLiteral("time.is"),
    QStringLiteral("timeanddate.com"),
    QStringLiteral("xe.com"),
    QStringLiteral("calculator.net"),
    QStringLiteral("wolframalpha.com"),
    QStringLiteral("virustotal.com"),
    QStringLiteral("haveibeenpwned.com"),
    QStringLiteral("downdetector.com"),
    QStringLiteral("isitdownrightnow.com"),
    QStringLiteral("whatismyipaddress.com"),
    QStringLiteral("archive.org"),
    QStringLiteral("web.archive.org"),
    // Community, events, fundraising, creator support, link aggregators (18)
    QStringLiteral("meetup.com"),
    QStringLiteral("eventbrite.com"),
    QStringLiteral("ticketmaster.com"),
    QStringLiteral("gofundme.com"),
    QStringLiteral("kickstarter.com"),
    QStringLiteral("indiegogo.com"),
    QStringLiteral("patreon.com"),
    QStringLiteral("ko-fi.com"),
    QStringLiteral("buymeacoffee.com"),
    QStringLiteral("linktr.ee"),
    QStringLiteral("producthunt.com"),
    QStringLiteral("nextdoor.com"),
    QStringLiteral("change.org"),
    QStringLiteral("lu.ma"),
    QStringLiteral("dice.fm"),
    QStringLiteral("justgiving.com"),
    QStringLiteral("beacons.ai"),
    QStringLiteral("digg.com"),
};

// Sites that play audio or video: a background tab on one of them is paused
// and frozen, whatever it is doing.
const QStringList MEDIA_SITES = {
    // Video-sharing platforms (9)
    QStringLiteral("youtube.com"),
    QStringLiteral("youtu.be"),
    QStringLiteral("vimeo.com"),
    QStringLiteral("dailymotion.com"),
    QStringLiteral("rumble.com"),
    QStringLiteral("bilibili.com"),
    QStringLiteral("nicovideo.jp"),
    QStringLiteral("odysee.com"),
    QStringLiteral("streamable.com"),
    // Social networks with video feeds (6)
    QStringLiteral("tiktok.com"),
    QStringLiteral("instagram.com"),
    QStringLiteral("facebook.com"),
    QStringLiteral("x.com"),
    QStringLiteral("twitter.com"),
    QStringLiteral("snapchat.com"),
    // Live streaming (1)
    QStringLiteral("twitch.tv"),
    // Music streaming (7)
    QStringLiteral("spotify.com"),
    QStringLiteral("music.youtube.com"),
    QStringLiteral("music.amazon.com"),
    QStringLiteral("soundcloud.com"),
    QStringLiteral("deezer.com"),
    QStringLiteral("tidal.com"),
    QStringLiteral("pandora.com"),
    // Subscription video streaming (9)
    QStringLiteral("netflix.com"),
    QStringLiteral("hulu.com"),
    QStringLiteral("disneyplus.com"),
    QStringLiteral("max.com"),
    QStringLiteral("primevideo.com"),
    QStringLiteral("paramountplus.com"),
    QStringLiteral("peacocktv.com"),
    QStringLiteral("crunchyroll.com"),
    QStringLiteral("mubi.com"),
};

namespace {

// Defined after the lists in this same file, so they are built from them.
const QSet<QString> STATIC_SET(STATIC_SITES.cbegin(), STATIC_SITES.cend());
// Built from each list's iterator range, so a name written twice becomes one entry, and a lookup
// hashes the string instead of walking the list. Entries are kept as written, all in lowercase,
// which is why the callers lower the host before looking it up.
const QSet<QString> MEDIA_SET(MEDIA_SITES.cbegin(), MEDIA_SITES.cend());

} // namespace

// Returns the set itself by const reference, so a caller gets no copy and sees the same entries
// that the lookups below use.
const QSet<QString> &static_site_set()
{
    return STATIC_SET;
}

// Gives the media set in the same way as static_site_set, by reference and without a copy.
const QSet<QString> &media_site_set()
{
    return MEDIA_SET;
}

// Takes a host already lowercased and tells whether it, or any ending of it that starts right
// after a dot, is in site_set. Matching happens only at label boundaries: "box.com" is tried as
// "box.com" and then "com", so it never matches the entry "x.com". "m.youtube.com" reaches
// "youtube.com" on its first suffix. An empty host fails the first lookup, has no dot, and gives
// false.
bool _host_matches(const QString &host, const QSet<QString> &site_set)
{
    // The suffix after the k-th "." is the labels from k on, joined again,
    // so walking the dots tries the whole host first, then each shorter
    // suffix, down to the last label alone (which is empty after a
    // trailing dot).
    if (site_set.contains(host))
        return true;
    // indexOf from dot + 1 finds the next dot to the right, and -1 (no dot left) ends the loop.
    // For "en.m.wikipedia.org" the dots lie at 2, 4 and 14. The loop tries "m.wikipedia.org" and
    // then "wikipedia.org", which matches, so "org" is never tried. A host makes at most one
    // lookup more than it has dots.
    for (qsizetype dot = host.indexOf(QLatin1Char('.')); dot >= 0;
         dot = host.indexOf(QLatin1Char('.'), dot + 1)) {
        // mid(dot + 1) builds a new string for each lookup. Longer endings are tried before
        // shorter ones, but for a yes-or-no answer that order only decides how soon the loop
        // stops.
        if (site_set.contains(host.mid(dot + 1)))
            return true;
    }
    // Reached only when nothing matched. For "example.org", both "example.org" and "org" miss.
    return false;
}

// Accepts a host in any case. "Docs.GitHub.com" is lowered to "docs.github.com", misses as a
// whole, and then matches "github.com" after its first dot.
bool is_static_host(const QString &host)
{
    // The case is lowered here, once per call, and not inside _host_matches, so the shared walk
    // compares strings exactly as it gets them.
    return _host_matches(host.toLower(), STATIC_SET);
}

bool is_media_host(const QString &host)
{
    // Each call lowers the host and walks it again; nothing is cached between calls, so every
    // answer comes from the sets as they were built when the program started.
    return _host_matches(host.toLower(), MEDIA_SET);
}

} // namespace quorvel

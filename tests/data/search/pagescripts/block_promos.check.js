// Run twice on a page that is not DuckDuckGo's.
expectGone(['ad-class', 'ad-sc', 'slug', 'module', 'promo-slug', 'p-promote', 'promote',
            'promoted-card', 'prom']);
// A whole label takes its result, list item or tagged block, else its parent.
expectGone(['labelled-item', 'algo-block', 'answer', 'tagged', 'parent']);
expectKept(['b_results', 'algo', 'adverts', 'lower-case-label', 'wrap']);
// DuckDuckGo's own promotions are left to DuckDuckGo's pages.
expectKept(['below', 'cta', 'funnel-box', 'funnel']);
expect(count('style') === 0, 'no style is added off DuckDuckGo');

add('<li id="late-ad"><span>Ad</span> Shop now</li><li id="late-result">Result</li>', byId('b_results'));
await settle();
expectGone(['late-ad']);
expectKept(['late-result']);

// Removes sponsored results and labelled promotions on any page, and on
// DuckDuckGo its app and browser advertising, then centres the search box
// that is left.
(function () {
    var DDG_HIDDEN =
        '[data-testid*="desktopssg"], [class*="cta-cards"], [class*="homepage-cta-section"], ' +
        '[class*="desktop-homepage_heroContent"], [class*="desktop-homepage_ctaCards"], ' +
        '[class*="home-btf-hero"], [class*="download-options"], [class*="app-hero-download-button"], ' +
        '[class*="sidemenu-browser-promo"]';
    var DDG_REMOVED =
        '[data-testid*="desktopssg"], [class*="cta-cards_cards"], [class*="cta-cards_card"], ' +
        '[id="desktopssg:download"], [class*="desktop-homepage_ctaCards"], ' +
        '[class*="homepage-cta-section"], [class*="desktop-homepage_heroContent"], ' +
        '[class*="home-btf-hero"], [class*="download-options"], [class*="app-hero-download-button"], ' +
        '[class*="sidemenu-browser-promo"], [data-testid="belowTheFold"]';
    var LABELS = ['Promoted by Microsoft', 'Ad', 'Promoted'];

    function removeAll(selectors) {
        document.querySelectorAll(selectors).forEach(function (element) {
            element.remove();
        });
    }

    function addStyle(id, text, parent) {
        var style = document.createElement('style');
        style.id = id;
        style.textContent = text;
        parent.appendChild(style);
    }

    function removePromos() {
        removeAll('.ad_sc, .b_ad, .b_adSlug, [data-ad-module], .promoSlug, .b_pPromote, .b_promote, ' +
                  '[class*="promoted"], [data-prom]');

        // A label alone marks the result it belongs to.
        document.querySelectorAll('*').forEach(function (element) {
            if (LABELS.indexOf(element.textContent.trim()) === -1)
                return;
            var block = element.closest('.b_algo, .b_ans, li, [data-tag]') || element.parentElement;
            if (block)
                block.remove();
        });

        if (window.location.hostname.indexOf('duckduckgo') === -1)
            return;

        // Hidden at once by style, removed as well in case the page
        // re-renders them under other rules.
        if (!document.getElementById('__qz_ddg_promo'))
            addStyle('__qz_ddg_promo', DDG_HIDDEN + ' { display: none !important; }',
                     document.head || document.documentElement);
        removeAll(DDG_REMOVED);

        document.querySelectorAll('a[href*="funnel_browser"]').forEach(function (link) {
            var card = link.closest('section') || link.parentElement;
            if (card)
                card.remove();
        });

        if (!document.getElementById('__qz_ddg_center'))
            addStyle('__qz_ddg_center',
                     '[class*="desktop-homepage_hero"] { min-height: 100vh !important; } ' +
                     '[class*="header_headerCenter"], [class*="ai-searchbox_formWrapper"] ' +
                     '{ margin-top: 20vh !important; }',
                     document.head);
    }

    removePromos();
    new MutationObserver(function () {
        removePromos();
    }).observe(document.body, { childList: true, subtree: true });
})();

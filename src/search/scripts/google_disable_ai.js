// Google Search without AI: hides the AI-mode links and button at once and
// removes the AI overview blocks, also those that arrive later.
(function () {
    var style = document.createElement('style');
    style.textContent = 'a[href*="udm=50"], button.plR5qb { display: none !important; }';
    (document.head || document.documentElement).appendChild(style);

    function removeAI() {
        document.querySelectorAll(
            '[data-attrid="AIOverview"], .kno-fb-ctx, .M8OgIe, .LuVEUc, .aisoOverviewLinkCardGroup, ' +
            '[jsname="Ol3kkd"], .Wt5Tfe, .GVkMFc, [data-content-feature="1"], .GBLmjf'
        ).forEach(function (element) {
            element.remove();
        });
        // Blocks without a stable class are found by their heading.
        document.querySelectorAll('div, span, h2').forEach(function (element) {
            if (element.textContent.trim() !== 'AI Overview')
                return;
            var block = element.closest('[data-hveid], [jscontroller], .g') || element.parentElement;
            if (block)
                block.remove();
        });
    }

    removeAI();
    new MutationObserver(function () {
        removeAI();
    }).observe(document.body, { childList: true, subtree: true });
})();

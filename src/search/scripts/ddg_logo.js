// DuckDuckGo results: shows our logo in place of the engine's. A replaced
// image is marked so that later runs leave it alone.
(function () {
    var logo = '%LOGO%';

    function replaceSearchLogo() {
        var image = document.querySelector(
            '[class*="header_logoImg"] img, [class*="header_logoHorizontal"] img, a[title*="DuckDuckGo"] img');
        if (!image) {
            // Older layouts: the logo is an inline SVG image in the header or
            // in the link to the about page; the last one found wins.
            document.querySelectorAll('a img').forEach(function (candidate) {
                var source = candidate.src;
                if (source && source.indexOf('svg+xml') !== -1 &&
                        candidate.closest('header,a[href*="about"]'))
                    image = candidate;
            });
        }
        if (!image || image.dataset.qzReplaced)
            return;
        image.dataset.qzReplaced = '1';
        image.src = logo;
        image.style.height = '30px';
        image.style.width = 'auto';
    }

    replaceSearchLogo();
    new MutationObserver(function () {
        replaceSearchLogo();
    }).observe(document.body, { childList: true, subtree: true });
})();

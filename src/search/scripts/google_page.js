// Google Search pages: removes the browser-promotion sheets and banners and
// tidies the footer. Runs at the top level on purpose, so its functions and
// observer are page globals; "var" and function declarations keep a second
// run in the same document legal.
function removeChromeBanner() {
    document.querySelectorAll(
        'g-bottom-sheet, [aria-describedby="promo_desc_id"], [aria-labelledby="promo_label_id"], .ky4hfd, .lgo9kc'
    ).forEach(function (element) {
        element.remove();
    });
}

function fixFooter() {
    if (document.getElementById('__qz_footer_fix'))
        return;
    var style = document.createElement('style');
    style.id = '__qz_footer_fix';
    style.textContent =
        '#SIvCob, .uU7dJb { display: none !important; }\n' +
        '#footcnt, .o3j99.qarstb { margin-top: 0 !important; padding-top: 0 !important; }\n' +
        'a.MV3Tnb[href*="about.google"], a.MV3Tnb[href*="store.google.com"] { display: none !important; }';
    document.head.appendChild(style);
}

removeChromeBanner();
fixFooter();

// The footer style stays once added; only the banners come back.
var obs = new MutationObserver(function () {
    removeChromeBanner();
});
obs.observe(document.body, { childList: true, subtree: true });

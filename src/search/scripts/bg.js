// Home-page background: a plain background in the colours of the visitor's
// scheme, with the engines' photo covers, feeds and carousels hidden. The
// scheme is read once; the page keeps these colours until it is reloaded.
(function () {
    var dark = window.matchMedia('(prefers-color-scheme: dark)').matches;
    var background = dark ? '#1e1e1e' : '#ffffff';
    var text = dark ? '#e0e0e0' : '#202124';
    var style = document.createElement('style');
    style.textContent =
        'html, body, .hp_body, .hp_top_cover, .hp_top_cover_container, .hp_top_cover_dim, ' +
        '.hp_media_container, .hp_media_container_gradient, .hp_cont, .topLeft, .topRight, ' +
        '.bottom, #hp_top_cover, #bgDiv, #preloadBg, .vs_cover, .hp_sw_hdr { ' +
        'background: ' + background + ' !important; background-image: none !important; }\n' +
        '.hp_media_container, #preloadBg, #bgDiv { visibility: hidden !important; }\n' +
        '.bottom, .infopane, .river, .feed_layout, #feed_col, .todaystripe, .hp_sw_tc, ' +
        '.bnc-container, #crs_pane, #carousel, .carousel, .feed_bg, .module.feed_bg, ' +
        '#widget_container, .peregrine-widgets, .feed_header, .bottom_row, .msnpeek, .vs_cont, ' +
        '.mc_caro, #scroll_cont, #sb_feedback, .vs, .sw_lang, .hp_bottom_cover_container { ' +
        'display: none !important; }\n' +
        'html, body { color: ' + text + ' !important; }';
    document.head.appendChild(style);
})();

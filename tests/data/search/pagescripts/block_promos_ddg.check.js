// Run twice on DuckDuckGo: one style of each kind.
expect(count('#__qz_ddg_promo') === 1, 'exactly one promotion style after two runs');
expect(count('#__qz_ddg_center') === 1, 'exactly one centring style after two runs');
expectGone(['hero', 'ssg', 'cards', 'card', 'desktopssg:download', 'cta-section', 'cta-cards-home',
            'btf', 'options', 'app-button', 'sidemenu', 'below']);
// Hidden by style but not removed.
expectHidden(['cta-wrapper']);
// Browser cards go with their section, or else with the link's parent.
expectGone(['funnel-section', 'funnel-parent']);
expectKept(['funnel-wrap', 'results', 'hero-box', 'center']);
// Layout lengths may carry rounding: compare to the pixel.
function near(length, expected) {
    return Math.abs(parseFloat(length) - expected) < 1;
}
expect(near(getComputedStyle(byId('center')).marginTop, window.innerHeight * 0.2),
       'the search box sits a fifth down the window');
expect(near(getComputedStyle(byId('hero-box')).minHeight, window.innerHeight),
       'the hero fills the window');

// A promotion the page adds later is hidden at once and then removed.
add('<div id="late-options" class="download-options_z1">Options</div>');
expectHidden(['late-options']);
await settle();
expectGone(['late-options']);

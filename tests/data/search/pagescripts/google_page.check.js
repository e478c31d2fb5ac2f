// Run twice: one footer style, banners gone, the footer tidied.
expectGone(['sheet', 'described', 'labelled', 'ky', 'lgo']);
expectKept(['results', 'other-described']);
expect(count('#__qz_footer_fix') === 1, 'exactly one footer style after two runs');
expectHidden(['SIvCob', 'location', 'about', 'store']);
expectShown(['gmail', 'about-other-class']);
var footer = getComputedStyle(byId('footcnt'));
expect(footer.marginTop === '0px' && footer.paddingTop === '0px', 'footer spacing is removed');

// Its names are the page's own.
expect(typeof removeChromeBanner === 'function' && typeof fixFooter === 'function',
       'the functions are page globals');
expect(obs instanceof MutationObserver, 'the observer is a page global');

add('<div id="late-sheet" class="ky4hfd">Banner</div>', byId('results'));
await settle();
expectGone(['late-sheet']);

// Without a known logo class, the last SVG image in the header or in the
// about link is the logo.
function replaced(id) {
    return byId(id).dataset.qzReplaced === '1' && byId(id).src === TEST_LOGO;
}
expect(replaced('about'), 'the last SVG image inside an about link is replaced');
expect(!replaced('first') && !replaced('in-header'), 'earlier SVG images stay');
expect(!replaced('png') && !replaced('outside') && !replaced('no-source'),
       'images that are no SVG, have no source or lie outside the header stay');

byId('about-box').remove();
await settle();
expect(replaced('in-header'), 'then the last SVG image in the header is replaced');
expect(!replaced('first') && !replaced('png') && !replaced('outside') && !replaced('no-source'),
       'the others still stay');

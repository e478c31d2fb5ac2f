// Run twice: the logo is replaced once and marked.
var logo = byId('logo');
expect(logo.dataset.qzReplaced === '1', 'the logo is marked as replaced');
expect(logo.src === TEST_LOGO, 'the logo shows our image');
expect(logo.style.height === '30px' && logo.style.width === 'auto', 'the logo is 30 px high');
expect(!byId('favicon').dataset.qzReplaced, 'other images are left alone');

// A replaced image is never touched again.
var original = 'data:image/svg+xml,%3Csvg xmlns=%27http://www.w3.org/2000/svg%27/%3E';
logo.src = original;
logo.style.height = '';
add('<p>More results</p>', byId('results'));
await settle();
expect(logo.src === original && logo.style.height === '', 'a marked image keeps what the page sets');

// A new logo that the page puts in is replaced by the next run.
byId('logo-box').innerHTML = '<img id="new-logo" src="' + original + '">';
await settle();
var fresh = byId('new-logo');
expect(fresh.dataset.qzReplaced === '1' && fresh.src === TEST_LOGO, 'a new logo image is replaced');

// Run twice: one header style.
expect(count('#__qz_hdr_fix') === 1, 'exactly one header style after two runs');
var head = getComputedStyle(byId('headCont'));
expect(head.display === 'flex', 'the header is a flex row');
expect(head.width === getComputedStyle(document.body).width, 'the header spans the page');
expect(getComputedStyle(byId('id_h')).whiteSpace === 'nowrap', 'the account area does not wrap');
expectHidden(['scopes', 'id_mob', 'mob-class', 'app-link', 'mobile']);
expectShown(['other-short-link', 'results']);
expect(s instanceof HTMLStyleElement, 'the style variable is a page global');

// The colours follow the colour scheme the engine reports.
var background = DARK_SCHEME ? 'rgb(30, 30, 30)' : 'rgb(255, 255, 255)';
var text = DARK_SCHEME ? 'rgb(224, 224, 224)' : 'rgb(32, 33, 36)';
expect(matchMedia('(prefers-color-scheme: dark)').matches === DARK_SCHEME,
       'the engine runs in the ' + (DARK_SCHEME ? 'dark' : 'light') + ' scheme');
[document.documentElement, document.body, byId('cont')].forEach(function (element) {
    var style = getComputedStyle(element);
    expect(style.backgroundColor === background, element.localName + '#' + element.id +
           ' background ' + style.backgroundColor + ', expected ' + background);
    expect(style.backgroundImage === 'none', element.localName + ' has no background image');
});
expect(getComputedStyle(document.body).color === text,
       'text colour ' + getComputedStyle(document.body).color + ', expected ' + text);
expect(getComputedStyle(byId('bgDiv')).backgroundImage === 'none', 'the photo is gone');
expect(getComputedStyle(byId('bgDiv')).visibility === 'hidden', 'the photo layer is hidden');
expect(getComputedStyle(byId('media')).visibility === 'hidden', 'the video layer is hidden');
expectHidden(['feed', 'carousel', 'sb_feedback']);
expectShown(['cont', 'plain']);

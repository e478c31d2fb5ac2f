// Run twice: one listener all the same.
var opened = [];
window.open = function (url, name) {
    opened.push([url, name]);
    return null;
};
var cases = [
    { id: 'link', init: { ctrlKey: true }, opens: true },
    { id: 'inner', init: { ctrlKey: true }, opens: true },
    { id: 'link', init: { metaKey: true }, opens: true },
    { id: 'link', init: {}, opens: false },
    { id: 'link', init: { shiftKey: true }, opens: false },
    { id: 'link', init: { ctrlKey: true, button: 1 }, opens: false },
    { id: 'text', init: { ctrlKey: true }, opens: false },
    { id: 'no-address', init: { ctrlKey: true }, opens: false },
];
cases.forEach(function (c) {
    var name = JSON.stringify(c.init) + ' on #' + c.id;
    var init = Object.assign({ bubbles: true, cancelable: true, button: 0 }, c.init);
    var event = new MouseEvent('click', init);
    opened = [];
    var before = window.pageClicks;
    byId(c.id).dispatchEvent(event);
    var reached = window.pageClicks - before;
    if (c.opens) {
        expect(opened.length === 1, name + ' opens exactly one window, not ' + opened.length);
        expect(opened.length === 1 && opened[0][0] === byId('link').href && opened[0][1] === '_blank',
               name + ' opens the link in a new tab: ' + JSON.stringify(opened));
        expect(reached === 0, name + ' does not reach the page');
    } else {
        expect(opened.length === 0, name + ' opens nothing');
        expect(reached === 1, name + ' reaches the page');
    }
});
expect(window.__quorvel_ctrl_click === true, 'the marker is set');

// Run twice: one listener all the same.
// The script leaves the opening to the engine's own link handling: it
// hands the link a copy of the click with the new-tab keys held. Any click
// dispatched here besides the case's own is such a copy.
var copies = [];
var sent = null;
var dispatch = EventTarget.prototype.dispatchEvent;
EventTarget.prototype.dispatchEvent = function (event) {
    if (event.type === 'click' && event !== sent) {
        copies.push({ target: this, ctrl: event.ctrlKey, meta: event.metaKey,
                      shift: event.shiftKey, alt: event.altKey, button: event.button });
        // The engine would open the link (here, with no window to open it
        // in, in place of the fixture); the fixture stays.
        event.preventDefault();
    }
    return dispatch.call(this, event);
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
    copies = [];
    sent = event;
    var before = window.pageClicks;
    byId(c.id).dispatchEvent(event);
    sent = null;
    var reached = window.pageClicks - before;
    if (c.opens) {
        expect(copies.length === 1, name + ' hands on exactly one click, not ' + copies.length);
        var copy = copies[0] || {};
        expect(copy.target === byId('link') && copy.ctrl && copy.meta && !copy.shift && !copy.alt
                   && copy.button === 0,
               name + ' hands the link a click with the new-tab keys: ' + JSON.stringify(copy));
        expect(event.defaultPrevented, name + ' keeps the click itself from following the link');
        expect(reached === 0, name + ' does not reach the page');
    } else {
        expect(copies.length === 0, name + ' hands on nothing');
        expect(reached === 1, name + ' reaches the page');
    }
});
EventTarget.prototype.dispatchEvent = dispatch;
expect(window.__quorvel_ctrl_click === true, 'the marker is set');

// Ctrl+click (Command+click) on a link opens it in a new tab, ahead of the
// page's click handlers. The marker on the global object keeps one listener
// per document, however often the script runs.
//
// The new tab is opened by the engine's own link handling, not by
// window.open: that way the new page gets what a plain click on the link
// would give it (the link's rel="noopener"/"noreferrer" and referrerpolicy
// hold) and never a hold on this page through window.opener. The engine
// acts on a click with its own new-tab key (Ctrl, or Command on macOS), so
// the user's click is replaced by a copy that holds both keys; the copy is
// the only click the engine acts on, and neither reaches the page's
// handlers.
(function () {
    if (window.__quorvel_ctrl_click)
        return;
    window.__quorvel_ctrl_click = true;
    var copy = null;
    document.addEventListener('click', function (event) {
        if (event === copy) {
            event.stopPropagation();
            return;
        }
        if (!(event.ctrlKey || event.metaKey) || event.button !== 0)
            return;
        var target = event.target;
        var link = target && target.closest ? target.closest('a') : null;
        // An SVG link's href is no address string; such clicks stay the
        // engine's.
        if (!link || typeof link.href !== 'string' || !link.href)
            return;
        event.preventDefault();
        event.stopPropagation();
        copy = new MouseEvent('click', {
            bubbles: true,
            cancelable: true,
            composed: true,
            view: window,
            button: 0,
            ctrlKey: true,
            metaKey: true,
            clientX: event.clientX,
            clientY: event.clientY,
            screenX: event.screenX,
            screenY: event.screenY
        });
        try {
            link.dispatchEvent(copy);
        } finally {
            copy = null;
        }
    }, true);
})();

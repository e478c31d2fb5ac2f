// Ctrl+click (Command+click) on a link opens it in a new tab through the
// page's own window.open, ahead of the page's click handlers. The marker on
// the global object keeps one listener per document, however often the
// script runs.
(function () {
    if (window.__quorvel_ctrl_click)
        return;
    window.__quorvel_ctrl_click = true;
    document.addEventListener('click', function (event) {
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
        window.open(link.href, '_blank');
    }, true);
})();

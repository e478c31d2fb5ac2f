// DuckDuckGo without AI: style rules alone hide the AI toggles, buttons and
// chat links, including those the page adds later.
(function () {
    var style = document.createElement('style');
    style.textContent =
        '[data-testid="ai-toggle-integrated"], [data-ssg-id="mode-toggle-switch"], ' +
        '[data-testid="aichat-button"], a[href*="duck.ai"], a[href*="assist=true"], ' +
        'a[href*="ia=chat"] { display: none !important; }';
    (document.head || document.documentElement).appendChild(style);
})();

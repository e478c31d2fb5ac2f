// Microsoft Bing without AI: removes Copilot, the chat and the image and
// video creators wherever they appear, also when the page adds them later.
(function () {
    var CHAT_ITEM = 'li:has(> a[href*="/chat"])';
    var SELECTORS = [
        '#codex', '[id="codex"]', CHAT_ITEM, 'a[href*="/images/create"]', 'a[href*="/videos/create"]',
        '.ic_bk', '.vc_bk', '.b-scopeListItem-conv', '.cdxCopilotIconBg', '.cdxCopilotIcon', '.gs_h',
        '.gs_caphead', '.gs_temp_content', '.gs_card', '.gs_card_ans', '.gs_heroTextHeader',
        '[class*="gs_caphead"]', 'a[href*="/copilotsearch"]', 'a[href*="CSSCOP"]', '#b_bop_cs_sb_place',
        '.b_bop_cs_sb_l', '.composer_container', '.suggestion_container', '.b_copilot_composer',
        '.b_copilot_icon'
    ];
    var SCOPE_LABELS = ['copilot', 'image creator', 'video creator'];

    // Engines without :has() reject the whole list, so there the chat items
    // are found by walking the list items instead.
    var hasSelector = false;
    try {
        hasSelector = CSS.supports('selector(:has(a))');
    } catch (error) {
        hasSelector = false;
    }
    var query = (hasSelector ? SELECTORS : SELECTORS.filter(function (selector) {
        return selector !== CHAT_ITEM;
    })).join(', ');

    function chatItems() {
        var items = [];
        document.querySelectorAll('li').forEach(function (item) {
            for (var child = item.firstElementChild; child; child = child.nextElementSibling) {
                var href = child.getAttribute('href');
                if (child.localName === 'a' && href !== null && href.indexOf('/chat') !== -1) {
                    items.push(item);
                    return;
                }
            }
        });
        return items;
    }

    function removeAI() {
        // Both lists are taken before anything changes, as one query would.
        var doomed = Array.prototype.slice.call(document.querySelectorAll(query));
        if (!hasSelector)
            doomed = doomed.concat(chatItems());
        doomed.forEach(function (element) {
            element.remove();
        });
        document.querySelectorAll('.scopes li, .scope').forEach(function (scope) {
            var link = scope.querySelector('a');
            if (link && SCOPE_LABELS.indexOf(link.textContent.trim().toLowerCase()) !== -1)
                scope.remove();
        });
    }

    removeAI();
    new MutationObserver(function () {
        removeAI();
    }).observe(document.body, { childList: true, subtree: true });
})();

// Element hiding in one document. Runs in the program's own script world,
// as soon as the document exists, in every frame; the program puts before
// it a table from host name to what hides there, its channel token and a
// bound:
//   const QZ_HIDING = {"<host>": {s: [selectors], k: <bool>}, ...};
//   const QZ_CHANNEL = "<token>";
//   const QZ_MAX_NAMES = <names of each kind the program reads per message>;
// `s` is hidden by one style element, which also covers whatever the page
// adds later. With `k`, the class names, ids and attribute names met in the
// document are sent back, and the generic selectors they call for come
// back.
//
// Messages to the program are console messages starting with the token.
// The program answers in the main frame only (__qzHiding.take); what is
// meant for another frame is passed on to it by postMessage, tagged with
// the token and addressed to that frame's origin. A frame the table does
// not name (its host was not known when the table was written) asks for
// its own entry that way.
(function () {
    'use strict';
    if (window.__qzHiding)
        return;
    const inTop = window === window.top;

    // Chromium before 105 cannot parse :has(); one such selector in a
    // group would throw the whole group away, so these go one by one.
    let hasParses = false;
    try {
        hasParses = CSS.supports('selector(:has(a))');
    } catch (e) {
    }
    const GROUP = 256;
    const RULE = '{display:none!important}';
    let style = null;
    const waiting = [];

    function insert(sheet, text) {
        // insertRule takes exactly one rule: a selector that carries a
        // brace or a comment opener cannot reach past its own rule.
        try {
            sheet.insertRule(text + RULE, sheet.cssRules.length);
            return true;
        } catch (e) {
            return false;
        }
    }

    function addToSheet(selectors) {
        const sheet = style.sheet;
        if (!sheet)
            return;
        const plain = [];
        for (const selector of selectors) {
            if (typeof selector !== 'string')
                continue;
            if (!hasParses && selector.indexOf(':has(') >= 0)
                insert(sheet, selector);
            else
                plain.push(selector);
        }
        for (let i = 0; i < plain.length; i += GROUP) {
            const group = plain.slice(i, i + GROUP);
            if (!insert(sheet, group.join(','))) {
                for (const selector of group)
                    insert(sheet, selector);
            }
        }
    }

    // The style element is made when there is first something to hide; a
    // document created before its root element gets it once the root is
    // there.
    let waitingForRoot = null;
    function attachStyle() {
        const root = document.documentElement;
        if (!root) {
            if (!waitingForRoot) {
                waitingForRoot = new MutationObserver(() => {
                    if (document.documentElement) {
                        waitingForRoot.disconnect();
                        attachStyle();
                    }
                });
                waitingForRoot.observe(document, {childList: true});
            }
            return;
        }
        style = document.createElement('style');
        root.appendChild(style);
        addToSheet(waiting.splice(0));
    }

    // An answer may name a selector again (one whose condition a later
    // name meets once more): each goes into the sheet once.
    const added = new Set();
    function hide(selectors) {
        if (!Array.isArray(selectors))
            return;
        selectors = selectors.filter(selector => !added.has(selector) && added.add(selector));
        if (selectors.length === 0)
            return;
        if (style) {
            addToSheet(selectors);
            return;
        }
        waiting.push(...selectors);
        attachStyle();
    }

    function send(message) {
        console.debug(QZ_CHANNEL + JSON.stringify(message));
    }

    // ---- Names met in the document, for the generic selectors ---------
    const MAX_NAMES = QZ_MAX_NAMES;
    const seenClasses = new Set();
    const seenIds = new Set();
    const seenAttributes = new Set();
    const seenHrefs = new Set();
    let newClasses = [];
    let newIds = [];
    let newAttributes = [];
    let newHrefs = [];

    function note(element) {
        const id = element.id;
        if (id && typeof id === 'string' && !seenIds.has(id)) {
            seenIds.add(id);
            newIds.push(id);
        }
        const attributes = element.attributes;
        for (let i = 0; i < attributes.length; ++i) {
            const name = attributes[i].name;
            if (!seenAttributes.has(name)) {
                seenAttributes.add(name);
                newAttributes.push(name);
            }
            if (name === 'href') {
                // A data: address can be megabytes; selectors test how an
                // address begins, or a short part of it.
                const value = attributes[i].value.slice(0, 4096);
                if (!seenHrefs.has(value)) {
                    seenHrefs.add(value);
                    newHrefs.push(value);
                }
            }
        }
        const list = element.classList;
        if (!list)
            return;
        for (let i = 0; i < list.length; ++i) {
            const name = list[i];
            if (!seenClasses.has(name)) {
                seenClasses.add(name);
                newClasses.push(name);
            }
        }
    }

    function flush() {
        if (newClasses.length === 0 && newIds.length === 0 && newAttributes.length === 0
            && newHrefs.length === 0)
            return;
        // The program reads at most MAX_NAMES of each kind from one message.
        for (let at = 0; at < Math.max(newClasses.length, newIds.length, newAttributes.length,
                                       newHrefs.length); at += MAX_NAMES) {
            send({u: location.href, c: newClasses.slice(at, at + MAX_NAMES),
                  i: newIds.slice(at, at + MAX_NAMES), a: newAttributes.slice(at, at + MAX_NAMES),
                  h: newHrefs.slice(at, at + MAX_NAMES)});
        }
        newClasses = [];
        newIds = [];
        newAttributes = [];
        newHrefs = [];
    }

    function survey(root) {
        if (root.nodeType !== 1)
            return;
        note(root);
        const found = root.getElementsByTagName('*');
        for (let i = 0; i < found.length; ++i)
            note(found[i]);
    }

    // Later changes are gathered and sent together, at most every 100 ms,
    // so a page that keeps changing costs one message per pause.
    let timer = 0;
    let pending = [];
    function later() {
        timer = 0;
        const nodes = pending;
        pending = [];
        for (const node of nodes)
            survey(node);
        flush();
    }
    const watcher = new MutationObserver(records => {
        for (const record of records) {
            if (record.type === 'attributes')
                note(record.target);
            else
                for (const node of record.addedNodes)
                    pending.push(node);
        }
        if (!timer)
            timer = setTimeout(later, 100);
    });

    let surveying = false;
    function startSurvey() {
        if (surveying)
            return;
        surveying = true;
        const start = () => {
            survey(document.documentElement);
            flush();
            watcher.observe(document.documentElement, {
                childList: true, subtree: true, attributes: true,
                attributeFilter: ['class', 'id', 'href'],
            });
        };
        // The look at the whole document waits until the page is idle (or
        // a second at most), so it never holds up the page's own loading;
        // what it finds is hidden a moment later.
        const soon = () => requestIdleCallback(start, {timeout: 1000});
        if (document.readyState === 'loading')
            document.addEventListener('DOMContentLoaded', soon, {once: true});
        else
            soon();
    }

    function apply(data) {
        hide(data.s);
        if (data.k)
            startSurvey();
    }

    // ---- Answers ----------------------------------------------------------
    const href = location.href;
    function isMine(forHref) {
        return forHref === href || forHref === location.href;
    }

    function forward(forHref, data) {
        let origin;
        try {
            origin = new URL(forHref).origin;
        } catch (e) {
            return;
        }
        if (origin === 'null')
            return;
        const message = {qzHiding: QZ_CHANNEL, u: forHref, s: data.s, k: !!data.k};
        const walk = parent => {
            for (let i = 0; i < parent.frames.length; ++i) {
                const frame = parent.frames[i];
                try {
                    frame.postMessage(message, origin);
                } catch (e) {
                }
                walk(frame);
            }
        };
        walk(window);
    }

    const state = {
        take(forHref, data) {
            if (isMine(forHref))
                apply(data);
            else if (inTop)
                forward(forHref, data);
        },
    };
    Object.defineProperty(window, '__qzHiding', {value: state});

    if (!inTop) {
        // Only the main frame's hiding script passes answers on.
        addEventListener('message', event => {
            const data = event.data;
            if (event.source === window.top && data && data.qzHiding === QZ_CHANNEL
                && isMine(data.u))
                apply(data);
        });
    }

    const entry = QZ_HIDING[location.hostname];
    if (entry)
        apply(entry);
    else if (location.hostname)
        send({u: location.href, page: true});
})();

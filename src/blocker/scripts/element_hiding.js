// Element hiding in one document. Runs in the program's own script world,
// as soon as the document exists, in every frame (or later, run by the
// program, in a main document the engine left without it); the program
// puts before it a table from host name to what hides there, its channel
// token and bounds:
//   const QZ_HIDING = {"<host>": {s: [selectors], k: <bool>}, ...};
//   const QZ_CHANNEL = "<token>";
//   const QZ_MAX_NAMES = <names of each kind the program reads per message>;
//   const QZ_MAX_MESSAGE = <characters of the longest message it reads>;
//   const QZ_MAX_NAME = <characters kept of a class name, id or attribute>;
//   const QZ_MAX_HREF = <characters kept of a link address>;
//   const QZ_MAX_URL = <characters kept of the document's own address>;
// `s` is hidden by one style element, which also covers whatever the page
// adds later. With `k`, the class names, ids and attribute names met in the
// document are sent back, and the generic selectors they call for come
// back.
//
// Messages to the program are console messages starting with the token,
// which the page's own scripts never see: it is in no message, no element
// and no value of the page's world. Each ask carries a nonce of its own,
// and an answer is taken only for a nonce this document is waiting on, and
// only once. The program answers in the main frame only
// (__qzHiding.take); an answer for another frame is posted to the frames
// of that frame's origin with its nonce, which only the frame that asked
// (and the pages of its own origin, which reach into it anyway) can know,
// so no page can hide anything in a frame of another site. A frame the
// table does not name (its host was not known when the table was written,
// or the table was not yet in place when the document was created) asks
// for its own entry.
(function () {
    'use strict';
    if (window.__qzHiding)
        return;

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

    // The document's address as it was created: its rules are looked up
    // for it once, whatever the page later does with its history.
    const href = location.href.slice(0, QZ_MAX_URL);
    const origin = location.origin;

    // Nonces of the asks not answered yet. A document that keeps asking
    // with no answer (names that call for nothing) forgets the oldest.
    const MAX_WAITING = 256;
    const waitingOn = new Set();
    function newNonce() {
        const words = new Uint32Array(4);
        crypto.getRandomValues(words);
        return Array.from(words, word => word.toString(16).padStart(8, '0')).join('');
    }
    function ask(message) {
        const nonce = newNonce();
        waitingOn.add(nonce);
        if (waitingOn.size > MAX_WAITING)
            waitingOn.delete(waitingOn.values().next().value);
        message.n = nonce;
        message.u = href;
        message.o = origin;
        console.debug(QZ_CHANNEL + JSON.stringify(message));
    }
    // Applies an answer meant for this document; false for any other.
    function answered(nonce, data) {
        if (typeof nonce !== 'string' || !waitingOn.delete(nonce))
            return false;
        apply(data);
        return true;
    }

    // ---- Names met in the document, for the generic selectors ---------
    // Names are cut to a bound: a selector names a short class or id, and
    // tests how an address begins or a short part of it; a page's long
    // names would cost the program their length in every message.
    const seen = {c: new Set(), i: new Set(), a: new Set(), h: new Set()};
    const queued = {c: [], i: [], a: [], h: []};
    function queue(kind, name, bound) {
        if (typeof name !== 'string' || !name)
            return;
        name = name.slice(0, bound);
        if (!seen[kind].has(name)) {
            seen[kind].add(name);
            queued[kind].push(name);
        }
    }

    function note(element) {
        queue('i', element.id, QZ_MAX_NAME);
        const attributes = element.attributes;
        for (let i = 0; i < attributes.length; ++i) {
            const name = attributes[i].name;
            queue('a', name, QZ_MAX_NAME);
            if (name === 'href')
                queue('h', attributes[i].value, QZ_MAX_HREF);
        }
        const list = element.classList;
        if (!list)
            return;
        for (let i = 0; i < list.length; ++i)
            queue('c', list[i], QZ_MAX_NAME);
    }

    // One message at a time, at most every 100 ms, within the bounds the
    // program reads; what does not fit waits for the next one. A page that
    // keeps making new names costs the program one bounded message per
    // pause.
    const BUDGET = QZ_MAX_MESSAGE - QZ_MAX_URL - 1024;
    let flushTimer = 0;
    function flush() {
        flushTimer = 0;
        let budget = BUDGET;
        const message = {};
        let left = false;
        let any = false;
        for (const kind of ['c', 'i', 'a', 'h']) {
            const names = queued[kind];
            let taken = 0;
            while (taken < names.length && taken < QZ_MAX_NAMES) {
                const cost = JSON.stringify(names[taken]).length + 1;
                if (cost > budget)
                    break;
                budget -= cost;
                ++taken;
            }
            message[kind] = names.splice(0, taken);
            any = any || taken > 0;
            left = left || names.length > 0;
        }
        if (any)
            ask(message);
        if (left)
            flushTimer = setTimeout(flush, 100);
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
        if (!flushTimer)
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
            if (!flushTimer)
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
    const inTop = window === window.top;

    // An answer for another frame goes to every frame of its origin; only
    // the one waiting on the nonce takes it.
    function forward(nonce, toOrigin, data) {
        if (typeof toOrigin !== 'string' || toOrigin === 'null' || !toOrigin)
            return;
        const message = {qzHidingAnswer: nonce, s: data.s, k: !!data.k};
        const walk = parent => {
            for (let i = 0; i < parent.frames.length; ++i) {
                const frame = parent.frames[i];
                try {
                    frame.postMessage(message, toOrigin);
                } catch (e) {
                }
                walk(frame);
            }
        };
        walk(window);
    }

    const state = {
        take(nonce, toOrigin, data) {
            if (!answered(nonce, data) && inTop)
                forward(nonce, toOrigin, data);
        },
    };
    Object.defineProperty(window, '__qzHiding', {value: state});

    if (!inTop) {
        // Only the main frame's hiding script passes answers on.
        addEventListener('message', event => {
            const data = event.data;
            if (event.source === window.top && data && typeof data === 'object')
                answered(data.qzHidingAnswer, data);
        });
    }

    const entry = QZ_HIDING[location.hostname];
    if (entry)
        apply(entry);
    else if (location.hostname)
        ask({page: true});
})();

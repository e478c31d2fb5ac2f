// Helpers for the checks of the page-script cases. A check is the body of
// an async function run after the page scripts; it calls expect() and the
// runner reports every failed expectation.
var failures = [];

function expect(condition, message) {
    if (!condition)
        failures.push(message);
}

function $(selector) {
    return document.querySelector(selector);
}

function count(selector) {
    return document.querySelectorAll(selector).length;
}

function byId(id) {
    return document.getElementById(id);
}

function expectGone(ids) {
    ids.forEach(function (id) {
        expect(!byId(id), '#' + id + ' should be removed');
    });
}

function expectKept(ids) {
    ids.forEach(function (id) {
        expect(!!byId(id), '#' + id + ' should stay');
    });
}

function expectHidden(ids) {
    ids.forEach(function (id) {
        var element = byId(id);
        expect(!!element && getComputedStyle(element).display === 'none',
               '#' + id + ' should be in the page and hidden');
    });
}

function expectShown(ids) {
    ids.forEach(function (id) {
        var element = byId(id);
        expect(!!element && getComputedStyle(element).display !== 'none',
               '#' + id + ' should be shown');
    });
}

// Appends markup as the page would, in one mutation.
function add(html, parent) {
    var template = document.createElement('template');
    template.innerHTML = html;
    (parent || document.body).appendChild(template.content);
}

// Lets the observers answer the last change.
function settle() {
    return new Promise(function (resolve) {
        setTimeout(resolve, 0);
    });
}

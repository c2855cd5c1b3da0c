// The extension's background: the link to qavex and what the popup and the keyboard shortcut ask of
// it. Chromium runs it as a service worker (the other scripts imported here), Firefox as a
// background script with them loaded before it.
'use strict';

if (typeof importScripts === 'function' && typeof nacl === 'undefined')
    importScripts('lib/nacl-fast.min.js', 'link.js', 'filling.js');

const TabTexts = {
    notWeb: '这个网页不是 http 或 https 网址',
    noLogin: 'qavex 中没有这个网站的登录',
    manyLogins: '这个网站在 qavex 中有多个登录，请在 qavex 按钮的弹出窗口中选择',
};

function browserName() {
    const agent = navigator.userAgent;
    return /Firefox\//.test(agent) ? 'Firefox' : /Chromium\//.test(agent) ? 'Chromium' : 'Chrome';
}

async function tabOf(tabId) {
    if (tabId !== undefined)
        return chrome.tabs.get(tabId);
    const [tab] = await chrome.tabs.query({ active: true, currentWindow: true });
    return tab;
}

function isWeb(address) {
    return /^https?:\/\//i.test(address || '');
}

// What the popup and tests call; each answers { ok, error? , … } with words for the user.
const qavex = {
    async state() {
        const pairing = await qavexLink.stored();
        if (!pairing)
            return { ok: true, paired: false };
        const answer = await qavexLink.ask({ type: 'state' });
        return { ...answer, paired: !answer.unpaired };
    },
    pair() {
        return qavexLink.pair(browserName());
    },
    unlock() {
        return qavexLink.unlock();
    },
    async logins(tabId) {
        const tab = await tabOf(tabId);
        if (!tab || !isWeb(tab.url))
            return { ok: false, error: TabTexts.notWeb };
        return qavexLink.ask({ type: 'logins', url: tab.url });
    },
    categories() {
        return qavexLink.ask({ type: 'categories' });
    },
    async add(tabId, category) {
        const tab = await tabOf(tabId);
        if (!tab || !isWeb(tab.url))
            return { ok: false, error: TabTexts.notWeb };
        return qavexLink.ask({ type: 'add', title: tab.title || '', url: tab.url, category });
    },
    // The password comes at this moment, for the address the tab has now, and goes to that tab only.
    async fill(tabId, loginId) {
        const started = performance.now();
        const tab = await tabOf(tabId);
        if (!tab || !isWeb(tab.url))
            return { ok: false, error: TabTexts.notWeb };
        const login = await qavexLink.ask({ type: 'login', id: loginId, url: tab.url });
        if (!login.ok)
            return login;
        const timing = {};
        const status = await qavexFilling.fill(tab.id, tab.url, login, timing);
        login.password = '';
        // From the click to the fields holding the login, for the benchmark.
        return { ok: true, status, filledMs: timing.filled ? timing.filled - started : null };
    },
    async saveLogin(tabId, account, password, category) {
        const tab = await tabOf(tabId);
        if (!tab || !isWeb(tab.url))
            return { ok: false, error: TabTexts.notWeb };
        return qavexLink.ask({ type: 'saveLogin', url: tab.url, title: tab.title || '', account, password, category });
    },
    // The keyboard shortcut: the one stored login of the tab's site, filled.
    async fillOnly(tabId) {
        const logins = await qavex.logins(tabId);
        if (!logins.ok)
            return logins;
        if (logins.logins.length === 0)
            return { ok: false, error: TabTexts.noLogin };
        if (logins.logins.length > 1)
            return { ok: false, error: TabTexts.manyLogins };
        return qavex.fill(tabId, logins.logins[0].id);
    },
};
globalThis.qavex = qavex;

chrome.runtime.onMessage.addListener((message, sender, reply) => {
    const act = qavex[message && message.act];
    if (!act)
        return false;
    act(...(message.args || [])).then(reply, (error) => reply({ ok: false, error: String(error) }));
    return true;
});

chrome.commands.onCommand.addListener(async (command) => {
    if (command !== 'fill-login')
        return;
    const [tab] = await chrome.tabs.query({ active: true, currentWindow: true });
    const result = await qavex.fillOnly(tab && tab.id);
    const words = result.ok ? result.status : result.error;
    chrome.action.setBadgeText({ tabId: tab && tab.id, text: result.ok ? '✓' : '!' });
    chrome.action.setTitle({ tabId: tab && tab.id, title: 'qavex：' + words });
});

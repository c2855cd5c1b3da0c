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
    offerTitle: 'qavex：把刚才填写的登录保存到 qavex？',
    nothingToSave: '没有待保存的登录',
};

// Tabs qavex just filled, and with which account: their sending is not a login typed by hand.
const filledByUs = new Map();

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
        filledByUs.set(tab.id, { account: login.account, at: Date.now() });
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
    // A login the user sent by hand in a tab: offered for saving unless qavex already has that
    // account for the site. Kept in the browser's session storage (memory only) until answered.
    async captured(tab, account, password, title) {
        const ours = filledByUs.get(tab.id);
        if (!password || !isWeb(tab.url) || (ours && ours.account === account && Date.now() - ours.at < 15000))
            return { ok: true, offered: false };
        const known = await qavexLink.ask({ type: 'logins', url: tab.url });
        if (!known.ok || known.logins.some((login) => login.account === account))
            return { ok: true, offered: false };
        await chrome.storage.session.set({ ['offer' + tab.id]: { url: tab.url, title, account, password } });
        chrome.action.setBadgeText({ tabId: tab.id, text: '+' });
        chrome.action.setTitle({ tabId: tab.id, title: TabTexts.offerTitle });
        return { ok: true, offered: true };
    },
    // The offer of the tab, without the password.
    async offer(tabId) {
        const tab = await tabOf(tabId);
        const key = 'offer' + (tab && tab.id);
        const { [key]: offer } = await chrome.storage.session.get(key);
        return offer ? { ok: true, account: offer.account, url: offer.url } : { ok: true };
    },
    // The user's answer to the offer: yes keeps it in qavex, under `category` when the page is new.
    async answerOffer(tabId, yes, category) {
        const tab = await tabOf(tabId);
        const key = 'offer' + (tab && tab.id);
        const { [key]: offer } = await chrome.storage.session.get(key);
        await chrome.storage.session.remove(key);
        chrome.action.setBadgeText({ tabId: tab && tab.id, text: '' });
        if (!offer)
            return { ok: false, error: TabTexts.nothingToSave };
        if (!yes)
            return { ok: true };
        return qavexLink.ask({ type: 'saveLogin', url: offer.url, title: offer.title, account: offer.account,
                               password: offer.password, category });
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
    // The content script speaks only of what was sent in its own tab.
    if (message && message.act === 'captured') {
        if (!sender.tab || sender.id !== chrome.runtime.id)
            return false;
        qavex.captured(sender.tab, ...(message.args || [])).then(reply, () => reply({ ok: false }));
        return true;
    }
    const act = qavex[message && message.act];
    if (!act || !sender.url || !sender.url.startsWith(chrome.runtime.getURL('')))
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

// The link to qavex: native messaging to qavex-browser-host, which carries each message to the
// running qavex. After pairing, every message is sealed under the pairing's key (tweetnacl's
// secretbox, a fresh nonce each) with the time it was made; so is every answer.
'use strict';

const HostName = 'org.qavex.browser_host';
const Texts = {
    noHost: '未找到 qavex 的浏览器连接程序，请在终端运行 qavex --install-browser-host 后重新打开浏览器',
    hostGone: 'qavex 的浏览器连接程序已结束',
    noAnswer: 'qavex 没有回答',
    unopened: 'qavex 的回答无法验证',
    notPaired: '未配对',
};

const qavexLink = (() => {
    let port = null;
    let nextId = 1;
    const waiting = new Map();

    const base64 = (bytes) => btoa(String.fromCharCode(...bytes));
    const bytes = (text) => Uint8Array.from(atob(text || ''), (c) => c.charCodeAt(0));

    function connect() {
        if (port)
            return port;
        port = chrome.runtime.connectNative(HostName);
        port.onMessage.addListener((answer) => {
            const done = waiting.get(answer.requestId);
            if (done) {
                waiting.delete(answer.requestId);
                done(answer);
            }
        });
        port.onDisconnect.addListener(() => {
            const error = chrome.runtime.lastError;
            const words = error && /not found|not exist|no such native|找不到/i.test(error.message || '') ? Texts.noHost : Texts.hostGone;
            port = null;
            for (const done of waiting.values())
                done({ ok: false, error: words });
            waiting.clear();
        });
        return port;
    }

    // One message and its answer, unsealed.
    function send(message, timeoutMs = 0) {
        return new Promise((resolve) => {
            const requestId = nextId++;
            waiting.set(requestId, resolve);
            if (timeoutMs > 0) {
                setTimeout(() => {
                    if (waiting.delete(requestId))
                        resolve({ ok: false, error: Texts.noAnswer });
                }, timeoutMs);
            }
            try {
                connect().postMessage({ ...message, requestId });
            } catch (error) {
                waiting.delete(requestId);
                port = null;
                resolve({ ok: false, error: Texts.noHost });
            }
        });
    }

    async function stored() {
        const { pairing } = await chrome.storage.local.get('pairing');
        return pairing || null;
    }

    // The pairing: qavex asks its user; yes gives this extension the key, boxed for its key pair.
    async function pair(browserName) {
        const keys = nacl.box.keyPair();
        const answer = await send({
            type: 'pair',
            browser: browserName,
            extension: chrome.runtime.id,
            publicKey: base64(keys.publicKey),
        });
        if (!answer.ok)
            return answer;
        const key = nacl.box.open(bytes(answer.box), bytes(answer.nonce), bytes(answer.qavexKey), keys.secretKey);
        if (!key)
            return { ok: false, error: Texts.unopened };
        await chrome.storage.local.set({ pairing: { id: answer.pairing, key: base64(key) } });
        return { ok: true };
    }

    // A request of a paired extension, sealed; its answer opened.
    async function ask(request, timeoutMs = 10000) {
        const pairing = await stored();
        if (!pairing)
            return { ok: false, error: Texts.notPaired, unpaired: true };
        const key = bytes(pairing.key);
        const nonce = nacl.randomBytes(nacl.secretbox.nonceLength);
        const plain = new TextEncoder().encode(JSON.stringify({ ...request, time: Date.now() }));
        const answer = await send({
            type: 'sealed',
            pairing: pairing.id,
            nonce: base64(nonce),
            box: base64(nacl.secretbox(plain, nonce, key)),
        }, timeoutMs);
        if (!answer.ok) {
            if (answer.error === Texts.notPaired) {
                await chrome.storage.local.remove('pairing');
                answer.unpaired = true;
            }
            return answer;
        }
        const opened = nacl.secretbox.open(bytes(answer.box), bytes(answer.nonce), key);
        if (!opened)
            return { ok: false, error: Texts.unopened };
        return JSON.parse(new TextDecoder().decode(opened));
    }

    async function unlock() {
        const pairing = await stored();
        return send({ type: 'unlock', pairing: pairing ? pairing.id : '' });
    }

    return { pair, ask, unlock, stored, send };
})();

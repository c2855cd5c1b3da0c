// Filling a login into the tab with qavex's own login finder: the page scripts of qavex's browser
// window (page/*.js, the same files) are put into the tab's top document, then driven as qavex
// drives them: fill when the form is there, press its control, watch whether the login was sent,
// then the one-time code when the page asks for one. Frames are left alone.
'use strict';

const FillTexts = {
    noForm: '未找到登录框，未自动登录',
    moved: '网页已经离开，未填写',
    tooLong: '账号或密码超过输入框能容纳的长度，未填写',
    signUp: '这个网页只有注册表单，未填写',
    change: '这个网页只有修改密码的表单，未填写',
    heldCaptcha: '已填写，请输入图片验证码后登录',
    heldSms: '已填写，请输入短信验证码后登录',
    heldAccount: '已填写，请选择账号后登录',
    heldRequired: '已填写，还有必填项需要您填写',
    noControl: '已填写，未找到登录按钮，请手动登录',
    disabled: '已填写，登录按钮不可用，请手动登录',
    changed: '网页改动了已填写的内容，未提交',
    notSent: '已按下登录按钮，未看到网页提交登录信息',
    sent: '已提交登录信息',
    accountSent: '已提交账号，请在网页上继续',
    codeSent: '已提交登录信息和动态验证码',
    codeNotFilled: '已提交登录信息，动态验证码未能填写',
    cannotReach: '无法在这个网页中填写（浏览器不允许扩展访问它）',
};

const qavexFilling = (() => {
    const PageScripts = ['page/automation.js', 'page/loginform.js', 'page/login.js', 'page/onetimecode.js'];
    const FormWaitMs = 8000;
    const SentWaitMs = 4000;
    const CodeWaitMs = 8000;
    const PollMs = 100;
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

    // The origin the page script compares its document with, as qavex's window gives it.
    function originOf(address) {
        const url = new URL(address);
        const scheme = url.protocol.replace(':', '');
        const port = url.port ? Number(url.port) : scheme === 'https' ? 443 : scheme === 'http' ? 80 : -1;
        return { scheme, host: url.hostname.toLowerCase(), port };
    }

    // The stored identifier type is the digit of qavex's account dialog; the page scripts take
    // the kind's own number.
    const KindOfDigit = { 0: 1, 1: 0, 2: 3, 3: 2, 4: 4 };
    function fieldsOf(login, withValues) {
        const kind = (digit) => (digit in KindOfDigit ? KindOfDigit[digit] : -1);
        const fields = {
            accountId: login.accountId || '',
            passwordId: login.passwordId || '',
            fieldKind: login.idType === '' || login.idType === undefined ? -1 : kind(login.idType),
            buttonId: login.buttonId || '',
            buttonKind: login.buttonIdType === '' || login.buttonIdType === undefined ? -1 : kind(login.buttonIdType),
            buttonIndex: parseInt(login.buttonId, 10) || 0,
            buttonIsLink: !!login.controlType && login.controlType !== '按钮',
            hasAccount: !!login.account,
            hasPassword: !!login.password,
        };
        if (withValues) {
            fields.account = login.account;
            fields.password = login.password;
        }
        return fields;
    }

    // One operation of the page scripts in the tab's top document; undefined when the document
    // is gone or has no scripts of ours (a new document after a navigation).
    async function call(tabId, op, args) {
        try {
            const [result] = await chrome.scripting.executeScript({
                target: { tabId },
                func: (op, args) => (window.__qavex ? { v: window.__qavex.call({ op, args }).v } : { gone: true }),
                args: [op, args],
            });
            return result && result.result && !result.result.gone ? result.result.v : undefined;
        } catch (error) {
            return undefined;
        }
    }

    async function inject(tabId) {
        try {
            await chrome.scripting.executeScript({ target: { tabId }, files: PageScripts });
            // Which requests carry what was typed is seen in the page's own world.
            await chrome.scripting.executeScript({ target: { tabId }, world: 'MAIN', files: ['page/requestwatch.js'] });
            return true;
        } catch (error) {
            return false;
        }
    }

    function heldWords(why) {
        return { captcha: FillTexts.heldCaptcha, sms: FillTexts.heldSms, account: FillTexts.heldAccount }[why] ||
            FillTexts.heldRequired;
    }

    // Whether the press sent the login: the page script saw it, or the document was left.
    async function sentAfterPress(tabId) {
        const until = Date.now() + SentWaitMs;
        while (Date.now() < until) {
            const seen = await call(tabId, 'loginSent', []);
            if (seen === undefined || (seen && seen.seen))
                return true;
            await pause(PollMs);
        }
        return false;
    }

    async function fillCode(tabId, origin, code) {
        const until = Date.now() + CodeWaitMs;
        while (Date.now() < until) {
            // The code page is a new document: the scripts go into it once, not at every look.
            let filled = await call(tabId, 'codeFill', [origin, code]);
            if (filled === undefined && (await inject(tabId)))
                filled = await call(tabId, 'codeFill', [origin, code]);
            const r = filled && filled.r;
            if (r === 'filled') {
                const submitted = await call(tabId, 'codeSubmit', [origin]);
                return submitted === undefined || (submitted && submitted.r === 'submitted');
            }
            if (r && r !== 'waiting')
                return false;
            await pause(PollMs);
        }
        return false;
    }

    // Fills and sends `login` in tab `tabId`, whose address qavex checked it against; the words
    // that say what happened. `timing.filled` is set to the moment the fields held the login.
    async function fill(tabId, address, login, timing = {}) {
        const origin = originOf(address);
        if (!(await inject(tabId)))
            return FillTexts.cannotReach;
        const until = Date.now() + FormWaitMs;
        let answer;
        for (;;) {
            answer = (await call(tabId, 'loginFill', [origin, fieldsOf(login, true), 'any', true, true])) || {};
            if (answer.r !== 'waiting' || Date.now() > until)
                break;
            await pause(PollMs);
        }
        if (answer.r === 'moved')
            return FillTexts.moved;
        if (answer.r === 'refused')
            return FillTexts.tooLong;
        if (answer.r === 'held')
            return heldWords(answer.why);
        if (answer.r === 'waiting')
            return answer.why === 'signup' ? FillTexts.signUp : answer.why === 'change' ? FillTexts.change : FillTexts.noForm;
        if (answer.r !== 'filled' && answer.r !== 'account')
            return FillTexts.noForm;
        timing.filled = performance.now();
        const submitted = (await call(tabId, 'loginSubmit', [origin, fieldsOf(login, false)])) || {};
        const r = typeof submitted === 'object' ? submitted.r : submitted;
        if (r === 'moved')
            return FillTexts.moved;
        if (r === 'no-control')
            return FillTexts.noControl;
        if (r === 'invalid' || r === 'lost')
            return FillTexts.changed;
        if (r === 'disabled')
            return FillTexts.disabled;
        if (!(await sentAfterPress(tabId)))
            return FillTexts.notSent;
        if (answer.r === 'account')
            return FillTexts.accountSent;
        if (login.code)
            return (await fillCode(tabId, origin, login.code)) ? FillTexts.codeSent : FillTexts.codeNotFilled;
        return FillTexts.sent;
    }

    return { fill, originOf };
})();

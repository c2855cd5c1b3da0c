// qavex automatic login: finds the login form (by the bookmark's identifiers, or the way a careful
// password manager does without them), fills it and submits it. Every call names the origin qavex
// has checked; a document, or a frame, of any other origin is refused at the moment of the call, so
// a page that has gone elsewhere in between gets nothing. Runs beside automation.js.
(function () {
    'use strict';
    const qavex = window.__qavex;
    if (!qavex || qavex.loginReady)
        return;
    qavex.loginReady = true;
    const { findElement, clickLink, clickButton, setValue, lower } = qavex.lib;

    const SubmitHint = /log ?in|sign ?in|submit|next|continue|登录|登入|提交|下一步|继续|确定/i;
    // What a link or a styled block says when it is the login's control, white space left out.
    const LoginCaption = /^(登录|登入|立即登录|账号登录|马上登录|login|signin|submit|提交|下一步|next|continue)$/i;
    // Controls that show the password in clear, or open a menu: never the login's.
    const ToggleHint = /eye|reveal|toggle|visib|show|hide|显示|隐藏|查看|明文/i;
    // Where a page says what went wrong with a login.
    const ErrorPlaces = '[role=alert], [aria-live=assertive], [aria-live=polite], .error, .err, .errors, ' +
                        '[class*=error], [class*=Error], [class*=err-], [class*=err_], [class*=warn], [class*=tips], [class*=msg]';
    // The tab many Chinese login pages show beside the QR-code or text-message form they open on.
    const PasswordTab = /^(密码登录|账号密码登录|帐号密码登录|账号登录|帐号登录|用户名密码登录|使用密码登录|用密码登录|密码登入|passwordlogin|loginwithpassword|signinwithpassword|usepassword)$/i;
    const TabScanMs = 500;
    // The event the request watch in the page's own world sends when a request carries what was typed.
    const CarriedEvent = 'qavex-login-carried';
    const finder = qavex.lib.loginForm;

    // The fields filled by the last fill, waiting for the submit that checks them.
    let pending = null;

    function effectivePort(location) {
        if (location.port)
            return Number(location.port);
        return location.protocol === 'https:' ? 443 : location.protocol === 'http:' ? 80 : -1;
    }

    function onOrigin(doc, origin) {
        let location = null;
        try {
            location = doc.location;
        } catch (error) {
            return false;
        }
        if (!location || !origin || location.protocol !== origin.scheme + ':')
            return false;
        if (origin.scheme === 'file')
            return location.pathname === origin.path;
        return location.hostname === origin.host && effectivePort(location) === origin.port;
    }

    // A frame's document, or null when it is of another origin.
    function frameDocument(frame) {
        try {
            return frame.contentDocument;
        } catch (error) {
            return null;
        }
    }

    // The top document and its frames of the same origin, the top first; other frames are not entered.
    function documents(origin) {
        const found = [];
        const walk = doc => {
            if (!onOrigin(doc, origin))
                return;
            found.push(doc);
            for (const frame of doc.querySelectorAll('iframe, frame')) {
                const inner = frameDocument(frame);
                if (inner)
                    walk(inner);
            }
        };
        walk(document);
        return found;
    }

    function isPasswordInput(element) {
        return finder.isPasswordInput(element);
    }

    function isShown(element) {
        return finder.canSee(element);
    }

    function isTypable(element) {
        return !element.disabled && !element.readOnly;
    }

    // Where a field stands: 'ok', 'missing', 'hidden', or 'unusable' (disabled, read-only, or a
    // password that would land in something other than a password input).
    function fieldState(element, isPassword) {
        if (!element)
            return 'missing';
        if (isPassword && !isPasswordInput(element))
            return 'unusable';
        if (!isShown(element))
            return 'hidden';
        return isTypable(element) ? 'ok' : 'unusable';
    }

    function usable(element, isPassword) {
        return fieldState(element, isPassword) === 'ok';
    }

    // The form by the stored identifiers: the first document in which one of them names an element.
    function identifiedForm(login, docs) {
        for (const doc of docs) {
            const account = login.accountId ? findElement(login.accountId, login.fieldKind, doc) : null;
            const password = login.passwordId ? findElement(login.passwordId, login.fieldKind, doc) : null;
            if (account || password)
                return { doc, account, password };
        }
        return { doc: null, account: null, password: null };
    }

    function hasPasswordField(doc) {
        return finder.groups(doc).some(group => group.inputs.some(element => isPasswordInput(element) && isShown(element)));
    }

    function isSubmitter(element) {
        const tag = lower(element.tagName);
        return (tag === 'button' && lower(element.type) === 'submit') ||
               (tag === 'input' && ['submit', 'image'].includes(lower(element.type)));
    }

    function isButtonLike(element) {
        const tag = lower(element.tagName);
        return tag === 'button' || lower(element.getAttribute('role')) === 'button' ||
               (tag === 'input' && ['submit', 'image', 'button'].includes(lower(element.type)));
    }

    function caption(element) {
        return [element.innerText, element.value, element.getAttribute('aria-label'), element.id,
                element.name].join(' ');
    }

    // "登 录" is 登录: captions are compared with their white space left out.
    function squeezed(text) {
        return String(text || '').replace(/\s+/g, '');
    }

    function readsLikeSubmit(element) {
        return SubmitHint.test(squeezed(caption(element)));
    }

    function isToggleOrMenu(element) {
        if (['aria-haspopup', 'aria-expanded', 'aria-pressed'].some(name => element.hasAttribute(name)))
            return true;
        const said = caption(element) + ' ' + (element.getAttribute('class') || '');
        return ToggleHint.test(said) && !readsLikeSubmit(element);
    }

    // A link or a styled block that says nothing but "登录" is pressed as a button would be.
    function isLoginBlock(element) {
        const tag = lower(element.tagName);
        return !['button', 'input'].includes(tag) && lower(element.getAttribute('role')) !== 'button' &&
               LoginCaption.test(squeezed(element.innerText));
    }

    function commonAncestor(elements) {
        let node = elements.length ? elements[0].parentElement : null;
        while (node && !elements.every(element => node.contains(element)))
            node = node.parentElement;
        return node;
    }

    // What a user would press after the fields: their form's submit control, else the nearest
    // control after the last of them in the login's own container (one that reads like a login
    // first); never one that shows the password or opens a menu. Null when there is none.
    function submitControlAfter(field, fields) {
        if (field.form) {
            const inForm = Array.from(field.form.elements)
                               .find(element => isSubmitter(element) && isShown(element) && !isToggleOrMenu(element));
            if (inForm)
                return inForm;
        }
        const after = Array.from(field.ownerDocument.querySelectorAll(
                          'button, input, [role=button], a, [class*=btn], [class*=Btn], [class*=button]'))
                          .filter(element => (isButtonLike(element) || isLoginBlock(element)) && isShown(element) &&
                                             !isToggleOrMenu(element) &&
                                             (!element.form || element.form === field.form) &&
                                             (field.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING));
        for (let scope = commonAncestor(fields && fields.length ? fields : [field]); scope; scope = scope.parentElement) {
            const inside = after.filter(element => scope.contains(element));
            if (inside.length)
                return inside.find(readsLikeSubmit) || inside.find(isButtonLike) || null;
        }
        return null;
    }

    function holds(element, value) {
        const squeeze = text => String(text).replace(/\s/g, '');
        return element.isConnected && isShown(element) &&
               (element.value === value || squeeze(element.value) === squeeze(value));
    }

    // One look at the page: fill the form when it is all there. Only a call that types carries the
    // account and password (`typing`); a look without them answers 'ready' where it would type.
    // Answers
    //   {r: 'moved'}                the top document is not of the origin checked
    //   {r: 'ready'}                (a look) the form is there to be filled
    //   {r: 'filled'}               every field with an identifier (or the detected form) filled
    //   {r: 'account'}              only the account field, filled: the first of two steps
    //   {r: 'waiting', why}         not yet: 'missing', 'hidden', 'unusable' or 'account-only'
    // A page opening on a QR-code or text-message form is switched, once, to its password form.
    function fillOrSwitch(origin, login, step, accountStepAllowed, typing) {
        const answer = fill(origin, login, step, accountStepAllowed, typing);
        if (answer.r === 'waiting' && ['missing', 'hidden', 'code'].includes(answer.why))
            pressPasswordTab(documents(origin));
        return answer;
    }

    let tabPressed = false;
    let tabScanned = 0;
    function pressPasswordTab(docs) {
        if (tabPressed || Date.now() - tabScanned < TabScanMs)
            return;
        tabScanned = Date.now();
        for (const doc of docs) {
            for (const element of doc.querySelectorAll('a, button, li, span, div, label, [role=tab]')) {
                if (element.childElementCount > 2 || String(element.textContent).length > 24)
                    continue;
                if (PasswordTab.test(squeezed(element.innerText)) && isShown(element)) {
                    tabPressed = true;
                    element.click();
                    return;
                }
            }
        }
    }

    function fill(origin, login, step, accountStepAllowed, typing) {
        pending = null;
        const docs = documents(origin);
        if (!docs.length)
            return { r: 'moved' };
        const hasAccount = !!login.hasAccount;
        const hasPassword = !!login.hasPassword;
        const identified = login.accountId !== '' || login.passwordId !== '';
        if (!identified && !hasAccount && !hasPassword) {
            if (!typing)
                return { r: 'ready' };
            // Nothing to type: only the stored control is pressed.
            pending = { doc: document, fields: [], step: 'login' };
            return { r: 'filled' };
        }
        if (identified && login.fieldKind < 0)
            return { r: 'waiting', why: 'missing' };
        const form = identified ? identifiedForm(login, docs) : finder.find(docs);
        // Only a login form gets the login: a page of sign-up, password-change or code forms none.
        if (!identified && !form.doc)
            return { r: 'waiting', why: form.why };
        // A found password field with no account field before it is a page that knows the account
        // already (the second step, or a returning user's page): the password alone is sent.
        const accountUnasked = identified ? !login.accountId : form.password && !form.account;
        const accountState = accountUnasked ? 'none' : fieldState(form.account, false);
        const passwordState = identified && !login.passwordId ? 'none' : fieldState(form.password, true);
        const wantsPassword = !identified ? hasPassword : passwordState !== 'none';

        const fields = [];
        if (step === 'password' || !wantsPassword) {
            // The account may be asked again beside the password; it is filled when it is there.
            if (wantsPassword && passwordState !== 'ok')
                return { r: 'waiting', why: passwordState };
            if (!wantsPassword && accountState !== 'ok')
                return { r: 'waiting', why: accountState };
            if (accountState === 'ok' && hasAccount)
                fields.push({ element: form.account, value: login.account });
            if (wantsPassword)
                fields.push({ element: form.password, value: login.password });
        } else if (passwordState === 'ok' && ['ok', 'none'].includes(accountState)) {
            // A field the page filled itself (a remembered account) is left as it is when the
            // bookmark holds no account.
            if (accountState === 'ok' && hasAccount)
                fields.push({ element: form.account, value: login.account });
            fields.push({ element: form.password, value: login.password });
        } else if (accountState === 'ok' && ['missing', 'hidden'].includes(passwordState) && hasPassword &&
                   !docs.some(hasPasswordField)) {
            // A page with some other password field is a one-page form whose password identifier
            // is out of date: sending it now would send it without the password.
            if (!accountStepAllowed)
                return { r: 'waiting', why: 'account-only' };
            if (!typing)
                return { r: 'ready' };
            if (tooLong({ element: form.account, value: login.account }))
                return { r: 'refused', why: 'too-long' };
            setValue(form.account, login.account);
            pending = { doc: form.doc, fields: [{ element: form.account, value: login.account }], step: 'account' };
            return { r: 'account' };
        } else {
            return { r: 'waiting', why: accountState === 'ok' || accountState === 'none' ? passwordState : accountState };
        }
        if (!typing)
            return { r: 'ready' };
        // A value the field cannot hold whole would be cut and sent wrong: the form is left alone.
        if (fields.some(field => tooLong(field)))
            return { r: 'refused', why: 'too-long' };
        for (const field of fields)
            setValue(field.element, field.value);
        // A picture code, a text-message code or an account nobody could choose stays for the
        // user: the form is filled, never sent half done.
        const anchor = form.password || form.account;
        const group = form.group || (anchor ? finder.groupOf(anchor) : null);
        const held = group && wantsPassword ? finder.leftToUser(group, form.password, fields.map(field => field.element)) : null;
        if (held)
            return { r: 'held', why: held };
        pending = { doc: form.doc, fields, step: 'login' };
        return { r: 'filled' };
    }

    // maxlength="0" holds nothing; without the attribute the limit reads -1.
    function tooLong(field) {
        const limit = field.element.maxLength;
        return limit >= 0 && String(field.value).length > limit;
    }

    // Texts the page shows where it tells what went wrong, as seen in `docs`.
    function errorTexts(docs) {
        const found = [];
        for (const doc of docs) {
            for (const element of doc.querySelectorAll(ErrorPlaces)) {
                const text = String(element.innerText || '').trim();
                if (text && text.length <= 120 && element.getClientRects().length &&
                    doc.defaultView.getComputedStyle(element).visibility === 'visible' &&
                    !Array.from(element.children).some(child => String(child.innerText || '').trim() === text))
                    found.push(text);
            }
        }
        return found;
    }

    // What shows that a press sent the login: the form's own submit that the page did not cancel,
    // a request carrying what was typed (told by the request watch in the page's world), or the
    // document being left. A request the page makes on its own (a poll, analytics) is none of these.
    // Watched from just before the press.
    let sent = null;
    function watchSending(doc) {
        if (sent)
            sent.stop();
        const view = doc.defaultView;
        const seen = { left: false, carried: false, submits: [], errors: errorTexts([doc]) };
        const onSubmit = event => seen.submits.push(event);
        const onLeave = () => { seen.left = true; };
        const onCarried = () => { seen.carried = true; };
        const views = view === window ? [view] : [view, window];
        view.addEventListener('submit', onSubmit, { capture: true });
        for (const type of ['beforeunload', 'pagehide'])
            view.addEventListener(type, onLeave, { capture: true });
        for (const target of views)
            target.addEventListener(CarriedEvent, onCarried);
        seen.stop = () => {
            view.removeEventListener('submit', onSubmit, { capture: true });
            for (const type of ['beforeunload', 'pagehide'])
                view.removeEventListener(type, onLeave, { capture: true });
            for (const target of views)
                target.removeEventListener(CarriedEvent, onCarried);
        };
        seen.seen = () => seen.left || seen.carried || seen.submits.some(event => !event.defaultPrevented);
        sent = seen;
    }

    function wasSent() {
        return { seen: !!sent && sent.seen() };
    }

    // Whether the page, after the login, asks for a one-time code.
    function asksCode(origin) {
        const docs = documents(origin);
        return { code: docs.length > 0 && finder.find(docs).why === 'code' };
    }

    // The addresses of the frames, seen on the page, that hold a document of another origin: a
    // login form there is out of this script's reach.
    function foreignFrames(origin) {
        const found = [];
        for (const doc of documents(origin)) {
            for (const frame of doc.querySelectorAll('iframe, frame')) {
                const box = frame.getBoundingClientRect();
                if (!frameDocument(frame) && frame.src && box.width >= 100 && box.height >= 60 && isShown(frame))
                    found.push(frame.src);
            }
        }
        return { frames: found };
    }

    // The page after a login was sent: whether it shows a login form again, asks for a code, and
    // what it says went wrong (texts that were not there before the press).
    function after(origin) {
        const docs = documents(origin);
        if (!docs.length)
            return { r: 'moved' };
        const found = finder.find(docs);
        const before = sent ? sent.errors : [];
        const error = found.doc ? errorTexts(docs).find(text => !before.includes(text)) || '' : '';
        return { r: 'seen', form: !!found.doc, code: found.why === 'code', error };
    }

    // The stored control, in the document of the fields: by id or name it must also be enabled.
    function clickStored(login, doc) {
        const kind = login.buttonKind;
        if (kind === 0 || kind === 1) {
            const element = findElement(login.buttonId, kind, doc);
            if (!element)
                return 'no-control';
            if (element.disabled)
                return 'disabled';
            element.click();
            return 'submitted';
        }
        const clicked = login.buttonIsLink ? clickLink(login.buttonId, kind, false, login.buttonIndex, doc)
                                           : clickButton(login.buttonId, kind, false, login.buttonIndex, doc);
        return clicked ? 'submitted' : 'no-control';
    }

    // Presses the control that sends what the last fill typed, after checking, in this same call,
    // that the document is still of the origin checked and every field still holds its value.
    //   {r: 'submitted'} | {r: 'invalid'} (pressed, but the page's checks refused the form)
    //   | {r: 'moved'} | {r: 'lost'} (refill) | {r: 'no-control'} | {r: 'disabled'}
    function submit(origin, login) {
        if (!pending)
            return { r: 'lost' };
        const { doc, fields, step } = pending;
        if (!onOrigin(document, origin) || !onOrigin(doc, origin))
            return { r: 'moved' };
        if (!fields.every(field => holds(field.element, field.value))) {
            pending = null;
            return { r: 'lost' };
        }
        const last = fields.length ? fields[fields.length - 1].element : null;
        if (step === 'login' && login.buttonId !== '') {
            if (login.buttonKind < 0)
                return { r: 'no-control' };
            const valid = isValid(last);
            watchSending(doc);
            const answer = clickStored(login, doc);
            if (answer !== 'submitted')
                return { r: answer };
            pending = null;
            return { r: valid ? 'submitted' : 'invalid' };
        }
        if (!last)
            return { r: 'no-control' };
        const answer = pressAfter(last, fields.map(field => field.element));
        if (answer === 'submitted' || answer === 'invalid')
            pending = null;
        return { r: answer };
    }

    // Presses what a user would after `field`, its form's own submit when nothing else is there:
    // 'submitted', 'invalid' (pressed, but the page's checks refuse the form), 'disabled' or 'no-control'.
    function pressAfter(field, fields) {
        const control = submitControlAfter(field, fields);
        if (control && control.disabled)
            return 'disabled';
        if (!control && !field.form)
            return 'no-control';
        const valid = isValid(field);
        watchSending(field.ownerDocument);
        if (control)
            control.click();
        else
            field.form.requestSubmit();
        return valid ? 'submitted' : 'invalid';
    }

    // A form the page's own checks refuse is not sent; the page then tells the user why.
    function isValid(field) {
        return !field || !field.form || field.form.noValidate || field.form.checkValidity();
    }

    // What the one-time code shares with the login: the same origins, presses and signs of sending.
    qavex.lib.login = {
        documents, onOrigin, watchSending, holds, pressAfter,
        sentSeen: () => !!sent && sent.seen(),
    };

    qavex.define({
        loginFill: fillOrSwitch,
        loginSubmit: submit,
        loginSent: wasSent,
        loginAsksCode: asksCode,
        loginAfter: after,
        loginFrames: foreignFrames,
    });
})();

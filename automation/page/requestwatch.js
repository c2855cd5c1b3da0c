// qavex request watch, run in the page's own world just before a login or a code is sent: a
// request (fetch, XMLHttpRequest, beacon) whose address or body carries what the user's fields
// hold is told to the login script by an event. Requests that carry none of it (a poll of a QR
// login, analytics) tell nothing. It reads the fields only when a request is made, keeps nothing,
// and passes every request on unchanged.
(function () {
    'use strict';
    const CarriedEvent = 'qavex-login-carried';
    const Mark = Symbol.for('qavex.requestWatch');
    const Typed = ['text', 'email', 'tel', 'number', 'password'];

    // A value this short could turn up in any request by chance (a poll's timestamp holds digits).
    function telling(value) {
        return /^\d*$/.test(value) ? value.length >= 6 : value.length >= 4;
    }

    // What the fields hold; a code typed a digit a box is looked for whole.
    function typedValues(view) {
        const values = [];
        let digits = '';
        for (const input of view.document.querySelectorAll('input')) {
            if (!Typed.includes(String(input.type).toLowerCase()))
                continue;
            if (input.maxLength === 1)
                digits += input.value;
            else if (telling(input.value))
                values.push(input.value);
        }
        if (telling(digits))
            values.push(digits);
        return values;
    }

    function spellings(value) {
        const spelled = [value, encodeURIComponent(value), JSON.stringify(value).slice(1, -1)];
        try {
            spelled.push(new URLSearchParams({ v: value }).toString().slice(2));
        } catch (error) {
            // A value URLSearchParams refuses is looked for as it is.
        }
        return spelled;
    }

    function bodyText(body) {
        if (typeof body === 'string')
            return body;
        try {
            if (body instanceof URLSearchParams)
                return body.toString();
            if (body instanceof FormData)
                return Array.from(body.entries(), ([key, value]) => typeof value === 'string' ? key + '=' + value : '').join('&');
        } catch (error) {
            // Bodies of other kinds (files, buffers) are not read.
        }
        return '';
    }

    function tell(view, parts) {
        try {
            const values = typedValues(view);
            const texts = parts.map(part => String(part || '')).filter(Boolean);
            if (values.some(value => spellings(value).some(spelled => texts.some(text => text.includes(spelled)))))
                view.dispatchEvent(new view.CustomEvent(CarriedEvent));
        } catch (error) {
            // The watch never stands in a request's way.
        }
    }

    function watch(view) {
        if (view[Mark])
            return;
        Object.defineProperty(view, Mark, { value: true });
        const addresses = new WeakMap();
        const prototype = view.XMLHttpRequest.prototype;
        const open = prototype.open;
        const send = prototype.send;
        prototype.open = function (method, address) {
            addresses.set(this, address);
            return open.apply(this, arguments);
        };
        prototype.send = function (body) {
            tell(view, [addresses.get(this), bodyText(body)]);
            return send.apply(this, arguments);
        };
        const fetch = view.fetch;
        if (fetch) {
            view.fetch = function (input, init) {
                tell(view, [typeof input === 'string' || input instanceof URL ? input : input && input.url,
                            bodyText(init && init.body)]);
                return fetch.apply(view, arguments);
            };
        }
        const beacon = view.navigator.sendBeacon;
        if (beacon) {
            view.navigator.sendBeacon = function (address, data) {
                tell(view, [address, bodyText(data)]);
                return beacon.apply(view.navigator, arguments);
            };
        }
    }

    const walk = view => {
        watch(view);
        for (let i = 0; i < view.frames.length; ++i) {
            try {
                if (view.frames[i].document)
                    walk(view.frames[i]);
            } catch (error) {
                // Frames of other origins are not entered.
            }
        }
    };
    walk(window);
})();

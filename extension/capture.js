// A login typed by hand: when a form with a filled password field is sent, what was typed goes to
// the extension's background, which offers to keep it in qavex (the user says yes in the popup).
// Nothing leaves the browser until then.
(function () {
    'use strict';
    if (window.__qavexExtensionCapture)
        return;
    window.__qavexExtensionCapture = true;

    const Typable = ['text', 'email', 'tel', ''];

    function accountBefore(form, password) {
        const fields = Array.from(form.querySelectorAll('input'));
        const at = fields.indexOf(password);
        for (let i = at - 1; i >= 0; --i) {
            const field = fields[i];
            if (Typable.includes((field.getAttribute('type') || '').toLowerCase()) && field.value)
                return field.value;
        }
        return '';
    }

    document.addEventListener('submit', (event) => {
        const form = event.target;
        if (!(form instanceof HTMLFormElement))
            return;
        const password = Array.from(form.querySelectorAll('input[type=password]')).find((field) => field.value);
        // Two filled password fields are a sign-up or a change, not a login.
        if (!password || form.querySelectorAll('input[type=password]').length > 1)
            return;
        chrome.runtime.sendMessage({
            act: 'captured',
            args: [accountBefore(form, password), password.value, document.title],
        });
    }, true);
})();

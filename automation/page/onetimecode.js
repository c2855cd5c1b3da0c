// qavex one-time codes: after the login, the page that asks for an authenticator's code (one field,
// or a box per digit) gets the code typed and sent. The same origin rule as the login holds: every
// call names the origin qavex has checked, and a document of any other gets nothing. Runs after
// login.js.
(function () {
    'use strict';
    const qavex = window.__qavex;
    if (!qavex || qavex.codeReady || !qavex.lib.login)
        return;
    qavex.codeReady = true;
    const { setValue } = qavex.lib;
    const finder = qavex.lib.loginForm;
    const login = qavex.lib.login;

    // The fields typed by the last fill, waiting for the press that checks them.
    let pending = null;

    // Where the first group that asks for a code takes it: its digit boxes in order, or its one field.
    function codeFields(docs) {
        for (const doc of docs) {
            for (const group of finder.groups(doc)) {
                if (group.inputs.some(element => finder.isPasswordInput(element) && finder.canSee(element)))
                    continue;
                const boxes = finder.digitBoxes(group);
                if (boxes.length >= 4)
                    return { doc, fields: boxes, textMessage: finder.isTextMessageField(boxes[0]) };
                const field = group.inputs.find(element => finder.isCodeField(element) && finder.canType(element));
                if (field)
                    return { doc, fields: [field], textMessage: finder.isTextMessageField(field) };
            }
        }
        return null;
    }

    //   {r: 'moved'} | {r: 'waiting'} (no code field yet) | {r: 'filled'}
    //   | {r: 'refused'} (the field or the boxes cannot hold this code: nothing typed)
    //   | {r: 'sms'} (the field asks for a code sent by text message: nothing typed)
    function fill(origin, code) {
        pending = null;
        const docs = login.documents(origin);
        if (!docs.length)
            return { r: 'moved' };
        const found = codeFields(docs);
        if (!found)
            return { r: 'waiting' };
        const { doc, fields } = found;
        // A code sent by text message is the user's: an authenticator's code would be wrong there.
        if (found.textMessage)
            return { r: 'sms' };
        const limit = fields[0].maxLength;
        if (fields.length > 1 ? fields.length !== code.length : limit > 0 && code.length > limit)
            return { r: 'refused' };
        const values = fields.length > 1 ? code.split('') : [code];
        // Many pages send the code themselves once its last digit is in: that counts as the press.
        login.watchSending(doc);
        fields.forEach((element, at) => setValue(element, values[at]));
        pending = { doc, fields: fields.map((element, at) => ({ element, value: values[at] })) };
        return { r: 'filled' };
    }

    // Presses what sends the code, once every field still holds its part; answers as the login's
    // submit does. A page that sent the code by itself is not pressed again.
    function submit(origin) {
        if (!pending)
            return { r: 'lost' };
        const { doc, fields } = pending;
        if (!login.onOrigin(document, origin) || !login.onOrigin(doc, origin))
            return { r: 'moved' };
        if (login.sentSeen()) {
            pending = null;
            return { r: 'submitted' };
        }
        if (!fields.every(field => login.holds(field.element, field.value))) {
            pending = null;
            return { r: 'lost' };
        }
        const answer = login.pressAfter(fields[fields.length - 1].element);
        if (answer === 'submitted' || answer === 'invalid')
            pending = null;
        return { r: answer };
    }

    qavex.define({
        codeFill: fill,
        codeSubmit: submit,
    });
})();

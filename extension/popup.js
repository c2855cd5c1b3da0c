// The toolbar popup: the logins of the tab's site, 添加到 qavex, pairing and unlocking.
'use strict';

const ask = (act, ...args) => chrome.runtime.sendMessage({ act, args });
// The tab the popup speaks of: the active one, or one named in its address (?tab=ID) when the popup's
// page is opened as a tab of its own.
const namedTab = Number(new URLSearchParams(location.search).get('tab')) || undefined;
const $ = (id) => document.getElementById(id);

function say(words, isError) {
    $('status').textContent = words || '';
    $('status').className = isError ? 'error' : '';
}

async function show() {
    for (const id of ['pairing', 'locked', 'site'])
        $(id).hidden = true;
    const state = await ask('state');
    if (!state.paired) {
        $('pairing').hidden = false;
        return say(state.ok ? '' : state.error, !state.ok);
    }
    if (state.locked) {
        $('locked').hidden = false;
        return say(state.error, true);
    }
    if (!state.ok)
        return say(state.error, true);
    $('site').hidden = false;
    const offer = await ask('offer', namedTab);
    $('offer').hidden = !offer.account && !offer.url;
    $('offertext').textContent = `把刚才在这个网页上填写的登录（账号：${offer.account || '无'}）保存到 qavex？`;
    const logins = await ask('logins', namedTab);
    const list = $('logins');
    list.textContent = '';
    if (!logins.ok)
        say(logins.error, true);
    for (const login of logins.logins || []) {
        const item = document.createElement('li');
        const button = document.createElement('button');
        button.textContent = login.account ? `${login.name}（${login.account}）` : login.name;
        button.addEventListener('click', async () => {
            say('正在登录…');
            const result = await ask('fill', namedTab, login.id);
            say(result.ok ? result.status : result.error, !result.ok);
        });
        item.append(button);
        list.append(item);
    }
    $('nologins').hidden = !logins.ok || (logins.logins || []).length > 0;
    const categories = await ask('categories');
    const select = $('category');
    select.textContent = '';
    for (const name of categories.categories || [])
        select.append(new Option(name, name));
    $('add').disabled = !select.options.length;
}

$('pair').addEventListener('click', async () => {
    say('请在 qavex 的窗口中回答是否允许配对…');
    const result = await ask('pair');
    if (!result.ok)
        return say(result.error, true);
    await show();
    say('已与 qavex 配对');
});
$('unlock').addEventListener('click', async () => {
    const result = await ask('unlock');
    say(result.ok ? '请在 qavex 的窗口中输入主密码，然后重新打开这个窗口' : result.error, !result.ok);
});
for (const [id, yes] of [['save', true], ['nosave', false]]) {
    $(id).addEventListener('click', async () => {
        const result = await ask('answerOffer', namedTab, yes, $('category').value);
        $('offer').hidden = true;
        say(result.ok ? (yes ? '已保存到 qavex' : '') : result.error, !result.ok);
    });
}
$('add').addEventListener('click', async () => {
    const result = await ask('add', namedTab, $('category').value);
    say(result.ok ? '已添加到 qavex' : result.error, !result.ok);
});
show();

// Makes the known answers of the extension's crypto (tweetnacl, as the extension ships it), for
// qavex's end to be checked against:  node make_vectors.js > vectors.json
const nacl = require('/usr/share/nodejs/tweetnacl/nacl-fast.js');
const bytes = (n, seed) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + seed) & 0xff);
const b64 = (a) => Buffer.from(a).toString('base64');
const message = new TextEncoder().encode('{"type":"logins","url":"https://例子.中国/登录","time":1765600000000}');
const key = bytes(32, 1), nonce = bytes(24, 2);
const extension = nacl.box.keyPair.fromSecretKey(bytes(32, 3));
const qavex = nacl.box.keyPair.fromSecretKey(bytes(32, 4));
const boxNonce = bytes(24, 5);
console.log(JSON.stringify({
    secretbox: { key: b64(key), nonce: b64(nonce), message: b64(message),
                 box: b64(nacl.secretbox(message, nonce, key)) },
    box: { extensionSecret: b64(extension.secretKey), extensionPublic: b64(extension.publicKey),
           qavexSecret: b64(qavex.secretKey), qavexPublic: b64(qavex.publicKey), nonce: b64(boxNonce),
           message: b64(key), box: b64(nacl.box(key, boxNonce, extension.publicKey, qavex.secretKey)) },
}, null, 2));

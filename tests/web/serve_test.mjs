// The page's small server: precompressed files as the browser accepts them, the right
// types, and nothing outside the site folder, whatever the request looks like.
//
//   node tests/web/serve_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve } from './browser.mjs';

// A site of two files, one with compressed copies, next to a file the server must not give.
const top = fs.mkdtempSync(path.join(os.tmpdir(), 'drumroll-serve-'));
const site = path.join(top, 'site');
fs.mkdirSync(site);
fs.writeFileSync(path.join(top, 'secret.txt'), 'not for the page');
fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>t</title>');
const wasm = Buffer.from('\0asm game bytes '.repeat(64));
fs.writeFileSync(path.join(site, 'game.wasm'), wasm);
fs.writeFileSync(path.join(site, 'game.wasm.gz'), zlib.gzipSync(wasm));
fs.writeFileSync(path.join(site, 'game.wasm.br'), zlib.brotliCompressSync(wasm));

// Raw requests: the path goes out exactly as written (no client-side clean-up of "..").
function get(url, pathAsIs, headers = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const req = http.request({ host: u.hostname, port: u.port, path: pathAsIs, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

const server = await serve(site);
try {
  const cases = [
    // [what, path, accept-encoding, status, content-encoding, content-type]
    ['the page for /', '/', '', 200, undefined, 'text/html; charset=utf-8'],
    ['brotli when accepted', '/game.wasm', 'gzip, deflate, br', 200, 'br', 'application/wasm'],
    ['gzip when brotli is not', '/game.wasm', 'gzip, deflate', 200, 'gzip', 'application/wasm'],
    ['plain when neither is', '/game.wasm', '', 200, undefined, 'application/wasm'],
    ['a query is not part of the file', '/game.wasm?v=3', '', 200, undefined, 'application/wasm'],
    ['a missing file', '/nothing.js', '', 404],
    ['a folder above the site', '/../secret.txt', '', 404],
    ['an escaped climb', '/%2e%2e/secret.txt', '', 404],
    ['an escaped slash climb', '/..%2fsecret.txt', '', 404],
    ['a broken escape', '/%zz', '', 404],
    ['a NUL in the path', '/index.html%00.wasm', '', 404],
  ];
  for (const [what, p, enc, status, encoding, type] of cases) {
    const r = await get(server.url, p, enc ? { 'accept-encoding': enc } : {});
    assert.equal(r.status, status, `${what}: status`);
    if (status !== 200) {
      assert.ok(!r.body.includes('not for the page'), `${what}: nothing of the outside file`);
      continue;
    }
    assert.equal(r.headers['content-encoding'], encoding, `${what}: encoding`);
    assert.equal(r.headers['content-type'], type, `${what}: type`);
    if (p.startsWith('/game.wasm')) {
      const body = encoding === 'br' ? zlib.brotliDecompressSync(r.body) : encoding === 'gzip' ? zlib.gunzipSync(r.body) : r.body;
      assert.deepEqual(body, wasm, `${what}: the file's bytes`);
    }
  }
  const post = await new Promise((resolve) => {
    const u = new URL(server.url);
    http.request({ host: u.hostname, port: u.port, path: '/', method: 'POST' }, (res) => resolve(res.statusCode)).end('x');
  });
  assert.equal(post, 405, 'only GET and HEAD');
  console.log('ok   the page server');
} finally {
  server.stop();
  fs.rmSync(top, { recursive: true, force: true });
}

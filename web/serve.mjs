// A small static server for the browser build: node web/serve.mjs SITE_FOLDER [PORT]
// Listens on 127.0.0.1 only. A file built with a .br or .gz copy next to it is sent
// compressed (Content-Encoding) when the browser accepts it. PORT 0 takes a free port;
// the address is printed either way.
import { createServer } from 'node:http';
import { promises as fs } from 'node:fs';
import path from 'node:path';

const root = path.resolve(process.argv[2] ?? 'build-web/site');
const port = Number(process.argv[3] ?? 8080);
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

async function fileFor(urlPath) {
  let rel;
  try {
    rel = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;  // not a path at all (a broken %-escape)
  }
  if (rel.includes('\0')) return null;
  if (rel.endsWith('/')) rel += 'index.html';
  const full = path.resolve(root, '.' + path.posix.normalize(rel));
  if (full !== root && !full.startsWith(root + path.sep)) return null;  // nothing above the site
  try {
    if ((await fs.stat(full)).isFile()) return full;
  } catch {}
  return null;
}

async function exists(f) {
  try {
    return (await fs.stat(f)).isFile();
  } catch {
    return false;
  }
}

const server = createServer(async (req, res) => {
  try {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405).end();
      return;
    }
    const file = await fileFor(req.url ?? '/');
    if (!file) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const accepts = String(req.headers['accept-encoding'] ?? '');
    let send = file, encoding = null;
    if (/\bbr\b/.test(accepts) && await exists(file + '.br')) [send, encoding] = [file + '.br', 'br'];
    else if (/\bgzip\b/.test(accepts) && await exists(file + '.gz')) [send, encoding] = [file + '.gz', 'gzip'];
    const body = await fs.readFile(send);
    const headers = {
      'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
      'Content-Length': body.length,
      // Always asked again; the service worker is what keeps files for offline play.
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch (e) {
    res.writeHead(500, { 'Content-Type': 'text/plain' }).end(String(e) + '\n');
  }
});

server.listen(port, '127.0.0.1', () => {
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
});

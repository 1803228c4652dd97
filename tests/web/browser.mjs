// Shared by the browser test and the browser benchmark: serving build-web/site on
// 127.0.0.1, starting Debian's Chromium headless through puppeteer-core, reading the game
// through its probe, and touching the canvas where a button is drawn.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const saveFolder = '/home/web_user/.local/share/drumroll';

// puppeteer-core from the folder tests/web/run installed it into (PUPPETEER_DIR).
export function loadPuppeteer() {
  const dir = process.env.PUPPETEER_DIR;
  if (!dir) throw new Error('PUPPETEER_DIR is not set (tests/web/run sets it)');
  return createRequire(path.join(dir, 'package.json'))('puppeteer-core');
}

export function findChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    for (const dir of (process.env.PATH ?? '').split(':')) {
      const f = path.join(dir, name);
      try {
        fs.accessSync(f, fs.constants.X_OK);
        return f;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH');
}

// Serves `site` on a free port of 127.0.0.1; resolves to { url, stop }.
export function serve(site) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(repo, 'web/serve.mjs'), site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve({ url: m[0], stop: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error(`server ended (${code})`)));
  });
}

export async function launch(puppeteer, extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'drumroll-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--no-default-browser-check',
    '--autoplay-policy=user-gesture-required', ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, userDataDir: profile, args });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// Every message the page logs, and its uncaught errors.
export function watch(page) {
  const log = [];
  page.on('console', (m) => log.push({ type: m.type(), text: m.text(), at: m.location()?.url ?? '' }));
  page.on('pageerror', (e) => log.push({ type: 'pageerror', text: String(e.message ?? e) }));
  page.on('requestfailed', (r) => log.push({ type: 'requestfailed', text: `${r.url()} ${r.failure()?.errorText}` }));
  return log;
}

export async function probe(page) {
  const text = await page.evaluate(() => (window.Module && Module.calledRun ? Module.ccall('drumroll_probe', 'string') : '{}'));
  return JSON.parse(text);
}

// Polls the probe (every 50 ms) until `test(state)` holds; throws after `seconds`.
export async function waitFor(page, what, test, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  let state = {};
  while (Date.now() < end) {
    state = await probe(page);
    if (test(state)) return state;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(state).slice(0, 600)}`);
}

export function findButton(state, op, arg) {
  return (state.buttons ?? []).find((b) => b.op === op && (arg === undefined || b.arg === arg));
}

// A point of the drawing buffer (pixels, y up) in the page's CSS pixels.
export async function toPage(page, state, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const [w, h] = state.screen;
  return { x: box.left + (x / w) * box.width, y: box.top + ((h - y) / h) * box.height };
}

// Waits for the button to be drawn where it stays (panels slide and grow in) and touches
// its middle with one finger.
export async function tapButton(page, op, arg, seconds = 20) {
  // At rest: the same box over at least three frames (a slow machine draws fewer frames
  // than the probe is read).
  let last = '', since = -1;
  const state = await waitFor(page, `the button ${op} ${arg ?? ''} at rest`, (s) => {
    const b = findButton(s, op, arg);
    const rect = b ? JSON.stringify(b.rect) : '';
    if (rect === '' || rect !== last) {
      last = rect;
      since = s.frame;
      return false;
    }
    return s.frame - since >= 3;
  }, seconds);
  const r = findButton(state, op, arg).rect;
  const p = await toPage(page, state, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
  await page.touchscreen.tap(p.x, p.y);
  return state;
}

// One finger across the middle of the screen, `dx` CSS pixels, in a quarter second.
export async function swipe(page, dx) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height * 0.6 };
  });
  await page.touchscreen.touchStart(box.x, box.y);
  for (let i = 1; i <= 6; ++i) {
    await page.touchscreen.touchMove(box.x + (dx * i) / 6, box.y);
    await new Promise((r) => setTimeout(r, 40));
  }
  await page.touchscreen.touchEnd();
}

// How many distinct colours (4 bits a channel, every 7th pixel) the page shows: a blank or
// one-colour canvas has a handful, a drawn screen dozens.
export async function colourCount(page) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    for (let i = 0; i < d.length; i += 4 * 7) colours.add(((d[i] >> 4) << 8) | ((d[i + 1] >> 4) << 4) | (d[i + 2] >> 4));
    return colours.size;
  }, png);
}

// Mean colour at a point of the page (CSS pixels), over a small square.
export async function colourAt(page, x, y) {
  const png = await page.screenshot({ encoding: 'base64', clip: { x: x - 4, y: y - 4, width: 8, height: 8 } });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let r = 0, gg = 0, b = 0;
    for (let i = 0; i < d.length; i += 4) { r += d[i]; gg += d[i + 1]; b += d[i + 2]; }
    const n = d.length / 4;
    return [r / n / 255, gg / n / 255, b / n / 255];
  }, png);
}

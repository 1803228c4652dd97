// The browser build's figures, next to their budgets: what a phone downloads (≤ 8 MB
// compressed), page load to the first main menu frame (≤ 3 s), and frames per second of an
// autopiloted forest run in headless Chromium at 1280 × 720. With --screens DIR it also
// photographs every screen at a phone's portrait and landscape sizes (390 × 844 and
// 844 × 390 CSS pixels at pixel ratio 3).
//
//   PUPPETEER_DIR=... node bench/web/web_bench.mjs SITE_FOLDER [--screens DIR] [--seconds N]
import fs from 'node:fs';
import path from 'node:path';
import {
  findButton, launch, loadPuppeteer, probe, serve, swipe, tapButton, waitFor, watch,
} from '../../tests/web/browser.mjs';

const argv = process.argv.slice(2);
const site = argv[0];
const screens = argv.includes('--screens') ? argv[argv.indexOf('--screens') + 1] : null;
const seconds = argv.includes('--seconds') ? Number(argv[argv.indexOf('--seconds') + 1]) : 20;
const row = (what, value, budget = '') => console.log(`${what.padEnd(44)} ${String(value).padStart(12)}  ${budget}`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = await serve(site);
const puppeteer = loadPuppeteer();

// Records, in the page, the time (since navigation) of the first frame that shows the menu.
async function markFirstMenuFrame(page) {
  await page.evaluateOnNewDocument(() => {
    const look = () => {
      if (window.Module && Module.calledRun && !window.firstMenuFrame) {
        const s = JSON.parse(Module.ccall('drumroll_probe', 'string'));
        if (s.scene === 'MainMenu' && (s.buttons ?? []).length > 0) window.firstMenuFrame = performance.now();
      }
      if (!window.firstMenuFrame) requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
}

async function loadFigures() {
  const { browser, close } = await launch(puppeteer);
  try {
    // Download: what the network carried on a first visit (compressed), from the browser's own count.
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({ width: 1280, height: 720, hasTouch: true });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    await markFirstMenuFrame(page);
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.firstMenuFrame > 0, { timeout: 30000 });
    row('first visit, bytes the page fetched', (bytes / 1048576).toFixed(2) + ' MB', '(budget ≤ 8 MB; compressed, as carried)');
    await ctx.close();

    // Load time: five first visits, each in a fresh profile context (no cache, no offline copy).
    const times = [];
    for (let i = 0; i < 5; ++i) {
      const c = await browser.createBrowserContext();
      const p = await c.newPage();
      await p.setViewport({ width: 1280, height: 720, hasTouch: true });
      await markFirstMenuFrame(p);
      await p.goto(server.url, { waitUntil: 'load' });
      await p.waitForFunction(() => window.firstMenuFrame > 0, { timeout: 30000 });
      times.push(await p.evaluate(() => window.firstMenuFrame));
      await c.close();
    }
    times.sort((a, b) => a - b);
    row('page load → first menu frame, median of 5', (times[2] / 1000).toFixed(2) + ' s', `(budget ≤ 3 s; ${times.map((t) => (t / 1000).toFixed(2)).join(' ')})`);
  } finally {
    await close();
  }
}

async function fps() {
  // Frames as fast as the page can draw them: no vsync, no frame rate limit.
  const { browser, close } = await launch(puppeteer, ['--disable-gpu-vsync', '--disable-frame-rate-limit']);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720, hasTouch: true });
    await page.goto(server.url + '?autopilot&seed=7', { waitUntil: 'load' });
    await waitFor(page, 'the forest run', (s) => s.scene === 'InfiniteRoll' && s.timeScale === 1, 60);
    await sleep(2000);
    const result = await page.evaluate((ms) => new Promise((resolve) => {
      let frames = 0;
      const t0 = performance.now();
      const tick = () => {
        ++frames;
        if (performance.now() - t0 < ms) requestAnimationFrame(tick);
        else resolve({ frames, ms: performance.now() - t0 });
      };
      requestAnimationFrame(tick);
    }), seconds * 1000);
    const state = await probe(page);
    row(`forest run, 1280×720, ${seconds} s, frames per second`, (result.frames / (result.ms / 1000)).toFixed(1), `(still in ${state.scene})`);
  } finally {
    await close();
  }
}

// Every screen a phone player meets, in one orientation.
async function photograph(dir, width, height) {
  const { browser, close } = await launch(puppeteer);
  const name = `${width}x${height}`;
  try {
    const page = await browser.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    const log = watch(page);
    const shot = async (label) => {
      await sleep(700);
      await page.screenshot({ path: path.join(dir, `${name}-${label}.png`) });
    };
    await page.goto(server.url, { waitUntil: 'load' });
    await waitFor(page, 'the menu', (s) => s.scene === 'MainMenu' && !!findButton(s, 'MainMenuManager.ActivateLevelCanvas'));
    await shot('01-menu');
    await tapButton(page, 'SettingsManager.SettingsMenuActivation');
    await shot('02-settings');
    await tapButton(page, 'SettingsManager.SettingsMenuDeActivation');
    await tapButton(page, 'MainMenuManager.GoToGarage');
    await waitFor(page, 'the garage', (s) => s.scene === 'Garage', 20);
    await shot('03-garage');
    await tapButton(page, 'GarageManager.BackMainMenu');
    await waitFor(page, 'the menu', (s) => s.scene === 'MainMenu' && !!findButton(s, 'MainMenuManager.ActivateLevelCanvas'), 20);
    await tapButton(page, 'MainMenuManager.ActivateLevelCanvas');
    await shot('04-levels');
    await tapButton(page, 'MainMenuManager.StartInfiniteGame', 'InfiniteRoll');
    await waitFor(page, 'the loading tip', (s) => s.loading === true && !!s.tip);
    await shot('05-loading');
    await waitFor(page, 'the forest', (s) => s.scene === 'InfiniteRoll', 30);
    let n = 6;
    for (const op of ['TutorialManager.FromInstruction1IntoInstruction2', 'TutorialManager.FromInstruction2IntoInstruction3',
      'TutorialManager.FromInstruction3IntoSettings', 'TutorialManager.CloseInstructionsAndSettings']) {
      await waitFor(page, op, (s) => !!findButton(s, op));
      await shot(`${String(n++).padStart(2, '0')}-tutorial`);
      await tapButton(page, op);
    }
    await sleep(600);
    await shot(`${String(n++).padStart(2, '0')}-countdown`);
    await waitFor(page, 'the run', (s) => s.timeScale === 1, 15);
    await swipe(page, -width / 4);
    await sleep(1500);
    await shot(`${String(n++).padStart(2, '0')}-run`);
    await tapButton(page, 'UIManager.PauseGame');
    await shot(`${String(n++).padStart(2, '0')}-pause`);
    await tapButton(page, 'UIManager.ResumeGame');
    // The death screen: the autopilot is off, so the drum dies of its draining health.
    await waitFor(page, 'the death screen', (s) => s.dead === true && !!findButton(s, 'UIManager.ReturnToMainMenu'), 180);
    await shot(`${String(n++).padStart(2, '0')}-dead`);
    await tapButton(page, 'UIManager.ReturnToMainMenu');
    await waitFor(page, 'the menu', (s) => s.scene === 'MainMenu' && !!findButton(s, 'MainMenuManager.QuitGame'), 30);
    await tapButton(page, 'MainMenuManager.QuitGame');
    await page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
    await shot(`${String(n++).padStart(2, '0')}-ended`);
    const bad = log.filter((m) => m.type === 'error' || m.type === 'pageerror');
    row(`screens at ${name} (pixel ratio 3)`, `${n - 1} shots`, bad.length ? `errors: ${JSON.stringify(bad)}` : 'no page errors');
  } finally {
    await close();
  }
}

try {
  let raw = 0, br = 0;
  for (const f of fs.readdirSync(site)) {
    if (/\.(br|gz)$/.test(f)) continue;
    raw += fs.statSync(path.join(site, f)).size;
    const b = path.join(site, f + '.br');
    br += fs.existsSync(b) ? fs.statSync(b).size : fs.statSync(path.join(site, f)).size;
  }
  row('download, brotli files as served', (br / 1048576).toFixed(2) + ' MB', `(budget ≤ 8 MB; ${(raw / 1048576).toFixed(2)} MB uncompressed)`);
  await loadFigures();
  await fps();
  if (screens) {
    fs.mkdirSync(screens, { recursive: true });
    await photograph(screens, 390, 844);
    await photograph(screens, 844, 390);
  }
} finally {
  server.stop();
}

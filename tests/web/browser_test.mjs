// The browser build end to end in Debian's Chromium, driven by touch events as a phone
// player meets it: the main menu drawn, PLAY, the forest card, the loading tip, the
// tutorial, the countdown, a swipe that changes the lane, pause (a save point); then a
// reload finds the save in IndexedDB, and the desktop game reads its bytes. The render
// scale chosen in the settings panel is kept beside the save and comes back too.
//
//   node tests/web/browser_test.mjs SITE_FOLDER DESKTOP_DRUMROLL
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  colourAt, colourCount, findButton, launch, loadPuppeteer, probe, saveFolder, serve, swipe, tapButton, toPage, waitFor, watch,
} from './browser.mjs';

const [site, desktop] = process.argv.slice(2);
assert.ok(site && fs.existsSync(path.join(site, 'index.html')), 'usage: browser_test.mjs SITE_FOLDER DESKTOP_DRUMROLL');
assert.ok(desktop && fs.existsSync(desktop), `no desktop game at ${desktop}`);

let current = '';
async function step(name, fn) {
  current = name;
  const t0 = Date.now();
  await fn();
  console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
}

// The game's own log of a first visit says once that there is no save yet; nothing else
// the page logs may be an error.
function errorsIn(log) {
  return log.filter((m) => {
    if (m.type === 'error' || m.type === 'pageerror' || m.type === 'requestfailed') return true;
    return /^error:/i.test(m.text) && !/^error: Save file not found/.test(m.text);
  });
}

const server = await serve(site);
const { browser, close } = await launch(loadPuppeteer());
let failed = false;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720, hasTouch: true });
  const log = watch(page);
  page.on('console', (m) => { if (m.type() === 'error') console.log(`  [${current}] ${m.text()}`); });
  const readSave = () => page.evaluate((f) => {
    try {
      return Array.from(Module.FS.readFile(f + '/playerData.data'));
    } catch (e) {
      return null;
    }
  }, saveFolder);

  const readDisplay = () => page.evaluate((f) => {
    try {
      return Module.FS.readFile(f + '/display.cfg', { encoding: 'utf8' });
    } catch (e) {
      return null;
    }
  }, saveFolder);

  await step('the main menu is drawn', async () => {
    await page.goto(server.url, { waitUntil: 'load' });
    const state = await waitFor(page, 'the main menu', (s) => s.scene === 'MainMenu' && !!findButton(s, 'MainMenuManager.ActivateLevelCanvas'));
    await new Promise((r) => setTimeout(r, 500));
    assert.ok(await colourCount(page) > 20, 'the menu draws more than a few colours');
    // PLAY is a red button: the pixels under its middle are red, not the dark background.
    const r = findButton(state, 'MainMenuManager.ActivateLevelCanvas').rect;
    const mid = await toPage(page, state, (r[0] + r[2]) / 2, r[1] + (r[3] - r[1]) * 0.15);
    const [red, green, blue] = await colourAt(page, mid.x, mid.y);
    assert.ok(red > 0.45 && red > green + 0.25 && red > blue + 0.25, `PLAY is drawn red (${[red, green, blue].map((v) => v.toFixed(2))})`);
    assert.equal(await readSave(), null, 'a first visit has no save');
  });

  await step('the settings panel\'s render scale takes a tap and is kept in IndexedDB', async () => {
    await page.evaluate(() => {
      window.drumrollSaves = 0;
      Module.onSaved = () => ++window.drumrollSaves;
    });
    assert.equal((await probe(page)).renderScale, 1, 'full size at first');
    await tapButton(page, 'SettingsManager.SettingsMenuActivation');
    await tapButton(page, 'RenderScaleSetting.PreviousRenderScale');
    await waitFor(page, 'the render scale at 90 %', (s) => Math.abs(s.renderScale - 0.9) < 1e-4, 5);
    await page.waitForFunction(() => window.drumrollSaves > 0, { polling: 100, timeout: 10000 });
    assert.equal(await readDisplay(), 'render-scale 0.9\n', 'display.cfg in the data folder');
    assert.equal(await readSave(), null, 'the render scale is not in the save');
    await tapButton(page, 'SettingsManager.SettingsMenuDeActivation');
  });

  await step('PLAY (sound running), then the forest card, shows the loading tip', async () => {
    await tapButton(page, 'MainMenuManager.ActivateLevelCanvas');
    // The game's sound plays through Web Audio once the page has been touched.
    await page.waitForFunction(() => Module.SDL2?.audioContext?.state === 'running', { timeout: 5000 });
    await tapButton(page, 'MainMenuManager.StartInfiniteGame', 'InfiniteRoll');
    const state = await waitFor(page, 'the loading tip', (s) => s.loading === true && typeof s.tip === 'string' && s.tip.length > 0);
    assert.equal(state.scene, 'MainMenu');
    assert.ok(await colourCount(page) > 5, 'the loading screen is drawn');
  });

  await step('the tutorial, then the countdown', async () => {
    await waitFor(page, 'the forest level', (s) => s.scene === 'InfiniteRoll', 30);
    for (const op of ['TutorialManager.FromInstruction1IntoInstruction2', 'TutorialManager.FromInstruction2IntoInstruction3',
      'TutorialManager.FromInstruction3IntoSettings', 'TutorialManager.CloseInstructionsAndSettings']) {
      const before = await tapButton(page, op);
      assert.equal(before.timeScale, 0, `the game waits while the tutorial shows (${op})`);
    }
    // The countdown runs on real time while the game stands still, then the run starts.
    const counting = await probe(page);
    assert.equal(counting.timeScale, 0, 'the countdown holds the game');
    await waitFor(page, 'the run after the countdown', (s) => s.timeScale === 1, 15);
  });

  await step('a swipe changes the lane', async () => {
    const before = await probe(page);
    assert.equal(typeof before.lane, 'number');
    await swipe(page, -320);
    const after = await waitFor(page, 'the drum in another lane', (s) => Math.abs(s.lane - before.lane) > 4.4, 5);
    assert.ok(Math.abs(Math.abs(after.lane - before.lane) - 4.5) < 0.05, `one lane is 4.5 apart (${before.lane} → ${after.lane})`);
    assert.ok(await colourCount(page) > 40, 'the run draws the world');
  });

  await step('boost held with one finger while another swipes', async () => {
    const state = await waitFor(page, 'the boost button', (s) => !!findButton(s, 'button:BoostButton'));
    const r = findButton(state, 'button:BoostButton').rect;
    const at = await toPage(page, state, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    const boost = await page.touchscreen.touchStart(at.x, at.y);
    const held = await waitFor(page, 'boost held', (s) => s.boostHeld === true, 5);
    await new Promise((res) => setTimeout(res, 300));
    // The second finger swipes the other way across the middle while the first stays down.
    const box = await page.evaluate(() => {
      const c = document.getElementById('canvas').getBoundingClientRect();
      return { x: c.left + c.width * 0.4, y: c.top + c.height * 0.5 };
    });
    const finger = await page.touchscreen.touchStart(box.x, box.y);
    for (let i = 1; i <= 6; ++i) {
      await finger.move(box.x + (320 * i) / 6, box.y);
      await new Promise((res) => setTimeout(res, 40));
    }
    await finger.end();
    const moved = await waitFor(page, 'a lane change while boosting', (s) => Math.abs(s.lane - held.lane) > 4.4, 5);
    assert.equal(moved.boostHeld, true, 'the boost finger is still down');
    assert.ok(moved.boostLeft < held.boostLeft, `boosting used its storage (${held.boostLeft} → ${moved.boostLeft})`);
    await boost.end();
    await waitFor(page, 'boost let go', (s) => s.boostHeld === false, 5);
  });

  let saved;
  await step('pause saves the progress to IndexedDB', async () => {
    await page.evaluate(() => {
      window.drumrollSaves = 0;
      Module.onSaved = () => ++window.drumrollSaves;
    });
    await tapButton(page, 'UIManager.PauseGame');
    const state = await waitFor(page, 'the pause screen', (s) => s.paused === true, 5);
    assert.equal(state.timeScale, 0);
    await page.waitForFunction(() => window.drumrollSaves > 0, { polling: 100, timeout: 10000 });
    saved = await readSave();
    assert.ok(saved, 'the save file is there');
  });

  await step('hiding the page pauses the run and saves', async () => {
    await tapButton(page, 'UIManager.ResumeGame');
    await waitFor(page, 'the run going on', (s) => s.paused === false && s.timeScale === 1, 10);
    const savesBefore = await page.evaluate(() => window.drumrollSaves);
    // Another tab in front: the game's page is hidden and gets no more frames.
    const other = await browser.newPage();
    await other.bringToFront();
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    // A hidden page runs no animation frames, so the wait polls on a timer, not per frame.
    await page.waitForFunction((n) => window.drumrollSaves > n, { polling: 100, timeout: 10000 }, savesBefore);
    await page.bringToFront();
    await other.close();
    const state = await waitFor(page, 'the pause screen', (s) => s.paused === true, 5);
    assert.equal(state.timeScale, 0, 'the run stands still behind the pause screen');
    saved = await readSave();
  });

  await step('a reload finds the save, and the desktop game reads it', async () => {
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, 'the main menu again', (s) => s.scene === 'MainMenu' && !!findButton(s, 'MainMenuManager.ActivateLevelCanvas'));
    const again = await readSave();
    assert.ok(again, 'the save came back from IndexedDB');
    assert.equal(again.length, 774, 'the save is the desktop game\'s 774 bytes');
    assert.deepEqual(again, saved, 'the same bytes as before the reload');
    assert.equal(await readDisplay(), 'render-scale 0.9\n', 'display.cfg came back from IndexedDB');
    assert.ok(Math.abs((await probe(page)).renderScale - 0.9) < 1e-4, 'the game starts at the kept render scale');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'drumroll-web-save-'));
    try {
      fs.writeFileSync(path.join(dir, 'playerData.data'), Buffer.from(again));
      const text = execFileSync(desktop, ['--print-save', '--data-dir', dir], { encoding: 'utf8' });
      // The tutorial was walked through in the browser, and the save says so.
      assert.match(text, /^activateTutorial = (false|0)$/m, `the desktop game decodes the save:\n${text}`);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  await step('without the server, the page plays from its offline copy', async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    server.stop();
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, 'the main menu offline', (s) => s.scene === 'MainMenu' && !!findButton(s, 'MainMenuManager.QuitGame'));
    assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), 'the offline copy served the page');
    assert.ok(await colourCount(page) > 20, 'the menu is drawn');
  });

  await step('QUIT ends the game in the page, and a touch starts it again', async () => {
    await tapButton(page, 'MainMenuManager.QuitGame');
    await page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
    assert.equal(await page.evaluate(() => document.getElementById('canvas').hidden), true);
    const savedAtQuit = await readSave();
    assert.equal(savedAtQuit?.length, 774, 'quitting kept the save');
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.touchscreen.tap(640, 360)]);
    await waitFor(page, 'the main menu after the restart', (s) => s.scene === 'MainMenu' && !!findButton(s, 'MainMenuManager.ActivateLevelCanvas'));
  });

  await step('the page logged no errors', async () => {
    const errors = errorsIn(log);
    assert.deepEqual(errors, [], 'errors in the page');
  });
} catch (e) {
  failed = true;
  console.error(`FAIL ${current}\n${e.stack ?? e}`);
} finally {
  await close();
  server.stop();
}
process.exit(failed ? 1 : 0);

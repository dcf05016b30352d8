// The page in the system's Chromium, served on 127.0.0.1 as scripts/web --serve serves it:
// the show after a click, canvas pixels against the golden record in the page's stepping mode,
// keys, clicks and taps cutting the show as the key-press table says, the refusals, a
// soundtrack of the viewer's in time with the show, a remix made, saved, linked and opened, and
// screenshots to look at. Environment: INTRO_SITE, INTRO_GOLDEN, INTRO_SHOTS, INTRO_REMIXES.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

const site = process.env.INTRO_SITE;
const shots = process.env.INTRO_SHOTS;
const golden = readFileSync(process.env.INTRO_GOLDEN, 'utf8').trim().split('\n');

const closingText =
  '     -=VELMORAN=-\n\nKoodi: Motti\n\nKiitokset:\n  Vrok\n  Halmu\n  Osk\n  Tirva\n';
// A remix of our own (tests/remix), its record made by the program.
const remixes = process.env.INTRO_REMIXES;
const embersClosing =
  '      -=EMBERS=-\n\nMade with velmoran --remix\n\nThanks:\n  The fire\n  The ring of balls\n';

let server;
let origin;
let browser;

// python3 -m http.server on a free port of 127.0.0.1; resolves with its address.
function serve(dir) {
  server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const m = /port (\d+)/.exec(said);
      if (m) resolve(`http://127.0.0.1:${m[1]}`);
    });
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}): ${said}`)));
    setTimeout(() => reject(new Error('http.server did not start within 10 s')), 10000);
  });
}

before(async () => {
  mkdirSync(shots, { recursive: true });
  origin = await serve(site);
  // Chromium's sandbox refuses to start as root; anyone else keeps it.
  const asRoot = process.getuid && process.getuid() === 0;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: asRoot ? ['--no-sandbox'] : [],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// A page with what it said on its console and every address it asked for.
async function openPage(query = '', options = {}) {
  const context = await browser.newContext({ viewport: { width: 960, height: 760 }, ...options });
  const page = await context.newPage();
  const errors = [];
  const requests = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('request', (r) => requests.push(r));
  await page.goto(`${origin}/${query}`);
  return { context, page, errors, requests };
}

// Runs in the page: the frame on the canvas against the frame the program made. Answers the
// golden record's line for it and how many canvas pixels differ from its palette's colours.
function sampleFrame() {
  const fnv1a = (bytes) => {
    let h = 0xcbf29ce484222325n;
    for (const b of bytes) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
    return h.toString(16).padStart(16, '0');
  };
  const frame = window.introTest.frame();
  const canvas = document.getElementById('screen');
  const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let differ = 0;
  frame.indices.forEach((index, i) => {
    const p = frame.palette;
    const same = rgba[4 * i] === p[3 * index] && rgba[4 * i + 1] === p[3 * index + 1] &&
      rgba[4 * i + 2] === p[3 * index + 2] && rgba[4 * i + 3] === 255;
    if (!same) differ++;
  });
  const line = `${String(frame.number).padStart(5, '0')} ${fnv1a(frame.indices)} ${fnv1a(frame.palette)}`;
  return { line, differ };
}

// A WAV file of a 440 Hz tone, `seconds` long, made here: the viewer's soundtrack in the tests.
function toneWav(seconds, rate = 8000) {
  const n = Math.round(seconds * rate);
  const b = Buffer.alloc(44 + 2 * n);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + 2 * n, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); // the format chunk's size
  b.writeUInt16LE(1, 20); // PCM
  b.writeUInt16LE(1, 22); // mono
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(2 * rate, 28); // bytes a second
  b.writeUInt16LE(2, 32); // bytes a sample
  b.writeUInt16LE(16, 34); // bits a sample
  b.write('data', 36);
  b.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + 2 * i);
  return b;
}
const wavFile = (name, seconds) => ({ name, mimeType: 'audio/wav', buffer: toneWav(seconds) });

// Runs in the page: the soundtrack's element against the show's clock now.
function musicNow() {
  const a = document.getElementById('soundtrack');
  const s = window.introPage;
  const show = s.showSeconds + (performance.now() - s.shownAt) / 1000;
  return { show, at: a.currentTime, duration: a.duration, paused: a.paused, src: a.src, ...s };
}
const frame = 1 / 70.086;

const runTo = (page, n) => page.evaluate((to) => window.introTest.runTo(to), n);
const status = (page) => page.evaluate(() => ({ ...window.introPage }));

describe('the page', () => {
  test('after a click the canvas shows the show; a key ends it with the closing text', async () => {
    const { context, page, errors, requests } = await openPage();
    await page.screenshot({ path: path.join(shots, 'start.png') });
    await page.click('#stage');
    await page.waitForFunction(() => window.introPage.drawn >= 40);
    const lit = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 0) n++;
      return n;
    });
    assert.ok(lit > 5000, `only ${lit} pixels lit after 40 frames`);
    await page.screenshot({ path: path.join(shots, 'playing.png') });

    await page.keyboard.press('x');
    await page.waitForFunction(() => window.introPage.state === 'ended', null, { timeout: 30000 });
    const s = await status(page);
    assert.equal(s.text, closingText);
    assert.equal(s.exitStatus, 0);
    assert.ok(s.shown < 795, `the key cut nothing: ${s.shown} frames`);
    assert.equal(await page.textContent('#text'), closingText);
    assert.ok(await page.isVisible('#again'));
    await page.screenshot({ path: path.join(shots, 'closing-text.png') });

    assert.deepEqual(errors, []);
    const urls = requests.map((r) => r.url());
    const foreign = urls.filter((u) => !u.startsWith(origin + '/'));
    assert.deepEqual(foreign, [], 'requests beyond the page\'s own files');
    const files = [...new Set(urls.map((u) => new URL(u).pathname))].sort();
    assert.deepEqual(files, ['/', '/intro.js', '/intro.pcx', '/intro.wasm', '/page.js']);
    await context.close();
  });

  test('stepping, the canvas holds the recorded frames: first, mid-scene, the flash, the last', async () => {
    const { context, page, errors } = await openPage('?test');
    await page.click('#stage');
    // Scene 1 while the picture rises and when it is whole, scenes 2 to 4, the white flash and
    // the black frame after it, scenes 5 to 8, the closing flash's last frame.
    for (const n of [1, 70, 90, 200, 250, 350, 396, 450, 557, 558, 600, 700, 780, 795]) {
      assert.equal(await runTo(page, n), n);
      const { line, differ } = await page.evaluate(sampleFrame);
      assert.equal(line, golden[n - 1], `frame ${n}`);
      assert.equal(differ, 0, `frame ${n}: canvas pixels that are not the frame's colours`);
      if (n === 350) await page.locator('#screen').screenshot({ path: path.join(shots, 'frame-350.png') });
    }
    assert.equal(await runTo(page, Infinity), 795);
    const s = await status(page);
    assert.equal(s.state, 'ended');
    assert.equal(s.text, closingText);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('?at= starts the show at that presentation, exact; a place outside it is refused', async () => {
    const { context, page, errors } = await openPage('?test&at=5:40');
    await page.click('#stage');
    for (const n of [436, 437, 500]) {
      assert.equal(await runTo(page, n), n);
      const { line, differ } = await page.evaluate(sampleFrame);
      assert.equal(line, golden[n - 1], `frame ${n}`);
      assert.equal(differ, 0, `frame ${n}: canvas pixels that are not the frame's colours`);
    }
    assert.deepEqual(errors, []);
    await context.close();
    const refused = await openPage('?test&at=9:1');
    await refused.page.click('#stage');
    assert.equal(await runTo(refused.page, Infinity), -1);
    const s = await status(refused.page);
    assert.equal(s.exitStatus, 2);
    assert.match(s.text, /invalid value '9:1' for '\?at=': there is no scene 9: the scenes are 1 to 8\n/);
    // Longer than the text screen's 80 columns, it wraps there rather than being cut off.
    const cut = await refused.page.evaluate(() => {
      const t = document.getElementById('text');
      return t.scrollWidth - t.clientWidth;
    });
    assert.ok(cut <= 1, `the refusal runs ${cut} px past the text screen`);
    await refused.page.screenshot({ path: path.join(shots, 'refused-at.png') });
    await refused.context.close();
    // The program's rule, as --at has it: an empty place is refused, and so is one that holds
    // a NUL, whatever follows it; what it quotes is as the program's messages show it, UTF-8
    // included.
    const notAFrame = "is not a frame: give its number (1 to 795) or SCENE:FRAME\n";
    for (const [query, said] of [
      ['?test&at=', `invalid value '' for '?at=': '' ${notAFrame}`],
      ['?test&at=%00', `invalid value '\\000' for '?at=': '\\000' ${notAFrame}`],
      ['?test&at=5:40%00junk', `invalid value '5:40\\000junk' for '?at=': '5:40\\000junk' ${notAFrame}`],
      ['?test&at=%C3%A9', `invalid value '\u00e9' for '?at=': '\u00e9' ${notAFrame}`],
    ]) {
      const run = await openPage(query);
      await run.page.click('#stage');
      assert.equal(await runTo(run.page, Infinity), -1, query);
      const t = await status(run.page);
      assert.equal(t.exitStatus, 2, query);
      assert.equal(t.text, 'velmoran: ' + said, query);
      await run.context.close();
    }
  });

  test('?lab&gentle: the picture in the gentle colours, the strip the DAC\'s, the address keeps it', async () => {
    const { context, page, errors } = await openPage('?lab&gentle&at=557');
    const at = (n) =>
      page.waitForFunction((to) => window.introPage.shown === to && window.introPage.lab.at === String(to), n, {
        timeout: 30000,
      });
    await at(557);
    assert.equal(await page.evaluate(() => location.search), '?lab&gentle&at=557');
    assert.match((await status(page)).lab.lines, /gentle: the picture's colours softened/);
    const { line, differ } = await page.evaluate(sampleFrame);
    assert.equal(line.slice(0, 22), golden[556].slice(0, 22), 'the white flash\'s indices');
    assert.notEqual(line, golden[556], 'in softened colours');
    assert.equal(differ, 0);
    await page.keyboard.press('p');
    await page.waitForFunction(() => !document.getElementById('lab-strips').hidden);
    const [strip, picture] = await page.evaluate(() => {
      const px = (id, x, y) => Array.from(document.getElementById(id).getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3));
      // The lab's strips: the palette's 256 colours two pixels wide, centred in 640, under a
      // histogram 24 rows high.
      return [px('lab-strips', 64 + 2 * 255, 24 + 5), px('screen', 10, 10)];
    });
    assert.deepEqual(strip, [255, 255, 255], 'the strip shows the DAC\'s white');
    assert.ok(picture[0] < 200 && picture[0] === picture[1], `the picture is a grey: ${picture}`);
    await page.keyboard.press('ArrowRight');
    await at(558);
    assert.equal(await page.evaluate(() => location.search), '?lab&gentle&at=558');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('?lab opens paused at ?at=, exact; its keys land where they say; the address follows', async () => {
    const { context, page, errors } = await openPage('?lab&at=5:40');
    const lab = () => page.evaluate(() => ({ ...window.introPage.lab, shown: window.introPage.shown }));
    // Each move: the presentation and the place it lands on, exact, and the address kept.
    const lands = async (n, place) => {
      await page.waitForFunction(
        ([to, at]) => window.introPage.shown === to && window.introPage.lab.at === at,
        [n, place],
        { timeout: 30000 },
      );
      const { line, differ } = await page.evaluate(sampleFrame);
      assert.equal(line, golden[n - 1], `presentation ${n}`);
      assert.equal(differ, 0, `presentation ${n}: canvas pixels that are not the frame's colours`);
      assert.equal(await page.evaluate(() => location.search), `?lab&at=${place}`);
    };
    await lands(436, '5:40');
    await page.waitForTimeout(300);
    assert.equal((await lab()).shown, 436, 'the lab opened playing');
    assert.match((await lab()).lines, /scene 5, frame 40 \(5:40\), presentation 436 of 795; step \d+ of \d+: p \(presented\)/);
    await page.screenshot({ path: path.join(shots, 'lab.png') });
    for (const [key, n, place] of [
      ['ArrowRight', 437, '5:41'], ['ArrowLeft', 436, '5:40'], ['Shift+ArrowRight', 506, '5:110'],
      ['Shift+ArrowLeft', 436, '5:40'], ['PageDown', 559, '6:1'], ['PageUp', 436 - 39, '5:1'],
      ['End', 795, '795'], ['Home', 1, '1:1'],
    ]) {
      await page.keyboard.press(key);
      await lands(n, place);
    }
    // The timeline under the picture seeks too.
    await page.$eval('#timeline', (t) => {
      t.value = '250';
      t.dispatchEvent(new Event('change'));
    });
    await lands(250, '3:35');
    await page.keyboard.press('Home');
    await lands(1, '1:1');
    // Down steps through the frame, each step named; among them are the frame's passes.
    await page.keyboard.press('Shift+ArrowRight');
    await lands(71, '1:71');
    const stepOf = (lines) => /step (\d+) of (\d+): (\S+)/.exec(lines).slice(1);
    const step = async (key) => {
      const before = (await lab()).lines;
      await page.keyboard.press(key);
      await page.waitForFunction((was) => window.introPage.lab.lines !== was, before);
      return stepOf((await lab()).lines);
    };
    const [first, count] = stepOf((await lab()).lines).map(Number);
    for (let i = first; i > 1; i--) await step('ArrowUp');
    const names = [];
    for (let i = 1; i < count; i++) names.push((await step('ArrowDown'))[2]);
    const passes = ['smooth3_bright', 'smooth3_pair', 'smooth5_rise', 'darken', 'blur', 'reveal_step'];
    assert.ok(names.some((n) => passes.some((p) => n.startsWith(p))), `no pass among the steps: ${names}`);
    // A pass turned off is marked plainly.
    const before = (await lab()).lines;
    await page.keyboard.press('4');
    await page.waitForFunction((was) => window.introPage.lab.lines !== was, before);
    assert.match((await lab()).lines, /CHANGED: darken off/);
    // The palette strip and the keys, under the picture.
    await page.keyboard.press('p');
    await page.keyboard.press('h');
    await page.waitForFunction(() => /smooth3_bright smooth3_pair/.test(window.introPage.lab.lines));
    assert.doesNotMatch((await lab()).lines, /F12/, 'the page has no screenshot key');
    assert.ok(await page.isVisible('#lab-strips'));
    await page.screenshot({ path: path.join(shots, 'lab-keys.png') });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("the lab's Save GIF makes A to B or the scene shown, with its progress: the program's frames and delays", async () => {
    const { context, page, errors } = await openPage('?lab&at=2:10', { acceptDownloads: true });
    await page.waitForFunction(() => window.introPage.lab && window.introPage.lab.at === '2:10');
    await page.evaluate(() => {
      const seen = (window.progressSeen = []);
      const shown = document.getElementById('picture-progress');
      new MutationObserver(() => seen.push(shown.textContent)).observe(shown, { childList: true });
    });
    // The record tests/hosts/picture_test.cpp holds the program's GIF of scene 2 (181 to 215) to.
    const record = readFileSync(new URL('page_gif.txt', import.meta.url), 'utf8')
      .split('\n')
      .find((l) => /^\d/.test(l));
    const save = async (name) => {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-gif')]);
      assert.equal(download.suggestedFilename(), name);
      const bytes = readFileSync(await download.path());
      let h = 0xcbf29ce484222325n;
      for (const b of bytes) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
      assert.equal(`181 215 ${h.toString(16).padStart(16, '0')} ${bytes.length}`, record, name);
      await page.waitForFunction(() => window.introPage.picture === 'saved');
      assert.match(await page.textContent('#picture-progress'), /^GIF: 1\.2 MB saved$/);
    };
    await save('velmoran-2-10.gif'); // no marks: the scene shown
    const seen = await page.evaluate(() => window.progressSeen);
    assert.ok(seen.some((t) => /^GIF: [1-9]\d?%$/.test(t)), `progress shown: ${seen}`);
    assert.equal(await page.evaluate(() => window.introPage.lab.at), '2:10', 'the lab stays where it was');
    // A at 215, B at 181 (the lab orders them): the same range, by the marks.
    const seek = async (n, at) => {
      await page.evaluate((to) => {
        const t = document.getElementById('timeline');
        t.value = String(to);
        t.dispatchEvent(new Event('input'));
      }, n);
      await page.waitForFunction((place) => window.introPage.lab.at === place, at);
    };
    await seek(215, '2:35');
    await page.keyboard.press('l');
    await seek(181, '2:1');
    await page.keyboard.press('l');
    await page.waitForFunction(() => window.introPage.lab.marks.b === 215);
    await save('velmoran-181-215.gif');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the lab\'s timeline seeks while dragged, a toggle shows at once, C copies the address, Esc leaves', async () => {
    const { context, page, errors } = await openPage('?lab&at=1');
    const lines = () => page.evaluate(() => window.introPage.lab.lines);
    // Open, its plays kept along the show.
    await page.waitForFunction(() => window.introPage.shown === 1 && /kept: \d+ plays, [\d.]+ MB\n/.test(window.introPage.lab.lines), null, { timeout: 60000 });
    assert.equal(await page.$$eval('#scene-marks option', (o) => o.map((x) => Number(x.value)).join()), '1,181,216,296,397,559,659,759');
    const exact = async (n) => {
      await page.waitForFunction((to) => window.introPage.shown === to, n, { timeout: 30000 });
      const { line, differ } = await page.evaluate(sampleFrame);
      assert.equal(line, golden[n - 1], `presentation ${n}`);
      assert.equal(differ, 0);
    };
    // Every move of the thumb seeks, as an `input` event, before it is let go.
    for (const n of [400, 557, 795, 13, 720, 396]) {
      await page.$eval('#timeline', (t, to) => {
        t.value = String(to);
        t.dispatchEvent(new Event('input'));
      }, n);
      await exact(n);
      assert.match(await page.textContent('#lab-place'), new RegExp(`^\\S+  ${n}/795  \\d+\\.\\d\\d s$`));
      const seconds = Number(/ (\d+\.\d\d) s$/.exec(await page.textContent('#lab-place'))[1]);
      assert.ok(Math.abs(seconds - (n - 1) / 70.086) < 0.2, `${n} at ${seconds} s`);
    }
    // A pass off redraws the frame shown as the changed show has it; on again, the exact frame.
    const at = 559 + 41; // 6:42: scene 6 darkens before it presents
    await page.$eval('#timeline', (t, to) => {
      t.value = String(to);
      t.dispatchEvent(new Event('input'));
    }, at);
    await exact(at);
    await page.keyboard.press('4');
    await page.waitForFunction(() => /CHANGED: darken off from 600/.test(window.introPage.lab.lines));
    await page.waitForFunction(() => /kept: \d+ plays, [\d.]+ MB\n/.test(window.introPage.lab.lines));
    assert.notEqual((await page.evaluate(sampleFrame)).line, golden[at - 1], 'the frame shown changed at once');
    await page.keyboard.press('4');
    await page.waitForFunction(() => /the exact show/.test(window.introPage.lab.lines));
    assert.equal((await page.evaluate(sampleFrame)).line, golden[at - 1]);
    // C: the page's own address, and the lab says what it copied.
    await page.keyboard.press('c');
    await page.waitForFunction(() => /copied: /.test(window.introPage.lab.lines));
    const href = await page.evaluate(() => location.href);
    assert.match(href, /\?lab&at=6:42$/);
    assert.match(await lines(), new RegExp('copied: ' + href.replace(/[?.]/g, '\\$&')));
    // l marks A, plainly for a page that saves the range.
    await page.keyboard.press('l');
    await page.waitForFunction(() => window.introPage.lab.marks.a === 600);
    // The buttons are the keys: the close look, then Esc's button leaves.
    await page.click('button[data-key="d"]');
    await page.waitForFunction(() => /NOT THE SHOW/.test(window.introPage.lab.lines));
    await page.screenshot({ path: path.join(shots, 'lab-difference.png') });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.introPage.state === 'ended');
    assert.equal(await page.isVisible('#lab'), false, 'the lab\'s controls are gone');
    assert.equal(await page.evaluate(() => location.search), '');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the lab on a phone: a button for every key, 44x44, and its text within the screen', async () => {
    const { context, page, errors } = await openPage('?lab&at=5:40', {
      viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
    });
    await page.waitForFunction(() => window.introPage.shown === 436 && /kept: \d+ plays/.test(window.introPage.lab.lines), null, { timeout: 60000 });
    const keys = await page.$$eval('#lab button[data-key]', (b) => b.map((x) => x.dataset.key));
    for (const k of ['Home', 'PageUp', 'Shift+Left', 'Left', 'Space', 'Right', 'Shift+Right', 'PageDown', 'End',
      '[', ']', 'Up', 'Down', '1', '2', '3', '4', '5', '6', 'K', 'P', 'd', 'z', 'l', 'i', 'o', 'M', 'C', 'H', 'Esc'])
      assert.ok(keys.includes(k), `no button for ${k}`);
    for (const b of await page.$$('#lab button')) {
      const box = await b.boundingBox();
      assert.ok(box.width >= 44 && box.height >= 44 && box.x >= 0 && box.x + box.width <= 390, JSON.stringify(box));
    }
    await page.tap('button[data-key="H"]');
    await page.waitForFunction(() => /smooth3_bright smooth3_pair/.test(window.introPage.lab.lines));
    const text = await page.$eval('#lab-text', (t) => ({ scroll: t.scrollWidth, client: t.clientWidth, right: t.getBoundingClientRect().right }));
    assert.ok(text.scroll <= text.client && text.right <= 390, `the lab's text runs off: ${JSON.stringify(text)}`);
    await page.tap('button[data-key="Right"]');
    await page.waitForFunction(() => window.introPage.shown === 437);
    const picture = await size(page, '#screen');
    assert.ok(picture.width >= 389 && picture.height >= 290, `the picture on a phone: ${JSON.stringify(picture)}`);
    await page.screenshot({ path: path.join(shots, 'lab-phone.png'), fullPage: true });
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The key-press table of the show (tests/driver/timeline_test.cpp): a keystroke right after
  // frame `after` leaves `shown` presentations in all.
  const cuts = [
    { input: 'key', after: 66, shown: 171 },
    { input: 'click', after: 180, shown: 285 },
    { input: 'tap', after: 559, shown: 561 },
    { input: 'M key without music', after: 66, shown: 171 },
  ];
  for (const { input, after: at, shown } of cuts) {
    test(`a ${input} after frame ${at} leaves ${shown} frames and the closing text`, async () => {
      const touch = input === 'tap';
      const { context, page, errors } = await openPage('?test', touch ? { hasTouch: true, isMobile: true } : {});
      if (touch) await page.tap('#stage');
      else await page.click('#stage');
      assert.equal(await runTo(page, at), at);
      if (input === 'key') await page.keyboard.press('Space');
      if (input === 'M key without music') await page.keyboard.press('m');
      if (input === 'click') await page.mouse.click(480, 300);
      if (input === 'tap') await page.touchscreen.tap(200, 300);
      await page.waitForFunction(() => window.introPage.keys > 0); // a click counts once it is no double click
      assert.equal(await runTo(page, Infinity), shown);
      const s = await status(page);
      assert.equal(s.text, closingText);
      assert.equal(await page.textContent('#text'), closingText);
      if (touch) await page.screenshot({ path: path.join(shots, 'touch-closing-text.png') });

      // Again, as a new process: the first frame is the recorded one.
      await page.click('#again');
      assert.equal(await runTo(page, 1), 1);
      assert.equal((await page.evaluate(sampleFrame)).line, golden[0]);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('?loop plays the show again, exact, until a key; then the flash and one closing text', async () => {
    const show = 793; // a show's frames before the closing flash
    const { context, page, errors } = await openPage('?test&loop');
    await page.click('#stage');
    for (const n of [show + 1, show + 90, 2 * show + 350]) {
      assert.equal(await runTo(page, n), n);
      const { line, differ } = await page.evaluate(sampleFrame);
      assert.equal(line.slice(6), golden[(n - 1) % show].slice(6), `frame ${n}`);
      assert.equal(differ, 0, `frame ${n}`);
    }
    // As in the key-press table: a key after frame 66 of a show leaves 171 of its frames.
    assert.equal(await runTo(page, 3 * show + 66), 3 * show + 66);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.introPage.keys > 0);
    assert.equal(await runTo(page, Infinity), 3 * show + 171);
    assert.equal((await status(page)).text, closingText);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a double click toggles full screen and is no keystroke, also one that starts the show', async () => {
    const { context, page, errors } = await openPage('?test');
    const fullscreen = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
    const pastDoubleClick = () => page.waitForTimeout(500); // when a lone click would count
    await page.dblclick('#stage');
    assert.equal(await runTo(page, 10), 10);
    await pastDoubleClick();
    assert.equal(await fullscreen(), 'stage');
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.dblclick('#stage');
    await pastDoubleClick();
    assert.equal(await fullscreen(), 'stage');
    assert.equal((await status(page)).keys, 0);
    assert.equal(await runTo(page, Infinity), 795);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('on a phone the screen is the largest 4:3 box, and a tap starts it', async () => {
    const { context, page, errors } = await openPage('', {
      viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
    });
    await page.tap('#stage');
    await page.waitForFunction(() => window.introPage.drawn >= 100);
    const box = await page.locator('#screen').boundingBox();
    assert.ok(Math.abs(box.width - 390) < 1 && Math.abs(box.height - 292.5) < 1, JSON.stringify(box));
    await page.screenshot({ path: path.join(shots, 'phone-playing.png') });
    assert.deepEqual(errors, []);
    await context.close();
  });

  const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
  const size = (page, selector) => page.locator(selector).boundingBox();

  test('on a phone: a start button, the warning, a labelled screen, readable text, 44x44 targets', async () => {
    const { context, page, errors } = await openPage('?test', phone);
    const play = page.getByRole('button', { name: 'Start the show' });
    assert.equal(await play.evaluate((b) => b.tagName), 'BUTTON');
    const warning = await page.textContent('#warning');
    assert.match(warning, /^Photosensitivity warning: the show flashes the whole screen white\s+twice/);
    assert.ok(await page.isVisible('#warning'));
    const warningPx = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('warning')).fontSize));
    assert.ok(warningPx >= 12, `the warning is ${warningPx}px high`);
    assert.match(await page.getAttribute('#screen', 'aria-label'), /\S/);
    for (const selector of ['#play', '#music', '#full']) {
      const b = await size(page, selector);
      assert.ok(b.width >= 44 && b.height >= 44, `${selector}: ${JSON.stringify(b)}`);
    }
    await page.screenshot({ path: path.join(shots, 'phone-start.png') });
    await play.tap();
    assert.equal(await runTo(page, Infinity), 795);
    const again = await size(page, '#again');
    assert.ok(again.width >= 44 && again.height >= 44, JSON.stringify(again));
    const text = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('text')).fontSize));
    assert.ok(text >= 12, `closing text ${text}px`);
    assert.equal(await page.textContent('#text'), closingText);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    await page.screenshot({ path: path.join(shots, 'phone-closing-text.png') });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('asking for less motion puts the warning first, larger, and only the button starts', async () => {
    const { context, page, errors } = await openPage('?test', { ...phone, reducedMotion: 'reduce' });
    const [warning, play] = [await size(page, '#warning'), await size(page, '#play')];
    assert.ok(warning.y + warning.height <= play.y, `warning ${JSON.stringify(warning)} not above ${JSON.stringify(play)}`);
    const fontOf = (id) => page.evaluate((i) => parseFloat(getComputedStyle(document.getElementById(i)).fontSize), id);
    assert.ok((await fontOf('warning')) >= (await fontOf('play')));
    await page.screenshot({ path: path.join(shots, 'phone-less-motion.png') });
    await page.touchscreen.tap(195, 80); // the stage, off the button
    await page.waitForTimeout(400);
    assert.equal((await status(page)).state, 'ready');
    await page.tap('#play');
    assert.equal(await runTo(page, 1), 1);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Runs in the page: the mean relative luminance of each quarter of the canvas.
  function quarters() {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const linear = (v) => (v / 255 <= 0.04045 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
    const q = [0, 0, 0, 0];
    for (let y = 0; y < c.height; y++)
      for (let x = 0; x < c.width; x++) {
        const i = 4 * (y * c.width + x);
        const l = 0.2126 * linear(d[i]) + 0.7152 * linear(d[i + 1]) + 0.0722 * linear(d[i + 2]);
        q[(y >= c.height / 2 ? 2 : 0) + (x >= c.width / 2 ? 1 : 0)] += l / (c.width * c.height / 4);
      }
    return q;
  }

  test('asking for less motion starts gentle and says so: the flashes softened, the indices exact', async () => {
    const { context, page, errors } = await openPage('?test', { reducedMotion: 'reduce' });
    assert.ok(await page.isChecked('#gentle'));
    assert.match(await page.textContent('#gentle-note'), /Gentle, as your system asks for less motion/);
    await page.screenshot({ path: path.join(shots, 'gentle-start.png') });
    await page.click('#play');
    const seen = [];
    for (let n = 553; n <= 562; n++) {
      assert.equal(await runTo(page, n), n);
      const { line, differ } = await page.evaluate(sampleFrame);
      assert.equal(line.slice(0, 22), golden[n - 1].slice(0, 22), `frame ${n}: its indices`);
      assert.equal(differ, 0, `frame ${n}: canvas pixels that are not the frame's colours`);
      if (n === 557 || n === 558) assert.notEqual(line, golden[n - 1], `frame ${n} is softened`);
      seen.push(await page.evaluate(quarters));
      if (n === 557) await page.locator('#screen').screenshot({ path: path.join(shots, 'gentle-557.png') });
    }
    for (let i = 1; i < seen.length; i++)
      for (let k = 1; k <= 3 && k <= i; k++) {
        const change = Math.max(...seen[i].map((q, j) => Math.abs(q - seen[i - k][j])));
        assert.ok(change < 0.1, `frames ${553 + i - k} to ${553 + i}: a quarter changes by ${change}`);
      }
    assert.equal((await status(page)).gentle, true);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the gentle control turns it off for the exact show, and ?gentle turns it on', async () => {
    const off = await openPage('?test', { reducedMotion: 'reduce' });
    await off.page.uncheck('#gentle');
    assert.equal((await status(off.page)).state, 'ready', 'the control starts nothing');
    await off.page.click('#play');
    assert.equal(await runTo(off.page, 557), 557);
    assert.equal((await off.page.evaluate(sampleFrame)).line, golden[556]);
    await off.context.close();
    const on = await openPage('?test&gentle');
    assert.ok(await on.page.isChecked('#gentle'));
    assert.equal(await on.page.textContent('#gentle-note'), '');
    await on.page.click('#play');
    assert.equal(await runTo(on.page, 557), 557);
    assert.notEqual((await on.page.evaluate(sampleFrame)).line, golden[556]);
    assert.deepEqual(on.errors, []);
    await on.context.close();
  });

  test('from the keyboard: Tab and Enter work the controls and never reach the show', async () => {
    const { context, page, errors } = await openPage('?test');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'play');
    await page.keyboard.press('Enter');
    assert.equal(await runTo(page, 20), 20);
    await page.keyboard.press('Tab'); // on to the full screen button
    assert.equal(await page.evaluate(() => document.activeElement.id), 'full');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    // Full screen keeps the button to leave it, on the screen.
    assert.ok(await page.isVisible('#full'));
    assert.ok(await page.evaluate(() => document.getElementById('stage').contains(document.getElementById('full'))));
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    assert.equal((await status(page)).keys, 0);
    assert.equal(await runTo(page, Infinity), 795);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    await page.keyboard.press('Enter'); // play again
    assert.equal(await runTo(page, 1), 1);
    assert.equal((await page.evaluate(sampleFrame)).line, golden[0]);
    assert.equal((await status(page)).keys, 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a phone on its side: the screen takes the whole height, the button stays', async () => {
    const { context, page, errors } = await openPage('?test', { ...phone, viewport: { width: 844, height: 390 } });
    await page.tap('#play');
    assert.equal(await runTo(page, 350), 350);
    const box = await size(page, '#screen');
    assert.ok(Math.abs(box.height - 390) < 1 && Math.abs(box.width - 520) < 1, JSON.stringify(box));
    for (const selector of ['#music', '#full']) {
      const b = await size(page, selector);
      assert.ok(await page.isVisible(selector) && b.width >= 44 && b.height >= 44, `${selector}: ${JSON.stringify(b)}`);
      // In the bar beside the picture, never over it.
      assert.ok(b.x >= box.x + box.width, `${selector} over the picture: ${JSON.stringify(b)}`);
    }
    await page.screenshot({ path: path.join(shots, 'phone-sideways.png') });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a chosen file plays with the show, in time, M mutes it, and nothing leaves the page', async () => {
    const { context, page, errors, requests } = await openPage();
    const music = wavFile('tone.wav', 20);
    await page.waitForFunction(() => window.introPage); // the input is heard once page.js has run
    await page.setInputFiles('#music-file', music);
    await page.waitForFunction(() => window.introPage.music === 'tone.wav');
    assert.equal(await page.textContent('#music-name'), 'Music: tone.wav');
    await page.screenshot({ path: path.join(shots, 'music-chosen.png') });
    await page.click('#stage');
    await page.waitForFunction(() => window.introPage.shown >= 140);
    // For a second and a half: the sound running and the file's position the show's time.
    const drifts = [];
    for (let i = 0; i < 15; i++) {
      const m = await page.evaluate(musicNow);
      assert.equal(m.sound, 'running');
      assert.equal(m.paused, false);
      assert.ok(m.src.startsWith('blob:'), m.src);
      drifts.push(m.show - m.at);
      await page.waitForTimeout(100);
    }
    const worst = Math.max(...drifts.map(Math.abs));
    assert.ok(worst <= 2 * frame, `the music drifted ${(worst * 1000).toFixed(1)} ms from the show`);
    assert.equal((await status(page)).level, 1);

    // M mutes and unmutes in a fade, and is no key of the show.
    await page.keyboard.press('m');
    await page.waitForFunction(() => window.introPage.level === 0);
    assert.equal(await page.textContent('#music-name'), 'Music: tone.wav (muted, M)');
    await page.keyboard.press('M');
    await page.waitForFunction(() => window.introPage.level === 1);
    let s = await status(page);
    assert.equal(s.state, 'playing');
    assert.equal(s.keys, 0);
    assert.equal(s.muted, false);

    // A key cuts the show, and the music fades out with it.
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.introPage.state === 'ended', null, { timeout: 30000 });
    await page.waitForFunction(() => document.getElementById('soundtrack').paused);
    s = await status(page);
    assert.equal(s.level, 0);
    assert.equal(s.text, closingText);

    assert.deepEqual(errors, []);
    const own = (u) => u.startsWith(origin + '/') || u.startsWith('blob:' + origin + '/');
    assert.deepEqual(requests.filter((r) => !own(r.url())).map((r) => r.url()), [], 'requests beyond the page');
    assert.deepEqual(requests.filter((r) => r.method() !== 'GET' || r.postData() !== null).map((r) => r.url()), [],
      'requests that carry something');
    await context.close();
  });

  test('stepping, the music holds with the show at its frame; the button and a drop choose it', async () => {
    const { context, page, errors } = await openPage('?test');
    // Enter on the focused button opens the file chooser, and a file that is no sound is refused.
    await page.waitForFunction(() => window.introPage); // the button works once page.js has run
    await page.focus('#music');
    // Headless Chromium now and then shows no chooser for a press: asked again, it does.
    let chooser = null;
    for (let tries = 0; !chooser && tries < 3; tries++) {
      const shown = page.waitForEvent('filechooser', { timeout: 3000 }).catch(() => null);
      await page.keyboard.press('Enter');
      chooser = await shown;
    }
    assert.ok(chooser, 'Enter on the button opened no file chooser');
    await chooser.setFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not a sound\n') });
    await page.waitForFunction(() => /cannot play/.test(document.getElementById('music-name').textContent));
    assert.equal(await page.textContent('#music-name'), 'notes.txt: this browser cannot play it; the show plays silent');
    assert.equal((await status(page)).music, '');
    // A file dropped on the page.
    await page.evaluate((bytes) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], 'dropped.wav', { type: 'audio/wav' }));
      document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, [...toneWav(20)]);
    assert.equal((await status(page)).music, 'dropped.wav');

    await page.click('#stage');
    for (const n of [350, 600]) {
      assert.equal(await runTo(page, n), n);
      await page.waitForFunction(() => document.getElementById('soundtrack').paused);
      const m = await page.evaluate(musicNow);
      assert.ok(Math.abs(m.at - m.showSeconds) < 0.001, `held at ${m.showSeconds} s, the music at ${m.at} s`);
      assert.ok(m.showSeconds > (n - 1.5) * frame, `frame ${n} at ${m.showSeconds} s`);
    }
    assert.equal((await status(page)).keys, 0);
    assert.equal(await runTo(page, Infinity), 795);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('in the lab the music plays with the show at its speed, from the frame shown, and holds with it', async () => {
    const { context, page, errors } = await openPage('?lab&at=1:71');
    await page.waitForFunction(() => window.introPage.lab && window.introPage.lab.at === '1:71');
    await page.setInputFiles('#music-file', wavFile('tone.wav', 20));
    await page.waitForFunction(() => window.introPage.music === 'tone.wav');
    const heard = () => page.evaluate(() => {
      const a = document.getElementById('soundtrack');
      return { at: a.currentTime, paused: a.paused, shown: window.introPage.shown, sound: window.introPage.sound };
    });
    // Presentation n is (n - 1) / 70.086 s into the show, up to the scene's double refresh at 558.
    const inTime = async (what) => {
      for (let i = 0; i < 5; i++) {
        const m = await heard();
        assert.equal(m.paused, false, `${what}: the music is not playing`);
        assert.equal(m.sound, 'running');
        const due = (m.shown - 1) / 70.086;
        assert.ok(Math.abs(m.at - due) <= 3 * frame,
          `${what}: at presentation ${m.shown} (${due.toFixed(3)} s) the music at ${m.at.toFixed(3)} s`);
        await page.waitForTimeout(100);
      }
    };
    await page.waitForTimeout(300);
    assert.equal((await heard()).paused, true, 'the lab opens held, the music with it');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.introPage.shown >= 71 + 35);
    await inTime('played from 1:71');
    // Held, moved on to the next scene's first frame, and played again: from there.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.getElementById('soundtrack').paused);
    const held = await heard();
    await page.keyboard.press('PageDown');
    // The next scene's first frame, however far the play went before Space held it.
    await page.waitForFunction((was) => window.introPage.shown > was && window.introPage.lab.at.endsWith(':1'),
      held.shown, { timeout: 30000 });
    assert.equal((await heard()).at, held.at, 'the music moved while the lab held');
    await page.keyboard.press('Space');
    await page.waitForFunction((was) => window.introPage.shown >= was + 35, (await heard()).shown);
    await inTime('played after a seek');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.introPage.state === 'ended', null, { timeout: 30000 });
    await page.waitForFunction(() => document.getElementById('soundtrack').paused);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('?loop plays a shorter file on, looping, in time with the show, until a key', async () => {
    const { context, page, errors } = await openPage('?loop');
    await page.waitForFunction(() => window.introPage); // the input is heard once page.js has run
    await page.setInputFiles('#music-file', wavFile('short.wav', 1.5));
    await page.waitForFunction(() => window.introPage.music === 'short.wav');
    await page.click('#stage');
    await page.waitForFunction(() => window.introPage.shown >= 70 * 4);
    for (let i = 0; i < 5; i++) {
      const m = await page.evaluate(musicNow);
      assert.equal(m.paused, false);
      // The two apart the nearer way round the loop.
      let apart = (((m.show - m.at) % m.duration) + m.duration) % m.duration;
      if (apart > m.duration / 2) apart -= m.duration;
      assert.ok(Math.abs(apart) <= 2 * frame, `at ${m.show} s of the show, ${m.at} s into the file`);
      await page.waitForTimeout(150);
    }
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.introPage.state === 'ended', null, { timeout: 30000 });
    await page.waitForFunction(() => document.getElementById('soundtrack').paused);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('make your own: fields, a picture, the saved file and the link play the remix as the program does', async () => {
    const record = readFileSync(path.join(remixes, 'embers_frames.txt'), 'utf8').trim().split('\n');
    const made = await openPage('?test');
    const { page } = made;
    await page.waitForFunction(() => window.introPage.remix.ready);
    await page.click('#make summary');
    assert.equal(await page.inputValue('#remix-message'), 'Kuvitelkaa, etta kuulette hyvaa musaa');
    assert.equal(await page.inputValue('#remix-closing'), closingText.slice(0, -1));

    // A refusal is the program's, beside its field, and nothing plays.
    await page.fill('#remix-message', 'Hyv\u00e4\u00e4 musaa');
    await page.click('#remix-play');
    await page.waitForFunction(() => window.introPage.remix.refusal);
    assert.equal(await page.textContent('#refusal-message'),
      "'\u00e4' (U+00E4) has no glyph in the font, which has the characters from space to 'z'");
    await page.fill('#remix-credits-2', 'A name far too long for the ring');
    await page.fill('#remix-message', 'Fine');
    await page.click('#remix-play');
    await page.waitForFunction(() => /credits/.test(JSON.stringify(window.introPage.remix.refusal)));
    assert.equal(await page.textContent('#refusal-message'), '');
    assert.match(await page.textContent('#refusal-credits'), /has 32 characters, and the credits' line on the screen holds 22/);
    assert.equal((await status(page)).state, 'ready');

    // Ours, as tests/remix/embers.remix has it.
    await page.fill('#remix-message', 'Listen: the embers remember every song');
    await page.fill('#remix-credits-1', 'Embers by:');
    await page.fill('#remix-credits-2', 'A helper of the house');
    await page.fill('#remix-closing', embersClosing.slice(0, -1));
    // A PCX that fits the box goes by its indices, as the program takes it.
    await page.setInputFiles('#remix-picture-file', path.join(site, 'intro.pcx'));
    await page.waitForFunction(() => window.introPage.remix.picture);
    assert.equal((await status(page)).remix.picture, readFileSync(path.join(site, 'intro.pcx')).toString('base64'));
    await page.setInputFiles('#remix-picture-file', path.join(remixes, 'white_disc.png'));
    await page.waitForFunction(() => window.introPage.remix.picture.length < 1000);
    const downloaded = page.waitForEvent('download');
    await page.click('#remix-save');
    const saved = readFileSync(await (await downloaded).path(), 'utf8');
    assert.equal(saved, readFileSync(path.join(remixes, 'embers_saved.remix'), 'utf8'),
      'the saved file is the one the program plays in its tests');
    assert.equal(await page.textContent('#refusal-credits'), '');
    await page.click('#remix-link');
    await page.waitForFunction(() => window.introPage.remix.link);
    const link = (await status(page)).remix.link;
    assert.ok(link.startsWith(origin + '/#remix='), link);
    assert.equal(new URL(link).search, '', 'the remix is after the #, which no server is sent');
    await page.screenshot({ path: path.join(shots, 'make-your-own.png'), fullPage: true });
    await made.context.close();

    // Whoever opens the link has the remix in the fields and plays its frames.
    const opened = await openPage('?test' + link.slice(link.indexOf('#')));
    await opened.page.waitForFunction(() => window.introPage.remix.ready);
    assert.equal(await opened.page.inputValue('#remix-credits-2'), 'A helper of the house');
    assert.equal(await opened.page.title(), '-=EMBERS=-');
    assert.equal(await opened.page.textContent('#start .title'), '-=EMBERS=-');
    await opened.page.click('#stage');
    for (const n of [1, 66, 70, 90, 200, 450, 558, 600, 700, 795]) {
      assert.equal(await runTo(opened.page, n), n);
      const { line, differ } = await opened.page.evaluate(sampleFrame);
      assert.equal(line, record[n - 1], `frame ${n}`);
      assert.equal(differ, 0, `frame ${n}`);
      if (n === 90) await opened.page.locator('#screen').screenshot({ path: path.join(shots, 'embers-90.png') });
      if (n === 600) await opened.page.locator('#screen').screenshot({ path: path.join(shots, 'embers-600.png') });
    }
    assert.equal(await runTo(opened.page, Infinity), 795);
    assert.equal((await status(opened.page)).text, embersClosing);
    assert.deepEqual(opened.errors, []);
    await opened.context.close();

    // A remix file dropped on the page opens it; its texts are text, never markup.
    const dropped = await openPage('?test');
    await dropped.page.waitForFunction(() => window.introPage.remix.ready);
    const marked = saved.replace('closing:       -=EMBERS=-', 'closing: <img src=x onerror="window.taken=1">');
    await dropped.page.evaluate((text) => {
      const carried = new DataTransfer();
      carried.items.add(new File([text], 'mine.remix', { type: 'text/plain' }));
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: carried, bubbles: true, cancelable: true }));
    }, marked);
    await dropped.page.waitForFunction(() => window.introPage.remix.text);
    assert.equal(await dropped.page.inputValue('#remix-message'), 'Listen: the embers remember every song');
    assert.equal(await dropped.page.title(), '<img src=x onerror="window.taken=1">');
    await dropped.page.click('#stage');
    assert.equal(await runTo(dropped.page, Infinity), 795);
    assert.match((await status(dropped.page)).text, /^<img src=x onerror="window\.taken=1">\n/);
    assert.equal(await dropped.page.evaluate(() => document.querySelectorAll('img').length), 0);
    assert.equal(await dropped.page.evaluate(() => window.taken), undefined);
    // A dropped file the program refuses says so, with its name and line, beside the field.
    await dropped.page.evaluate(() => {
      const carried = new DataTransfer();
      carried.items.add(new File(['credits: a\ncredits: b\ncredits: c\n'], 'three.remix', { type: 'text/plain' }));
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: carried, bubbles: true, cancelable: true }));
    });
    await dropped.page.waitForFunction(() => window.introPage.remix.refusal);
    assert.equal(await dropped.page.textContent('#refusal-credits'),
      "three.remix:3: a third 'credits:' line; the credits have two lines");
    assert.deepEqual(dropped.errors, []);
    await dropped.context.close();
  });

  test('a missing intro.pcx shows the program\'s own message', async () => {
    const context = await browser.newContext();
    await context.route('**/intro.pcx', (route) => route.fulfill({ status: 404, body: '' }));
    const page = await context.newPage();
    const errors = [];
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${origin}/`);
    await page.click('#stage');
    await page.waitForFunction(() => window.introPage.state === 'ended');
    // The browser notes the missing file; nothing else goes wrong.
    assert.deepEqual(errors.filter((e) => !/\b404\b/.test(e)), [], errors.join('\n'));
    const s = await status(page);
    assert.equal(s.exitStatus, 1);
    assert.equal(s.text, 'Tiedosto intro.pcx puuttuu!!');
    assert.equal(await page.textContent('#text'), 'Tiedosto intro.pcx puuttuu!!');
    await page.screenshot({ path: path.join(shots, 'missing-picture.png') });
    await context.close();
  });

  test('a browser without WebAssembly gets one plain sentence', async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => delete window.WebAssembly);
    const page = await context.newPage();
    const requests = [];
    page.on('request', (r) => requests.push(new URL(r.url()).pathname));
    await page.goto(`${origin}/`);
    assert.equal(await page.textContent('#hint'), 'This browser cannot play the intro: it has no WebAssembly.');
    assert.deepEqual(requests, ['/']);
    await context.close();
  });
});

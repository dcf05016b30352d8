// Measures the site: its size as a server would send it gzipped, and in headless Chromium the
// time from the click to the first frame on the canvas, the pace of a whole show, and how long
// the lab takes to seek.
// Usage: node web/bench.mjs SITE_DIR (scripts/web --bench).
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';

const site = process.argv[2];
if (!site) {
  console.error('usage: node web/bench.mjs SITE_DIR');
  process.exit(2);
}

let total = 0;
let totalGzip = 0;
console.log('file            bytes   gzip -9');
for (const name of readdirSync(site).sort()) {
  const bytes = readFileSync(path.join(site, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  totalGzip += gz;
  console.log(`${name.padEnd(14)} ${String(bytes.length).padStart(7)} ${String(gz).padStart(9)}`);
}
console.log(`${'the site'.padEnd(14)} ${String(total).padStart(7)} ${String(totalGzip).padStart(9)}`);

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site], {
  stdio: ['ignore', 'pipe', 'ignore'],
});
const origin = await new Promise((resolve, reject) => {
  let said = '';
  server.stdout.on('data', (c) => {
    said += c;
    const m = /port (\d+)/.exec(said);
    if (m) resolve(`http://127.0.0.1:${m[1]}`);
  });
  setTimeout(() => reject(new Error('http.server did not start')), 10000);
});

const asRoot = process.getuid && process.getuid() === 0;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: asRoot ? ['--no-sandbox'] : [],
});
try {
  const firsts = [];
  const loads = [];
  const readies = [];
  for (let i = 0; i < 5; i++) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const start = Date.now();
    await page.goto(origin + '/', { waitUntil: 'load' });
    loads.push(Date.now() - start);
    await page.waitForFunction(() => window.introPage.readyMs !== null);
    readies.push(await page.evaluate(() => window.introPage.readyMs));
    await page.waitForTimeout(300); // a viewer takes a moment to click
    await page.click('#stage');
    await page.waitForFunction(() => window.introPage.firstFrameMs !== null);
    firsts.push(await page.evaluate(() => window.introPage.firstFrameMs));
    await context.close();
  }
  const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
  console.log(`page load: median ${median(loads)} ms of ${loads.join(', ')}`);
  console.log(`ready to play (program compiled, picture fetched): median ` +
    `${median(readies).toFixed(1)} ms after the navigation of ${readies.map((t) => t.toFixed(1)).join(', ')}`);
  console.log(`click to first frame on the canvas: median ${median(firsts).toFixed(1)} ms of ` +
    firsts.map((t) => t.toFixed(1)).join(', '));

  // A whole show on the wall clock: how long it takes and how many frames reach the canvas.
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(origin + '/');
  await page.evaluate(() => {
    window.benchDrawn = new Set();
    const tick = () => {
      window.benchDrawn.add(window.introPage.drawn);
      if (window.introPage.state !== 'ended') requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.click('#stage');
  await page.waitForFunction(() => window.introPage.state === 'ended', null, { timeout: 60000 });
  const show = await page.evaluate(() => ({
    seconds: (performance.now() - window.introPage.startedAt) / 1000,
    shown: window.introPage.shown,
    drawn: window.benchDrawn.size,
  }));
  console.log(`a whole show: ${show.seconds.toFixed(2)} s from the click to the closing text ` +
    `(795 frames at 70.086 Hz: 11.34 s); ${show.shown} presented, ${show.drawn} distinct ones drawn`);
  await context.close();

  // The lab's seeks, on the plays it keeps along the show (kept once it has opened): from the
  // key or the timeline's move to the presentation on the canvas, timed in the page. To the
  // last one, the worst back (795 to 794), the farthest from a kept play (1 to 720), and moves
  // of the timeline's thumb to places all over the show.
  const labContext = await browser.newContext();
  const labPage = await labContext.newPage();
  await labPage.goto(origin + '/?lab&at=1');
  await labPage.waitForFunction(
    () => window.introPage.lab && window.introPage.shown === 1 && /kept: \d+ plays, [\d.]+ MB\n/.test(window.introPage.lab.lines),
    null,
    { timeout: 60000 },
  );
  const kept = /kept: (\d+) plays, ([\d.]+ MB)/.exec(await labPage.evaluate(() => window.introPage.lab.lines));
  console.log(`lab: ${kept[1]} plays kept, ${kept[2]}`);
  await labPage.evaluate(() => {
    window.addEventListener('keydown', () => (window.benchAskedAt = performance.now()), true);
  });
  const shownAt = (to) =>
    labPage
      .waitForFunction((n) => window.introPage.shown === n && window.introPage.shownAt >= window.benchAskedAt, to)
      .then(() => labPage.evaluate(() => window.introPage.shownAt - window.benchAskedAt));
  const goTo = async (n) => {
    await labPage.evaluate((to) => {
      const t = document.getElementById('timeline');
      window.benchAskedAt = performance.now();
      t.value = String(to);
      t.dispatchEvent(new Event('input'));
    }, n);
    return shownAt(n);
  };
  const seek = async (key, from, to) => {
    const times = [];
    for (let i = 0; i < 5; i++) {
      await goTo(from);
      await labPage.keyboard.press(key);
      times.push(await shownAt(to));
    }
    return times;
  };
  const report = (name, times) =>
    console.log(`lab seek ${name}: median ${median(times).toFixed(1)} ms, most ${Math.max(...times).toFixed(1)} ms of ` +
      times.map((t) => t.toFixed(1)).join(', '));
  report('1 to 795 (End)', await seek('End', 1, 795));
  report('795 to 794 (Left)', await seek('ArrowLeft', 795, 794));
  const worst = [];
  for (let i = 0; i < 5; i++) {
    await goTo(1);
    worst.push(await goTo(720));
  }
  report('1 to 720 (the timeline, the farthest from a kept play)', worst);
  const scrub = [];
  for (let n = 3; n <= 795; n += 37) scrub.push(await goTo(n));
  report('the timeline dragged over the show, 37 apart', scrub);
  await labContext.close();
} finally {
  await browser.close();
  server.kill();
}

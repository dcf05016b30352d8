// The release file of the site, as a static host serves it: unpacked into a folder under a
// server's root, the page asks for nothing outside that folder and compiles the program though
// the server calls every file application/octet-stream, as careless hosts do.
// Environment: INTRO_DIST, the velmoran-web-VERSION.tar.gz to try.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const dist = process.env.INTRO_DIST;
const folder = path.basename(dist, '.tar.gz');
const root = mkdtempSync(path.join(tmpdir(), 'velmoran-dist-'));
let server;
let origin;
let browser;

before(async () => {
  execFileSync('tar', ['-xzf', dist, '-C', root]);
  // Every file as bytes of no particular type, from under the root only.
  server = createServer((request, response) => {
    const name = path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    try {
      const body = readFileSync(file);
      const type = file.endsWith('.html') ? 'text/html' : 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  const asRoot = process.getuid && process.getuid() === 0;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: asRoot ? ['--no-sandbox'] : [],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  rmSync(root, { recursive: true, force: true });
});

test('the release file is one folder of the page, the program and the picture', () => {
  assert.deepEqual(readdirSync(root), [folder]);
  assert.deepEqual(readdirSync(path.join(root, folder)).sort(),
    ['index.html', 'intro.js', 'intro.pcx', 'intro.wasm', 'page.js']);
});

test('served from a sub-folder with no types, the page loads what it needs from beside itself', async () => {
  const page = await browser.newPage();
  const asked = [];
  const errors = [];
  page.on('request', (r) => asked.push(new URL(r.url())));
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${origin}/${folder}/`);
  await page.waitForFunction(() => window.introPage && window.introPage.readyMs !== null, null,
    { timeout: 30000 });
  assert.deepEqual(errors, []);
  for (const url of asked) {
    assert.equal(url.origin, origin, `asked another host: ${url}`);
    assert.ok(url.pathname.startsWith(`/${folder}/`), `asked outside its folder: ${url}`);
  }
  await page.close();
});

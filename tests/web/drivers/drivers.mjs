// One small driver over three browser engines, for the page's tests:
//   chromium  Debian's chromium through puppeteer-core (CDP)
//   firefox   Debian's firefox-esr through puppeteer-core (WebDriver BiDi)
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (W3C WebDriver
//             over plain HTTP), on an Xvfb display of its own
// A page of any of them is driven the same way: goto, run (a function run
// in the page), waitFor, tap (a touch), and the game's dumps. Dumps come
// from the console where the driver sees it (puppeteer) and otherwise from
// the lines the page keeps for tests (qmPage.dumpLines), so a dump reads
// the same in each engine.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

export const ENGINES = ['chromium', 'firefox', 'webkit'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function loadPuppeteer() {
  const require = createRequire(path.join(process.env.QM_PUPPETEER_DIR || '.', 'node_modules') + '/');
  return require('puppeteer-core');
}

// What every engine's page has: the dumps and the log lines seen so far.
class BasePage {
  constructor(engine) {
    this.engine = engine;
    this.dumps = [];
    this.log = [];
    this.dumpLinesRead = 0;
  }

  line(text) {
    if (text.startsWith('qm-dump ')) this.dumps.push({ at: Date.now(), state: JSON.parse(text.slice(8)) });
    else this.log.push(text);
  }

  // Polled in the page, so every engine waits alike.
  async waitFor(fn, { timeout = 30000, what = 'the page' } = {}, ...args) {
    const until = Date.now() + timeout;
    for (;;) {
      const v = await this.run(fn, ...args).catch(() => undefined);
      if (v) return v;
      if (Date.now() > until) throw new Error(`${this.engine}: ${what} never came; log:\n` + this.log.slice(-12).join('\n'));
      await sleep(100);
    }
  }

  // The n-th dump (0-based), once the game has printed it.
  async dump(n, timeout = 60000) {
    const until = Date.now() + timeout;
    while (this.dumps.length <= n) {
      await this.pollLines();
      if (this.dumps.length > n) break;
      if (Date.now() > until) throw new Error(`${this.engine}: dump ${n} never came; log:\n` + this.log.slice(-12).join('\n'));
      await sleep(50);
    }
    return this.dumps[n];
  }

  async pollLines() {}

  async goto(url) {
    this.dumps = [];
    this.dumpLinesRead = 0;
    await this.navigate(url);
  }
}

class PuppeteerPage extends BasePage {
  constructor(engine, context, page) {
    super(engine);
    this.context = context;
    this.page = page;
    page.on('console', (m) => this.line(m.text()));
    page.on('pageerror', (e) => this.log.push('pageerror: ' + e.message));
  }
  navigate(url) { return this.page.goto(url); }
  run(fn, ...args) { return this.page.evaluate(fn, ...args); }
  tap(x, y) { return this.page.touchscreen.tap(x, y); }
  async screenshot(file) { await this.page.screenshot({ path: file }); }
  close() { return this.context.close(); }
}

class PuppeteerBrowser {
  constructor(engine, browser) {
    this.engine = engine;
    this.browser = browser;
    // Both automations deliver touch events to the page.
    this.touch = 'touch';
  }
  async newPage({ width, height }) {
    const context = await this.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: 1, isMobile: this.engine === 'chromium', hasTouch: true, isLandscape: width > height });
    return new PuppeteerPage(this.engine, context, page);
  }
  pid() { return this.browser.process()?.pid; }
  close() { return this.browser.close(); }
}

// --- WebKit: the W3C WebDriver protocol over HTTP.

async function request(base, method, where, body) {
  const r = await fetch(base + where, {
    method,
    headers: body ? { 'Content-Type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  const j = await r.json().catch(() => ({}));
  if (!r.ok) throw new Error(`WebDriver ${method} ${where}: ${j.value?.error || r.status} ${j.value?.message || ''}`);
  return j.value;
}

// An X display of its own: Xvfb picks a free number and says it.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let said = '';
    x.stdio[3].on('data', (d) => {
      said += d;
      if (said.includes('\n')) resolve({ display: ':' + said.trim(), proc: x });
    });
    x.on('exit', (code) => reject(new Error('Xvfb stopped: ' + code)));
  });
}

function freePort() {
  return import('node:net').then((net) => new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  }));
}

class WebKitPage extends BasePage {
  constructor(browser, session) {
    super('webkit');
    this.browser = browser;
    this.session = session;
  }
  call(method, where, body) { return request(this.browser.base, method, `/session/${this.session}${where}`, body); }
  async navigate(url) {
    await this.call('POST', '/url', { url });
    this.log = [];
  }
  // The function's source, called with its arguments as JSON; a promise it
  // returns is awaited by the driver.
  run(fn, ...args) {
    return this.call('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments)`, args });
  }
  // The page keeps its dump lines and the last log lines for this.
  async pollLines() {
    const got = await this.run((from) => window.qmPage && { dumps: qmPage.dumpLines.slice(from), log: qmPage.logLines.slice(-12) },
      this.dumpLinesRead).catch(() => null);
    if (!got) return;
    this.dumpLinesRead += got.dumps.length;
    for (const l of got.dumps) this.line(l);
    this.log = got.log;
  }
  async waitFor(fn, opts, ...args) {
    try {
      return await super.waitFor(fn, opts, ...args);
    } catch (e) {
      await this.pollLines();
      throw new Error(e.message.split('\n')[0] + '\n' + this.log.join('\n'));
    }
  }
  // WebDriver Actions with a touch pointer: WebKitGTK's driver turns them
  // into touch events where the build has them.
  tap(x, y) {
    const p = { type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' },
      actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 },
        { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 50 }, { type: 'pointerUp', button: 0 }] };
    return this.call('POST', '/actions', { actions: [p] });
  }
  async screenshot(file) {
    fs.writeFileSync(file, Buffer.from(await this.call('GET', '/screenshot'), 'base64'));
  }
  async close() {
    await request(this.browser.base, 'DELETE', `/session/${this.session}`).catch(() => {});
  }
}

class WebKitBrowser {
  constructor(x, driver, base) {
    this.engine = 'webkit';
    this.x = x;
    this.driver = driver;
    this.base = base;
    // Its Actions take a touch pointer but the page gets mouse events.
    this.touch = 'mouse';
  }
  // A session of its own for each page: a fresh MiniBrowser, so no storage
  // is shared between tests. Its window is sized so the page's viewport is
  // the one asked for.
  async newPage({ width, height }) {
    const s = await request(this.base, 'POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', args: ['--automation'] },
    } } });
    const page = new WebKitPage(this, s.sessionId);
    await page.call('POST', '/window/rect', { width, height });
    const inner = await page.run(() => [innerWidth, innerHeight]);
    if (inner[0] !== width || inner[1] !== height) {
      await page.call('POST', '/window/rect', { width: 2 * width - inner[0], height: 2 * height - inner[1] });
    }
    return page;
  }
  pid() { return this.driver.pid; }
  async close() {
    this.driver.kill();
    this.x.proc.kill();
    await Promise.all([this.driver, this.x.proc].map((p) => (p.exitCode !== null ? null : new Promise((r) => p.once('exit', r)))));
  }
}

async function launchWebKit() {
  const x = await startXvfb();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, DISPLAY: x.display, WEBKIT_DISABLE_COMPOSITING_MODE: '1' }, stdio: ['ignore', 'ignore', 'pipe'],
  });
  driver.stderr.on('data', () => {});
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; ++i) {
    try {
      await request(base, 'GET', '/status');
      break;
    } catch (e) {
      if (i > 100) {
        driver.kill();
        x.proc.kill();
        throw new Error('WebKitWebDriver did not start: ' + e.message);
      }
      await sleep(100);
    }
  }
  return new WebKitBrowser(x, driver, base);
}

export async function launch(engine) {
  if (engine === 'webkit') return launchWebKit();
  const puppeteer = loadPuppeteer();
  if (engine === 'firefox') {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-firefox-'));
    const b = await puppeteer.launch({
      browser: 'firefox', executablePath: process.env.QM_FIREFOX || '/usr/bin/firefox-esr', headless: true,
      userDataDir: profile,
      extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.volume_scale': '0.0', 'dom.w3c_touch_events.enabled': 1 },
    });
    const browser = new PuppeteerBrowser(engine, b);
    const close = browser.close.bind(browser);
    browser.close = async () => {
      await close();
      fs.rmSync(profile, { recursive: true, force: true });
    };
    return browser;
  }
  const b = await puppeteer.launch({
    executablePath: process.env.QM_CHROMIUM || '/usr/bin/chromium', headless: true,
    // Sound waits for a gesture, as on a phone.
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-first-run', '--mute-audio',
      '--autoplay-policy=user-gesture-required'],
  });
  return new PuppeteerBrowser(engine, b);
}

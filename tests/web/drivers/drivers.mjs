// One small driver over three browser engines, for the page's tests:
//   chromium  Debian's chromium through puppeteer-core (CDP)
//   firefox   Debian's firefox-esr through puppeteer-core (WebDriver BiDi)
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (W3C WebDriver
//             over plain HTTP), on an Xvfb display of its own
// A page of any of them is driven the same way: goto, run (a function run
// in the page), waitFor, tap (a touch), hide and show, another tab on the
// same storage, back, and the game's dumps. run never gives the page a user
// activation (puppeteer's own evaluate does, which would hide a page that
// asks for sound or fullscreen outside a touch). Dumps come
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

// The function's source called with its arguments, its value back as JSON.
const call = (fn, args) => `(async () => JSON.stringify(await (${fn}).apply(null, ${JSON.stringify(args)})))()`;
const parsed = (json) => (json === undefined ? undefined : JSON.parse(json));

class PuppeteerPage extends BasePage {
  constructor(engine, context, page, viewport, ownsContext = true) {
    super(engine);
    this.context = context;
    this.page = page;
    this.viewport = viewport;
    this.ownsContext = ownsContext;
    page.on('console', (m) => this.line(m.text()));
    page.on('pageerror', (e) => this.log.push('pageerror: ' + e.message));
  }
  navigate(url) { return this.page.goto(url); }
  async run(fn, ...args) {
    const expression = call(fn, args);
    if (this.engine === 'chromium') {
      this.cdp ||= await this.page.createCDPSession();
      const r = await this.cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true, userGesture: false });
      if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text);
      return parsed(r.result.value);
    }
    // WebDriver BiDi's script.evaluate, told to give no activation.
    const r = await this.page.mainFrame().mainRealm().realm.evaluate(expression, true, { userActivation: false, resultOwnership: 'none' });
    if (r.type === 'exception') throw new Error(r.exceptionDetails.text);
    return parsed(r.result.value);
  }
  // A finger down, held, and up.
  async tap(x, y, holdMs = 50) {
    await this.page.touchscreen.touchStart(x, y);
    await sleep(holdMs);
    await this.page.touchscreen.touchEnd();
  }
  // Another tab in front hides this one, as a phone's home button does.
  async hide() {
    this.cover = await this.context.newPage();
    await this.cover.bringToFront();
  }
  async show() {
    await this.page.bringToFront();
    await this.cover.close();
    this.cover = null;
  }
  // Another tab of the same browser, on the same storage, in front.
  async newTab() {
    const page = await this.context.newPage();
    await page.setViewport(this.viewport);
    return new PuppeteerPage(this.engine, this.context, page, this.viewport, false);
  }
  back() { return this.page.goBack(); }
  url() { return this.page.url(); }
  async screenshot(file) { await this.page.screenshot({ path: file }); }
  close() { return this.ownsContext ? this.context.close() : this.page.close(); }
}

class PuppeteerBrowser {
  constructor(engine, browser) {
    this.engine = engine;
    this.browser = browser;
    // Both automations deliver touch events to the page.
    this.touch = 'touch';
  }
  async newPage({ width, height, dpr = 1 }) {
    const context = await this.browser.createBrowserContext();
    const page = await context.newPage();
    const viewport = { width, height, deviceScaleFactor: dpr, isMobile: this.engine === 'chromium', hasTouch: true, isLandscape: width > height };
    await page.setViewport(viewport);
    return new PuppeteerPage(this.engine, context, page, viewport);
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
// Its screen holds the biggest page the tests ask for at the scale given.
function startXvfb(scale = 1) {
  return new Promise((resolve, reject) => {
    const screen = `${1300 * scale}x${900 * scale}x24`;
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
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
  constructor(base, session, handle = null) {
    super('webkit');
    this.base = base;
    this.session = session;
    // The window this page is, where the session has more than one.
    this.handle = handle;
  }
  // Every command of a session goes to its current window: this page's first.
  async call(method, where, body) {
    const s = `/session/${this.session}`;
    if (this.handle && this.handle !== current.get(this.session)) {
      await request(this.base, 'POST', s + '/window', { handle: this.handle });
      current.set(this.session, this.handle);
    }
    return request(this.base, method, s + where, body);
  }
  async navigate(url) {
    await this.call('POST', '/url', { url });
    this.log = [];
  }
  // The function's source, called with its arguments; a promise it
  // returns is awaited by the driver. WebDriver's scripts give no activation.
  async run(fn, ...args) {
    return parsed(await this.call('POST', '/execute/sync', { script: 'return ' + call(fn, args), args: [] }));
  }
  // The page keeps its dump lines and the last log lines for this.
  async pollLines() {
    const got = await this.run((from) => window.qmPage && { dumps: qmPage.dumpLines.slice(from), log: qmPage.logLines.slice() },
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
      throw new Error(e.message.split('\n')[0] + '\n' + this.log.slice(-12).join('\n'));
    }
  }
  // WebDriver Actions with a touch pointer: WebKitGTK's driver turns them
  // into touch events where the build has them.
  tap(x, y, holdMs = 50) {
    const p = { type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' },
      actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 },
        { type: 'pointerDown', button: 0 }, { type: 'pause', duration: holdMs }, { type: 'pointerUp', button: 0 }] };
    return this.call('POST', '/actions', { actions: [p] });
  }
  // Its window minimised, and put back as it was (a tab behind another
  // stays shown in MiniBrowser: only a minimised window hides its page).
  async hide() {
    this.rect = await this.call('GET', '/window/rect');
    await this.call('POST', '/window/minimize', {});
  }
  async show() {
    await this.call('POST', '/window/rect', { width: this.rect.width, height: this.rect.height });
  }
  // A second window of the same browser, so on the same storage.
  async newTab() {
    this.handle ||= await this.call('GET', '/window');
    current.set(this.session, this.handle);
    const w = await this.call('POST', '/window/new', { type: 'window' });
    const tab = new WebKitPage(this.base, this.session, w.handle);
    tab.closesWindow = true;
    const rect = await this.call('GET', '/window/rect');
    await tab.call('POST', '/window/rect', { width: rect.width, height: rect.height });
    return tab;
  }
  back() { return this.call('POST', '/back', {}); }
  url() { return this.call('GET', '/url'); }
  async screenshot(file) {
    fs.writeFileSync(file, Buffer.from(await this.call('GET', '/screenshot'), 'base64'));
  }
  async close() {
    if (this.closesWindow) await this.call('DELETE', '/window').catch(() => {});
    else await request(this.base, 'DELETE', `/session/${this.session}`).catch(() => {});
  }
}
// Each session's current window.
const current = new Map();

class WebKitBrowser {
  constructor(driver) {
    this.engine = 'webkit';
    // The driver of each pixel ratio, started as a page asks for it.
    this.drivers = new Map([[1, driver]]);
    // Its Actions take a touch pointer but the page gets mouse events.
    this.touch = 'mouse';
  }
  // A session of its own for each page: a fresh MiniBrowser, so no storage
  // is shared between tests. Its window is sized so the page's viewport is
  // the one asked for. A pixel ratio is GTK's scale, which is the whole
  // display's: a driver on a display of its own for each.
  async newPage({ width, height, dpr = 1 }) {
    if (!this.drivers.has(dpr)) this.drivers.set(dpr, await startWebKitDriver(dpr));
    const base = this.drivers.get(dpr).base;
    const s = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', args: ['--automation'] },
    } } });
    const page = new WebKitPage(base, s.sessionId);
    try {
      await page.call('POST', '/window/rect', { width, height });
      const inner = await page.run(() => [innerWidth, innerHeight]);
      if (inner[0] !== width || inner[1] !== height) {
        await page.call('POST', '/window/rect', { width: 2 * width - inner[0], height: 2 * height - inner[1] });
      }
    } catch (e) {
      // The driver takes one session at a time.
      await page.close();
      throw e;
    }
    return page;
  }
  pid() { return this.drivers.get(1).proc.pid; }
  async close() {
    const procs = [...this.drivers.values()].flatMap((d) => [d.proc, d.x.proc]);
    for (const p of procs) p.kill();
    await Promise.all(procs.map((p) => (p.exitCode !== null ? null : new Promise((r) => p.once('exit', r)))));
  }
}

async function startWebKitDriver(scale) {
  const x = await startXvfb(scale);
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, DISPLAY: x.display, WEBKIT_DISABLE_COMPOSITING_MODE: '1', GDK_SCALE: String(scale) }, stdio: ['ignore', 'ignore', 'pipe'],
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
  return { proc: driver, x, base };
}

async function launchWebKit() {
  return new WebKitBrowser(await startWebKitDriver(1));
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
      '--autoplay-policy=document-user-activation-required'],
  });
  return new PuppeteerBrowser(engine, b);
}

// The page in each engine a phone runs it in: Chromium, Gecko (firefox-esr)
// and WebKit (WebKitGTK's MiniBrowser), through tests/web/drivers/.
//   node engines_test.mjs PAGE_DIR [NATIVE_EXE] [ENGINE...] [--bench]
// Each case runs in every engine; a seeded run's dump is compared across
// them. With --bench, each engine's start-up and frame pacing instead.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { comparePictures } from './compare_pictures.mjs';
import { ENGINES, launch } from './drivers/drivers.mjs';

const argv = process.argv.slice(2);
const pageDir = argv[0];
const bench = argv.includes('--bench');
const nativeExe = argv.slice(1).find((a) => !a.startsWith('--') && !ENGINES.includes(a));
const engines = argv.slice(1).filter((a) => ENGINES.includes(a));
if (!engines.length) engines.push(...ENGINES);

const PHONE = { width: 844, height: 390 };
const DESIGN = { width: 1280, height: 768 };
const UPRIGHT = { width: 390, height: 844 };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.data': 'application/octet-stream',
};
// Scripts put before the page's own under /NAME/, as the browser it
// stands for would be: not every driver can run a script before a page's.
const BEFORE = {
  // Without the Fullscreen API or the orientation lock, as an iPhone's.
  bare: 'delete Element.prototype.requestFullscreen; delete Element.prototype.webkitRequestFullscreen;' +
    'Object.defineProperty(Document.prototype, "fullscreenEnabled", { get: () => false });' +
    'if (window.ScreenOrientation) delete ScreenOrientation.prototype.lock;',
  // A full quota: IndexedDB refuses every write while qmFull is set.
  full: 'window.qmFull = true; const put = IDBObjectStore.prototype.put;' +
    'IDBObjectStore.prototype.put = function (...a) {' +
    '  if (window.qmFull) throw new DOMException("the quota is full", "QuotaExceededError");' +
    '  return put.apply(this, a); };',
};

// The page's folder at /, and again at /NAME/ with a script of BEFORE.
function startServer() {
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    let rel = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const before = BEFORE[rel.split('/')[1]];
    if (before) rel = rel.slice(rel.indexOf('/', 1));
    if (rel === '/') rel = '/index.html';
    // The engine's own frame pace: a page that only asks for frames.
    if (rel === '/blank.html') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      return res.end('<script>window.qmTimes=[];(function f(t){qmTimes.push(t);requestAnimationFrame(f)})(0)</script>');
    }
    const file = path.resolve(pageDir, '.' + path.normalize(rel));
    if (!file.startsWith(path.resolve(pageDir))) return res.writeHead(403).end();
    fs.readFile(file, (err, data) => {
      if (err) return res.writeHead(404).end();
      if (before && rel === '/index.html') data = data.toString().replace('<head>', `<head><script>${before}</script>`);
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(data);
    });
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    stop: () => new Promise((r) => { for (const s of sockets) s.destroy(); server.close(r); }),
  })));
}

const query = (args) => (args.length ? '?' + args.map(encodeURIComponent).join('&') : '');

async function open(page, url, args = []) {
  await page.goto(url + 'index.html' + query(args));
  await page.waitFor(() => window.qmPage && qmPage.firstFrameAt > 0, { timeout: 60000, what: 'a first frame' });
}

// Page pixels of a design point (origin bottom left), where the game draws it.
function designToPage(page, x, y) {
  return page.run((dx, dy) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    const k = r.width / c.width;
    const v = qmPage.view;
    return [r.left + (v.x + (dx / 1024) * v.width) * k, r.top + (v.y + (1 - dy / 768) * v.height) * k];
  }, x, y);
}

// The events a touch gave the page, in order, once each kind.
function watchEvents(page) {
  return page.run(() => {
    window.qmSeen = [];
    window.qmResumed = [];
    const resume = AudioContext.prototype.resume;
    AudioContext.prototype.resume = function () {
      qmResumed.push(window.event ? window.event.type : 'no event');
      return resume.call(this);
    };
    for (const t of ['touchstart', 'touchend', 'pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click']) {
      window.addEventListener(t, (e) => {
        const k = e.pointerType ? `${t}(${e.pointerType})` : t;
        if (!qmSeen.includes(k)) qmSeen.push(k);
      }, true);
    }
    return true;
  });
}

function expect(cond, what) {
  if (!cond) throw new Error(what);
}

// The first difference of two dumps, as a path and both values.
function firstDifference(a, b, at = '') {
  if (typeof a !== 'object' || a === null || typeof b !== 'object' || b === null) {
    return a === b ? null : `${at || '.'}: ${JSON.stringify(a)} vs ${JSON.stringify(b)}`;
  }
  for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) {
    const d = firstDifference(a[k], b[k], `${at}.${k}`);
    if (d) return d;
  }
  return null;
}

const notes = [];       // what each engine showed, printed at the end
const seeded = new Map(); // engine -> the seeded run's end dump
let nativePicture = null;  // the native game's picture, base64

const MENUS = [[508, 195], [312, 384], [286.4, 474]];

const cases = {
  async 'touches go through the menus into level 1, and sound starts on the touch\'s end'(browser, server) {
    const page = await browser.newPage(PHONE);
    try {
      await open(page, server.url, ['--seed', '1', '--dump', '2.5=-', '--dump', '9.4=-', '--dump', '11.4=-', '--dump', '14.5=-']);
      await watchEvents(page);
      const before = await page.waitFor(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state,
        { timeout: 10000, what: 'the game\'s AudioContext' });
      for (let i = 0; i < MENUS.length; ++i) {
        await page.dump(i);
        await page.tap(...(await designToPage(page, ...MENUS[i])));
      }
      const s = (await page.dump(3)).state;
      expect(s.scene === 'PlayArea', 'level 1 should be playing, not ' + s.scene);
      expect(s.globals.WhichLevel === 1 && s.globals.isEasyHard === 1, 'Easy level 1 should be the one');
      const seen = await page.run(() => qmSeen.join(' '));
      const after = await page.waitFor(() => Module.SDL2.audioContext.state === 'running' && 'running',
        { timeout: 5000, what: 'a running AudioContext after the touches' }).catch(() => page.run(() => Module.SDL2.audioContext.state));
      const asked = await page.run(() => qmResumed.join(' '));
      // Headless Firefox here has no sound output: no context of its runs,
      // even one resumed after a touch. There the resume asked on the
      // touch's end is what shows.
      const output = after === 'running' || await page.run(async () => {
        const c = new AudioContext();
        await Promise.race([c.resume(), new Promise((r) => setTimeout(r, 1000))]);
        const ran = c.state === 'running';
        c.close();
        return ran;
      });
      notes.push(`${browser.engine}: a touch gives ${seen}; sound ${before} before the first touch, ${after} after (resumed on ${asked || 'nothing'})${output ? '' : '; no sound output here'}`);
      expect(after === 'running' || (!output && /touchend|pointerup|click/.test(asked)), 'sound should run after a touch, not ' + after);
      // WebKitGTK's driver turns a touch pointer into mouse events (its
      // build has no touch screen): there a mouse click stands in.
      if (browser.touch === 'touch') expect(/touchend/.test(seen), 'a touch should reach the page as touch events: ' + seen);
    } finally {
      await page.close();
    }
  },

  async 'a seeded bot win ends in the same dump in each engine, and a reload keeps it'(browser, server) {
    const page = await browser.newPage(PHONE);
    try {
      await open(page, server.url, ['--start-level', '1', '--mode', 'easy', '--autoplay', '--seed', '1', '--dump', '26=-']);
      const won = (await page.dump(0, 90000)).state;
      expect(won.settings.Easy2 === true, 'winning Easy 1 should open Easy 2');
      seeded.set(browser.engine, won);
      const [first, firstDump] = seeded.entries().next().value;
      const d = firstDifference(firstDump, won);
      expect(!d, `the same seed should end alike in ${first} and ${browser.engine}: ${d}`);
      await page.waitFor(() => qmPage.saves > 0 && !qmPage.syncing, { timeout: 10000, what: 'a save' });
      const persist = await page.waitFor(() => qmPage.persist !== 'asked' && qmPage.persist, { timeout: 5000, what: 'an answer to persist()' })
        .catch(() => 'asked, no answer');
      notes.push(`${browser.engine}: persistent storage ${persist}`);
      // WebKitGTK's MiniBrowser has no navigator.storage.persist; where an
      // engine has it, the page asks.
      const can = await page.run(() => !!(navigator.storage && navigator.storage.persist));
      expect(persist !== 'not asked' && (persist !== 'missing' || !can), 'persistent storage should be asked for: ' + persist);
      await open(page, server.url, ['--dump', '1=-']);
      const after = (await page.dump(0)).state;
      expect(after.settings.Easy2 === true, 'Easy 2 should still be open after a reload');
    } finally {
      await page.close();
    }
  },

  async 'without fullscreen or the orientation lock the game fills the screen with its bars and the hint shows'(browser, server) {
    const page = await browser.newPage(UPRIGHT);
    try {
      const has = await page.run(() => ({ fullscreen: !!document.documentElement.requestFullscreen,
        lock: !!(screen.orientation && screen.orientation.lock) }));
      notes.push(`${browser.engine}: Fullscreen API ${has.fullscreen ? 'there' : 'missing'}, orientation lock ${has.lock ? 'there' : 'missing'}`);
      await open(page, server.url + 'bare/', ['--dump', '1=-']);
      expect(await page.run(() => !document.documentElement.requestFullscreen), 'the stand-in should take fullscreen away');
      await page.tap(195, 400);
      const s = (await page.dump(0)).state;
      expect(s.log.some((l) => l.text === 'Landscape'), 'the game should still start in landscape');
      const look = await page.run(() => {
        const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect();
        const e = document.getElementById('turn');
        return { hint: getComputedStyle(e).display !== 'none' ? e.textContent : '', r: [r.width, r.height],
          canvas: [c.width, c.height], view: qmPage.view, inner: [innerWidth, innerHeight] };
      });
      expect(/turn/i.test(look.hint), 'the hint should show');
      expect(Math.abs(look.r[0] - look.inner[0]) < 1 && Math.abs(look.r[1] - look.inner[1]) < 1, 'the canvas should fill the screen: ' + JSON.stringify(look));
      // Upright, the picture spans the width with bars above and below.
      const v = look.view;
      expect(Math.abs(v.width - look.canvas[0]) <= 1 && v.height < look.canvas[1] && v.y > 0,
        'the picture should fill the width with bars: ' + JSON.stringify(look));
      expect(!page.log.some((l) => /pageerror|Uncaught/.test(l)), 'no page error: ' + page.log.join('\n'));
    } finally {
      await page.close();
    }
  },

  async 'the home-screen metas, the icon and the picture inside the safe area'(browser, server) {
    const page = await browser.newPage(PHONE);
    try {
      await open(page, server.url, []);
      const head = await page.run(async () => {
        const meta = (n) => (document.querySelector(`meta[name="${n}"]`) || {}).content;
        const icon = document.querySelector('link[rel="apple-touch-icon"]');
        const img = await createImageBitmap(await (await fetch(icon.href)).blob());
        const probe = document.createElement('div');
        probe.style.paddingLeft = 'env(safe-area-inset-left, 7px)';
        document.body.appendChild(probe);
        const envSupported = getComputedStyle(probe).paddingLeft === '0px';
        probe.remove();
        return { capable: meta('apple-mobile-web-app-capable'), title: meta('apple-mobile-web-app-title'),
          bar: meta('apple-mobile-web-app-status-bar-style'), viewport: meta('viewport'), icon: [img.width, img.height], envSupported };
      });
      expect(head.capable === 'yes' && head.title === 'Quillmoor' && head.bar, 'the home-screen metas: ' + JSON.stringify(head));
      expect(/viewport-fit=cover/.test(head.viewport), 'viewport-fit=cover: ' + head.viewport);
      expect(head.icon[0] >= 180 && head.icon[0] === head.icon[1], 'a square icon of 180 px or more: ' + head.icon);
      expect(head.envSupported, 'the safe-area insets should be known to the engine');
      // Where the driver can give the page a notch (Chromium's safe-area
      // override), the canvas and so the picture keep out of it.
      if (page.page && browser.engine === 'chromium') {
        const cdp = await page.page.createCDPSession();
        await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { left: 47, right: 47, top: 0, bottom: 21 } });
        const r = await page.waitFor(() => {
          const b = document.getElementById('canvas').getBoundingClientRect();
          return b.left === 47 && [b.left, b.top, b.right, b.bottom];
        }, { timeout: 5000, what: 'the canvas inside the insets' });
        expect(r[2] === PHONE.width - 47 && r[3] === PHONE.height - 21, 'the canvas should end at the insets: ' + r);
        notes.push('chromium: a notch of 47/47/0/21 px keeps the canvas at ' + r.join(','));
      } else {
        notes.push(`${browser.engine}: safe-area insets known, but its automation can't give the page a notch`);
      }
    } finally {
      await page.close();
    }
  },

  async 'a save the browser refuses is retried and the player is told'(browser, server) {
    const page = await browser.newPage(PHONE);
    try {
      await open(page, server.url + 'full/', ['--seed', '1', '--dump', '1=-']);
      await page.waitFor(() => qmPage.savesFailed > 0, { timeout: 10000, what: 'a refused save' });
      const said = await page.run(() => document.getElementById('status').textContent);
      expect(/can't be kept/.test(said), 'the player should be told: ' + said);
      await page.run(() => { window.qmFull = false; return true; });
      await page.waitFor(() => qmPage.saves > 0 && !qmPage.syncing, { timeout: 10000, what: 'a save after the retry' });
      const after = await page.run(() => getComputedStyle(document.getElementById('status')).display);
      expect(after === 'none', 'the line should go once a save lands');
    } finally {
      await page.close();
    }
  },

  // Each engine's WebGL against the native picture, taken once.
  async 'the page draws what the game draws'(browser, server) {
    if (!nativeExe) throw new Error('no native executable given');
    const args = ['--seed', '1', '--window', '1280x768'];
    if (!nativePicture) {
      const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-engines-shot-'));
      const rc = spawnSync(nativeExe, ['--headless', '--quiet', '--data-dir', path.join(tmp, 'data'), ...args,
        '--shot', '4=' + path.join(tmp, 'native.png')], { stdio: 'inherit' });
      expect(rc.status === 0, 'the native run failed');
      nativePicture = fs.readFileSync(path.join(tmp, 'native.png')).toString('base64');
      fs.rmSync(tmp, { recursive: true, force: true });
    }
    const page = await browser.newPage(DESIGN);
    try {
      await open(page, server.url, [...args, '--shot', '4=/shot.png', '--dump', '4.1=-']);
      await page.dump(0);
      const diff = await page.run(comparePictures, nativePicture);
      expect(!diff.size, 'the pictures differ in size: ' + diff.size);
      notes.push(`${browser.engine}: page vs native picture: mean difference ${diff.mean.toFixed(2)} of 255, ${(diff.far * 100).toFixed(2)} % of pixels far off`);
      expect(diff.mean < 4 && diff.far < 0.02, `the page draws another picture in ${browser.engine}: ` + JSON.stringify(diff));
    } finally {
      await page.close();
    }
  },

  async 'after one visit the page starts offline from its cache'(browser) {
    const server = await startServer();
    const page = await browser.newPage(PHONE);
    try {
      await open(page, server.url, []);
      const worker = await page.run(() => 'serviceWorker' in navigator);
      notes.push(`${browser.engine}: service worker ${worker ? 'there' : 'missing'}`);
      if (!worker) return;
      // Every picture in, and the offline copy whole: the page's small files
      // and its three big ones.
      await page.waitFor(() => !qmPage.picturesPending && navigator.serviceWorker.controller !== null &&
        caches.open('quillmoor-' + qmPage.build).then((c) => c.keys()).then((k) => k.length >= qmBuild.small.length + 3),
      { timeout: 30000, what: 'a whole offline copy' });
      await server.stop();
      await open(page, server.url, ['--dump', '1=-']);
      const s = (await page.dump(0)).state;
      expect(s.scene.length > 0, 'the game should run offline');
    } finally {
      await page.close();
      await server.stop();
    }
  },
};

async function runCases() {
  let failed = 0;
  let n = 0;
  const only = process.env.QM_WEB_CASE;
  const server = await startServer();
  try {
    for (const engine of engines) {
      const t0 = Date.now();
      let browser;
      try {
        browser = await launch(engine);
      } catch (e) {
        ++failed;
        console.log(`not ok - ${engine} did not start: ${e.message}`);
        continue;
      }
      try {
        for (const [name, fn] of Object.entries(cases)) {
          if (only && !name.includes(only)) continue;
          ++n;
          const t = Date.now();
          try {
            await fn(browser, server);
            console.log(`ok ${n} - ${engine}: ${name} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
          } catch (e) {
            ++failed;
            console.log(`not ok ${n} - ${engine}: ${name}\n#   ${String(e.stack || e).split('\n').join('\n#   ')}`);
          }
        }
      } finally {
        await browser.close();
      }
      console.log(`# ${engine}: ${((Date.now() - t0) / 1000).toFixed(1)} s in all`);
    }
  } finally {
    await server.stop();
  }
  for (const line of notes) console.log('# ' + line);
  console.log(`${n - failed} passed, ${failed} failed`);
  return failed ? 1 : 0;
}

// Per engine: ready (navigation start to first frame) cold then warm, and
// the frame gaps of 10 s of bot play against the display's interval, which
// is a blank page's frame gap in the same engine.
async function runBench() {
  const server = await startServer();
  const report = [];
  const missed = [];
  try {
    for (const engine of engines) {
      const browser = await launch(engine);
      try {
        const page = await browser.newPage(PHONE);
        const readies = [];
        for (let i = 0; i < 4; ++i) {
          await open(page, server.url, ['--seed', '1']);
          readies.push(await page.run(() => qmPage.firstFrameAt));
        }
        await open(page, server.url, ['--start-level', '1', '--mode', 'easy', '--autoplay', '--seed', '1']);
        await sleep(10000);
        const times = await page.run(() => {
          const n = Math.min(qmPage.frames, qmPage.frameTimes.length);
          const out = [];
          for (let i = qmPage.frames - n; i < qmPage.frames; ++i) out.push(qmPage.frameTimes[i % qmPage.frameTimes.length]);
          return out;
        });
        await page.goto(server.url + 'blank.html');
        await sleep(3000);
        const blank = await page.run(() => qmTimes.slice(2));
        await page.close();
        const gapsOf = (t) => t.slice(1).map((x, i) => x - t[i]).sort((a, b) => a - b);
        const gaps = gapsOf(times);
        const median = gaps[Math.floor(gaps.length / 2)];
        // The display's interval as this engine paces a page that draws nothing.
        const blankGaps = gapsOf(blank);
        const interval = blankGaps[Math.floor(blankGaps.length / 2)];
        const late = gaps.filter((g) => g > interval * 1.5).length;
        const warm = readies.slice(1);
        if (Math.max(...warm) > 1000) missed.push(`${engine} ready warm over 1 s`);
        // At the display's interval: within a tenth of it.
        if (median > interval * 1.1) missed.push(`${engine} median frame over the display's interval`);
        report.push(`${engine}: ready cold ${readies[0].toFixed(0)} ms, warm ${warm.map((r) => r.toFixed(0)).join(', ')} ms ` +
          `(${(Math.max(...warm) / 1000).toFixed(2)} x the 1 s budget); median frame ${median.toFixed(2)} ms = ` +
          `${(median / interval).toFixed(3)} x the display's ${interval.toFixed(2)} ms (a blank page's median in the same engine) over ${gaps.length} frames; ` +
          `${(100 * late / gaps.length).toFixed(2)} % late by more than half an interval`);
      } finally {
        await browser.close();
      }
    }
  } finally {
    await server.stop();
  }
  for (const line of report) console.log(line);
  if (missed.length) console.log('missed: ' + missed.join('; '));
  return missed.length ? 1 : 0;
}

process.exitCode = bench ? await runBench() : await runCases();

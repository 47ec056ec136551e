// The page in a real browser: Debian's Chromium driven by puppeteer-core as
// a touch phone in landscape, against a server on 127.0.0.1 started here.
//   node page_test.mjs PAGE_DIR SCRIPTS_DIR NATIVE_EXE [--bench]
// The game's state comes from its own dumps: --dump T=- prints one
// "qm-dump {...}" line to the console at simulated time T. With --bench it
// measures the page's budgets instead (start-up, frame pacing, memory).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const [pageDir, scriptsDir, nativeExe] = process.argv.slice(2);
const bench = process.argv.includes('--bench');
const require = createRequire(path.join(process.env.QM_PUPPETEER_DIR || '.', 'node_modules') + '/');
const puppeteer = require('puppeteer-core');
const chromium = process.env.QM_CHROMIUM || '/usr/bin/chromium';

// A phone held sideways, and a page of the game's own shape, where the native picture is taken.
const PHONE = { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true };
const UPRIGHT = { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: false };
const DESIGN = { width: 1280, height: 768, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true };

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.data': 'application/octet-stream', '.txt': 'text/plain',
};

// The page's folder at /, the replay scripts at /scripts/ beside it.
function startServer() {
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let rel = decodeURIComponent(url.pathname);
    if (rel === '/') rel = '/index.html';
    const base = rel.startsWith('/scripts/') ? scriptsDir : pageDir;
    const file = path.resolve(base, '.' + path.normalize(rel.replace(/^\/scripts\//, '/')));
    if (!file.startsWith(path.resolve(base))) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Game {
  constructor(browserPage) {
    this.page = browserPage;
    this.dumps = [];
    this.log = [];
    browserPage.on('console', (m) => {
      const t = m.text();
      if (t.startsWith('qm-dump ')) this.dumps.push({ at: Date.now(), state: JSON.parse(t.slice(8)) });
      else this.log.push(t);
    });
    browserPage.on('pageerror', (e) => this.log.push('pageerror: ' + e.message));
  }

  async open(url, args = []) {
    this.dumps = [];
    await this.page.goto(url + 'index.html' + (args.length ? '?' + args.map(encodeURIComponent).join('&') : ''));
    try {
      await this.page.waitForFunction(() => window.qmPage && qmPage.firstFrameAt > 0, { timeout: 60000 });
    } catch (e) {
      throw new Error('the page never showed a frame; its log:\n' + this.log.slice(-15).join('\n'));
    }
  }

  // The n-th dump the run asked for (0-based), once it is printed.
  async dump(n, timeoutMs = 60000) {
    const until = Date.now() + timeoutMs;
    while (this.dumps.length <= n) {
      if (Date.now() > until) throw new Error(`dump ${n} never came; log:\n` + this.log.slice(-15).join('\n'));
      await sleep(25);
    }
    return this.dumps[n];
  }

  // A tap at a design point (origin bottom left), where the game draws it.
  async tap(x, y) {
    const p = await this.page.evaluate((dx, dy) => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      const k = r.width / c.width;  // canvas pixels to page pixels
      const v = qmPage.view;
      return { x: r.left + (v.x + (dx / 1024) * v.width) * k, y: r.top + (v.y + (1 - dy / 768) * v.height) * k };
    }, x, y);
    await this.page.touchscreen.tap(p.x, p.y);
  }

  // Waits until the page's storage holds the saves made so far.
  async saved() {
    await this.page.waitForFunction(() => qmPage.saves > 0 && !qmPage.syncing, { timeout: 10000 });
  }
}

async function withGame(browser, viewport, fn) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport(viewport);
    await fn(new Game(page), page);
  } finally {
    await context.close();
  }
}

function expect(cond, what) {
  if (!cond) throw new Error(what);
}

const levelButton = (state, label) => {
  const layer = state.tree.children[0];
  for (const c of layer.children || []) {
    for (const k of c.children || []) if (k.text === label) return c;
  }
  return null;
};

// Splash, Play, Easy, then level 1: the menu taps a player makes.
const MENUS = [[508, 195], [312, 384], [286.4, 474]];

const cases = {
  async 'the page is ready and taps go through the menus into level 1'(browser, server) {
    await withGame(browser, PHONE, async (game) => {
      await game.open(server.url, ['--seed', '1', '--dump', '2.5=-', '--dump', '9.4=-', '--dump', '11.4=-', '--dump', '14.5=-']);
      for (let i = 0; i < MENUS.length; ++i) {
        await game.dump(i);
        await game.tap(...MENUS[i]);
      }
      const s = (await game.dump(3)).state;
      expect(s.scene === 'PlayArea', 'level 1 should be playing, not ' + s.scene);
      expect(s.globals.WhichLevel === 1 && s.globals.isEasyHard === 1, 'Easy level 1 should be the one');
    });
  },

  async 'a bot win of Easy 1 opens Easy 2, and a reload keeps it'(browser, server) {
    await withGame(browser, PHONE, async (game) => {
      await game.open(server.url, ['--start-level', '1', '--mode', 'easy', '--autoplay', '--seed', '1', '--dump', '26=-']);
      const won = (await game.dump(0, 90000)).state;
      expect(won.settings.Easy2 === true, 'winning Easy 1 should open Easy 2');
      await game.saved();
      await game.open(server.url, ['--dump', '1=-']);
      const after = (await game.dump(0)).state;
      expect(after.settings.Easy2 === true, 'Easy 2 should still be open after a reload');
    });
  },

  async 'two tabs each winning a level keep both unlocks'(browser, server) {
    const context = await browser.createBrowserContext();
    try {
      const tab = async () => {
        const page = await context.newPage();
        await page.setViewport(PHONE);
        return new Game(page);
      };
      // Tab A starts (and reads the store), then waits behind tab B.
      const a = await tab();
      await a.open(server.url, ['--start-level', '1', '--mode', 'easy', '--autoplay', '--seed', '1', '--dump', '26=-']);
      const b = await tab();
      await b.page.bringToFront();
      await b.open(server.url, ['--start-level', '1', '--mode', 'hard', '--autoplay', '--seed', '1', '--dump', '31=-']);
      expect((await b.dump(0, 90000)).state.settings.Hard2 === true, 'tab B should win Hard 1');
      await b.saved();
      await a.page.bringToFront();
      expect((await a.dump(0, 90000)).state.settings.Easy2 === true, 'tab A should win Easy 1');
      await a.saved();
      await a.page.waitForFunction(() => !qmPage.syncing, { timeout: 10000 });
      await a.open(server.url, ['--dump', '1=-']);
      const after = (await a.dump(0)).state.settings;
      expect(after.Easy2 === true && after.Hard2 === true, 'both unlocks should be kept: ' + JSON.stringify(after));
    } finally {
      await context.close();
    }
  },

  async 'a save the browser refuses is retried and the player is told'(browser, server) {
    await withGame(browser, PHONE, async (game, page) => {
      // A full quota: IndexedDB refuses every write while qmFull is set.
      await page.evaluateOnNewDocument(() => {
        window.qmFull = true;
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...a) {
          if (window.qmFull) throw new DOMException('the quota is full', 'QuotaExceededError');
          return put.apply(this, a);
        };
      });
      await game.open(server.url, ['--seed', '1', '--dump', '1=-']);
      await page.waitForFunction(() => qmPage.savesFailed > 0, { timeout: 10000 });
      const said = await page.evaluate(() => document.getElementById('status').textContent);
      expect(/can't be kept/.test(said), 'the player should be told: ' + said);
      await page.evaluate(() => { window.qmFull = false; });
      await page.waitForFunction(() => qmPage.saves > 0 && !qmPage.syncing, { timeout: 10000 });
      const after = await page.evaluate(() => getComputedStyle(document.getElementById('status')).display);
      expect(after === 'none', 'the line should go once a save lands');
    });
  },

  async 'the query string can not choose or name the store'(browser, server) {
    await withGame(browser, PHONE, async (game) => {
      // --name=value works, and --data-dir is the page's own.
      await game.open(server.url, ['--seed=1', '--data-dir=/elsewhere', '--dump=1=-']);
      await game.dump(0);
      expect(game.log.some((l) => /--data-dir ignored/.test(l)), 'a --data-dir should be ignored');
      // These stop before a frame: the page is loaded, and its log read.
      const said = async (args, line) => {
        await game.page.goto(server.url + 'index.html?' + args.map(encodeURIComponent).join('&'));
        for (const until = Date.now() + 20000; Date.now() < until; await sleep(100))
          if (game.log.some((l) => line.test(l))) return true;
        return false;
      };
      expect(await said(['--dump', '1=/save/settings.txt'], /names a file of the game's data folder/),
        'a dump over the store should be refused');
      expect(await said(['--script', '..%2fsecret.txt', '--dump', '1=-'], /is not a file of the page's folder/),
        'an escaped .. should be refused');
    });
  },

  async 'a page hidden for a few seconds has not run its countdown'(browser, server) {
    await withGame(browser, PHONE, async (game, page) => {
      await game.open(server.url, ['--start-level', '1', '--mode', 'easy', '--seed', '1', '--dump', '3=-', '--dump', '6=-']);
      const before = await game.dump(0);
      // Another tab in front hides this one, as a phone's home button does.
      const other = await page.browserContext().newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden, { timeout: 5000 });
      await sleep(3000);
      await page.bringToFront();
      await other.close();
      const after = await game.dump(1);
      const lifecycle = await page.evaluate(() => qmPage.lifecycle.join(' '));
      expect(lifecycle.includes('hidden') && lifecycle.includes('shown'), 'the page should have been hidden: ' + lifecycle);
      // Three seconds of play took three seconds plus the time away.
      expect(after.at - before.at >= 5500, `the game played on while hidden (${after.at - before.at} ms for 3 s of play)`);
      expect(after.state.paused === false && after.state.audio.music_volume > 0, 'the foreground handler should have run');
    });
  },

  async 'the rewarded video on a locked level opens it'(browser, server) {
    await withGame(browser, PHONE, async (game) => {
      // The menu taps come from a script file of the page's folder.
      fs.writeFileSync(path.join(scriptsDir, '.web-reward.txt'), '3 tap 508 195\n9.5 tap 312 384\n11.5 tap 553.6 474\n');
      try {
        await game.open(server.url, ['--seed', '1', '--script', 'scripts/.web-reward.txt', '--dump', '13=-', '--dump', '19=-']);
        const playing = (await game.dump(0)).state;
        expect(playing.log.some((l) => /rewarded video playing/.test(l.text)), 'the video screen should show');
        expect(playing.paused === true, 'the game should be in the background while the video plays');
        const after = (await game.dump(1)).state;
        expect(after.settings.Easy2 === true, 'the reward should open Easy 2');
        const two = levelButton(after, '2');
        expect(two && two.opacity === 255, 'level 2 should show open on the grid');
      } finally {
        fs.rmSync(path.join(scriptsDir, '.web-reward.txt'), { force: true });
      }
    });
  },

  async 'an upright phone shows the hint to turn it'(browser, server) {
    await withGame(browser, UPRIGHT, async (game, page) => {
      await game.open(server.url, ['--dump', '1=-']);
      const hint = await page.evaluate(() => {
        const e = document.getElementById('turn');
        return getComputedStyle(e).display !== 'none' ? e.textContent : '';
      });
      expect(/turn/i.test(hint), 'the hint should show');
      const s = (await game.dump(0)).state;
      expect(s.log.some((l) => l.text === 'Landscape'), 'the game should still start in landscape');
    });
  },

  async 'the page draws what the game draws'(browser, server) {
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-shot-'));
    let keep = false;
    try {
      const native = path.join(tmp, 'native.png');
      const args = ['--seed', '1', '--window', '1280x768'];
      const rc = spawnSync(nativeExe, ['--headless', '--quiet', '--data-dir', path.join(tmp, 'data'), ...args,
        '--shot', '4=' + native], { stdio: 'inherit' });
      expect(rc.status === 0, 'the native run failed');
      await withGame(browser, DESIGN, async (game, page) => {
        await game.open(server.url, [...args, '--shot', '4=/shot.png', '--dump', '4.1=-']);
        await game.dump(0);
        const diff = await page.evaluate(async (b) => {
          const pixels = async (bytes) => {
            const img = await createImageBitmap(new Blob([bytes]));
            const c = new OffscreenCanvas(img.width, img.height);
            const g = c.getContext('2d');
            g.drawImage(img, 0, 0);
            return { w: img.width, h: img.height, d: g.getImageData(0, 0, img.width, img.height).data };
          };
          const [x, y] = [await pixels(FS.readFile('/shot.png')), await pixels(Uint8Array.from(atob(b), (c) => c.charCodeAt(0)))];
          if (x.w !== y.w || x.h !== y.h) return { size: `${x.w}x${x.h} vs ${y.w}x${y.h}` };
          let sum = 0, far = 0;
          for (let i = 0; i < x.d.length; i += 4) {
            let m = 0;
            for (let k = 0; k < 3; ++k) {
              const d = Math.abs(x.d[i + k] - y.d[i + k]);
              sum += d;
              m = Math.max(m, d);
            }
            if (m > 48) ++far;
          }
          return { mean: sum / (x.w * x.h * 3), far: far / (x.w * x.h) };
        }, fs.readFileSync(native).toString('base64'));
        expect(!diff.size, 'the pictures differ in size: ' + diff.size);
        console.log(`#   page vs native: mean difference ${diff.mean.toFixed(2)} of 255, ${(diff.far * 100).toFixed(2)} % of pixels far off`);
        if (!(diff.mean < 4 && diff.far < 0.02)) {
          // Kept for a look: the two pictures side by side in the folder named.
          fs.writeFileSync(path.join(tmp, 'page.png'), Buffer.from(await page.evaluate(() => btoa(Array.from(FS.readFile('/shot.png'), (b) => String.fromCharCode(b)).join(''))), 'base64'));
          keep = true;
          throw new Error('the page draws another picture; both are in ' + tmp);
        }
      });
    } finally {
      if (!keep) fs.rmSync(tmp, { recursive: true, force: true });
    }
  },

  async 'after one visit the page starts offline from its cache'(browser, server) {
    await withGame(browser, PHONE, async (game, page) => {
      await game.open(server.url, []);
      await page.evaluate(() => navigator.serviceWorker.ready.then((r) => new Promise((ok) => {
        const w = r.active;
        if (w && w.state === 'activated') ok();
        else w.addEventListener('statechange', () => w.state === 'activated' && ok());
      })));
      await server.stop();
      await game.open(server.url, ['--dump', '1=-']);
      const s = (await game.dump(0)).state;
      expect(s.scene === 'SplashScreen' || s.scene.length > 0, 'the game should run offline');
    });
  },
};

async function launch() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-first-run', '--mute-audio'],
  });
}

async function runCases() {
  const browser = await launch();
  let failed = 0;
  let n = 0;
  try {
    const only = process.env.QM_WEB_CASE;
    for (const [name, fn] of Object.entries(cases)) {
      if (only && !name.includes(only)) continue;
      ++n;
      const server = await startServer();
      const t0 = Date.now();
      try {
        await fn(browser, server);
        console.log(`ok ${n} - ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
      } catch (e) {
        ++failed;
        console.log(`not ok ${n} - ${name}\n#   ${String(e.stack || e).split('\n').join('\n#   ')}`);
      } finally {
        await server.stop();
      }
    }
  } finally {
    await browser.close();
  }
  console.log(failed ? `${failed} of ${n} page tests failed` : `all ${n} page tests passed`);
  return failed ? 1 : 0;
}

// The browser's renderer processes: pid and peak resident memory in kB.
function renderers(browser) {
  const out = new Map();
  const children = (pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
    } catch {
      return [];
    }
  };
  for (const stack = [browser.process().pid]; stack.length;) {
    const pid = stack.pop();
    stack.push(...children(pid));
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const m = /VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (m) out.set(pid, Number(m[1]));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

// Peak memory of the renderer that a new page of fn's gets: the one that
// was not there before.
async function pagePeakKb(browser, fn) {
  const before = new Set(renderers(browser).keys());
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(PHONE);
  await fn(page);
  let peak = 0;
  for (const [pid, kb] of renderers(browser)) if (!before.has(pid)) peak = Math.max(peak, kb);
  await context.close();
  return peak;
}

function folderBytes(dir) {
  let n = 0;
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    n += e.isDirectory() ? folderBytes(p) : fs.statSync(p).size;
  }
  return n;
}

// The budgets, each against its baseline measured in the same run.
async function runBench() {
  const server = await startServer();
  const browser = await launch();
  const report = [];
  try {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(PHONE);
    const game = new Game(page);
    const readies = [];
    for (let i = 0; i < 4; ++i) {
      await game.open(server.url, ['--seed', '1']);
      readies.push(await page.evaluate(() => qmPage.firstFrameAt));
    }
    report.push(`ready (first frame after navigation start): cold ${readies[0].toFixed(0)} ms; warm ${readies.slice(1).map((r) => r.toFixed(0)).join(', ')} ms (budget 5000 / 1000)`);
    await context.close();
    // A level the bot plays for 20 s, timed by the page's own animation frames.
    let report2 = '', heap = 0;
    const pagePeak = await pagePeakKb(browser, async (p) => {
      const g = new Game(p);
      await g.open(server.url, ['--start-level', '1', '--mode', 'easy', '--autoplay', '--seed', '1']);
      await sleep(20000);
      const times = await p.evaluate(() => {
        const n = Math.min(qmPage.frames, qmPage.frameTimes.length);
        const out = [];
        for (let i = qmPage.frames - n; i < qmPage.frames; ++i) out.push(qmPage.frameTimes[i % qmPage.frameTimes.length]);
        return out;
      });
      heap = await p.evaluate(() => HEAP8.length);
      const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
      const median = gaps[Math.floor(gaps.length / 2)];
      const interval = 1000 / 60;
      const late = gaps.filter((gap) => gap > interval * 1.5).length;
      report2 = `frames: ${gaps.length}; median ${median.toFixed(2)} ms = ${(median / interval).toFixed(3)} x the display's ${interval.toFixed(2)} ms; ${(100 * late / gaps.length).toFixed(2)} % late by more than half an interval (budget 1 %)`;
    });
    report.push(report2);
    // The browser's own floor: a page that only clears a WebGL canvas each frame.
    const blankPeak = await pagePeakKb(browser, async (p) => {
      await p.setContent('<canvas id=c width=844 height=390></canvas><script>const g=c.getContext("webgl");' +
        '(function f(){g.clearColor(0,0,0.3,1);g.clear(g.COLOR_BUFFER_BIT);requestAnimationFrame(f)})()</script>');
      await sleep(5000);
    });
    // The native window playing the same level for as long, under Xvfb.
    let nativePeak = 0;
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-bench-'));
    const out = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x800x24', nativeExe, '--quiet', '--seed', '1', '--start-level', '1',
      '--mode', 'easy', '--autoplay', '--until', '20', '--frame-stats', '--data-dir', data], { encoding: 'utf8' });
    fs.rmSync(data, { recursive: true, force: true });
    const m = /peak memory ([\d.]+) MB/.exec(out.stdout + out.stderr);
    if (m) nativePeak = Number(m[1]) * 1024;
    report.push(`peak memory: page process ${(pagePeak / 1024).toFixed(1)} MB (the game's heap ${(heap / 1048576).toFixed(0)} MB of it), native window ${(nativePeak / 1024).toFixed(1)} MB: ${nativePeak ? (pagePeak / nativePeak).toFixed(2) : '?'} x (budget below 1); a blank WebGL page's process ${(blankPeak / 1024).toFixed(1)} MB`);
    const bytes = folderBytes(pageDir);
    const wasm = fs.statSync(path.join(pageDir, 'quillmoor.wasm')).size;
    const packed = fs.statSync(path.join(pageDir, 'quillmoor.data')).size;
    report.push(`page files: ${(bytes / 1e6).toFixed(2)} MB in all (wasm ${(wasm / 1e6).toFixed(2)}, data ${(packed / 1e6).toFixed(2)}); ${(bytes / 10e6).toFixed(2)} x the 10 MB budget`);
  } finally {
    await browser.close();
    await server.stop();
  }
  for (const line of report) console.log(line);
  return 0;
}

process.exitCode = bench ? await runBench() : await runCases();

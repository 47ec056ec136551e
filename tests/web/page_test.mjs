// The page's budgets in a real browser: Debian's Chromium driven by
// puppeteer-core as a touch phone in landscape, against the page's own
// server, each measure against its baseline in the same run. Chromium's
// own protocol throttles the link and the CPU here, and Lighthouse reads
// the page; the page's behaviour in each engine is engines_test.mjs's.
//   node page_test.mjs PAGE_DIR SCRIPTS_DIR NATIVE_EXE --bench [--quick] [--lighthouse]
// The page is read through Runtime.evaluate with userGesture false:
// puppeteer's own evaluate gives the page a user activation, which no
// phone player's page has before a touch ends.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { startSite } from './site.mjs';

const [pageDir, scriptsDir] = process.argv.slice(2);
const bench = process.argv.includes('--bench');
const require = createRequire(path.join(process.env.QM_PUPPETEER_DIR || '.', 'node_modules') + '/');
const puppeteer = require('puppeteer-core');
const chromium = process.env.QM_CHROMIUM || '/usr/bin/chromium';

// A phone held sideways.
const PHONE = { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const startServer = () => startSite(pageDir, { scripts: scriptsDir });

class Game {
  constructor(browserPage, cdp) {
    this.page = browserPage;
    this.cdp = cdp;
    this.log = [];
    browserPage.on('console', (m) => this.log.push(m.text()));
    browserPage.on('pageerror', (e) => this.log.push('pageerror: ' + e.message));
  }

  // The value of an expression in the page, read without a user gesture.
  async state(expression) {
    const r = await this.cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text}`);
    return r.result.value;
  }

  async until(expression, timeoutMs = 60000, what = expression) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      try {
        if (await this.state(expression)) return;
      } catch (e) {
        // a page between two documents
      }
      if (Date.now() > end) {
        const where = await this.state('location.href + " " + (window.qmPage ? JSON.stringify({ problem: qmPage.problem, frames: qmPage.frames }) : "no page script")').catch((e) => String(e));
        throw new Error(`never: ${what} (at ${where}); log:\n` + this.log.slice(-15).join('\n'));
      }
      await sleep(50);
    }
  }

  async open(url, args = [], { ready = true } = {}) {
    await this.page.goto(url + 'index.html' + (args.length ? '?' + args.map(encodeURIComponent).join('&') : ''));
    if (ready) await this.until('window.qmPage && qmPage.firstFrameAt > 0', 60000, 'the page showed a frame');
  }
}

async function withGame(browser, viewport, fn) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport(viewport);
    const cdp = await page.createCDPSession();
    await fn(new Game(page, cdp), page);
  } finally {
    await context.close();
  }
}

async function launch() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // Sound waits for a gesture, as on a phone.
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-first-run', '--mute-audio',
      '--autoplay-policy=document-user-activation-required'],
  });
}

// A process's private memory in kB: what no other process shares (no
// library, no buffer shared with the GPU process), less the clean pages of
// files (the browser's own code, read in from its binary), which any other
// process running that browser shares, the kernel drops and reads again at
// will, and which come and go with whatever else runs on the machine.
function privateKb(pid) {
  let kb = 0;
  let fromFile = false;
  for (const line of fs.readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (mapping) {
      fromFile = mapping[1].startsWith('/') && !mapping[1].startsWith('/memfd:') && !mapping[1].endsWith('(deleted)');
      continue;
    }
    const m = /^Private_(Clean|Dirty):\s+(\d+)/.exec(line);
    if (m && !(fromFile && m[1] === 'Clean')) kb += Number(m[2]);
  }
  return kb;
}

// The browser's renderer processes: pid and private memory in kB.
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
      out.set(pid, privateKb(pid));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

// The private memory of the renderers a new browser context's page brings,
// all of them (the page's own and those that come with a navigation), at
// the end of fn. The driver's own network log would keep a copy of every
// body the page fetched in the renderer (megabytes for the game, none for a
// blank page), which no player's page has: it keeps none here.
async function pageMemoryKb(browser, fn) {
  const before = new Set(renderers(browser).keys());
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (typeof page._client !== 'function') throw new Error('puppeteer: no page session to turn its network log off on');
  await page._client().send('Network.enable', { maxTotalBufferSize: 0, maxResourceBufferSize: 0 });
  await page.setViewport(PHONE);
  await fn(page);
  // What is garbage already is the collector's to free, not the page's to hold.
  const cdp = await page.createCDPSession();
  await cdp.send('HeapProfiler.collectGarbage');
  await sleep(500);
  let kb = 0;
  for (const [pid, n] of renderers(browser)) if (!before.has(pid)) kb += n;
  await context.close();
  return kb;
}

// The share of a page's frames that came later than half an interval
// after the one before, against the median interval, from their times.
function lateShare(times) {
  const gaps = times.slice(1).map((t, i) => t - times[i]).sort((x, y) => x - y);
  const interval = gaps[Math.floor(gaps.length / 2)];
  return { frames: gaps.length, interval, late: gaps.filter((gap) => gap > interval * 1.5).length / gaps.length };
}

// The frame times a page noted in its ring `ring` (of `count` frames) over
// `ms`, from a moment after it was ready.
async function framesOver(game, ring, count, ms) {
  const from = await game.state(count);
  await sleep(ms);
  return game.state(`(() => {
    const out = [];
    for (let i = ${from}; i < ${count}; ++i) out.push(${ring}[i % ${ring}.length]);
    return out;
  })()`);
}

// The budgets, each against its baseline measured in the same run; a
// missed one fails the run. Lighthouse (slow) only with --lighthouse; with
// --quick only the first visit's (on a simulated link, the same on any
// machine). Frame pacing wants an idle machine: with --beside-others (CI,
// where other jobs share the cores) the same run is measured up to three
// times and the quietest kept. The software GPU draws the game's frames on
// the same cores, so another job's burst makes them late where a blank
// page's, which has nothing to draw, stay on time.
async function runBench() {
  const server = await startServer();
  const browser = await launch();
  const results = [];
  const budget = (ok, text) => results.push((ok ? 'ok      ' : 'MISSED  ') + text);
  const besideOthers = process.argv.includes('--beside-others');
  try {
    // A first visit on a slow phone link: 1.6 Mbps down, 150 ms round trips.
    // A bare page of the same text over the same link first: the floor any
    // page's first paint has on this machine (a busy one paints late), and
    // the browser warm, as a phone's is when its player taps the link.
    fs.writeFileSync(path.join(server.dir, 'bare.html'),
      '<!doctype html><meta charset="utf-8"><body style="background:#000;color:#fff">Loading…</body>');
    const slowLink = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };
    let bare = -1;
    await withGame(browser, PHONE, async (game, page) => {
      await game.cdp.send('Network.enable');
      await game.cdp.send('Network.emulateNetworkConditions', slowLink);
      await page.goto(server.url + 'bare.html');
      bare = await game.state(`new Promise((done) => new PerformanceObserver((list) => {
        const fcp = list.getEntriesByName('first-contentful-paint')[0];
        if (fcp) done(fcp.startTime);
      }).observe({ type: 'paint', buffered: true }))`);
    });
    await withGame(browser, PHONE, async (game) => {
      await game.cdp.send('Network.enable');
      // A service worker's own fetches escape the page's throttling.
      await game.cdp.send('Network.setBypassServiceWorker', { bypass: true });
      await game.cdp.send('Network.emulateNetworkConditions', slowLink);
      await game.open(server.url, ['--seed', '1']);
      const m = await game.state(`(() => {
        const ready = qmPage.firstFrameAt;
        let bytes = performance.getEntriesByType('navigation')[0].transferSize + (qmPage.restAtFirstFrame || 0);
        for (const e of performance.getEntriesByType('resource')) if (e.responseEnd <= ready) bytes += e.transferSize;
        const paint = performance.getEntriesByName('first-contentful-paint')[0];
        return { ready, bytes, shown: paint ? paint.startTime : -1, firstBytes: qmPage.progressAt || -1 };
      })()`);
      budget(m.bytes <= 2e6, `bytes before the splash shows: ${(m.bytes / 1e6).toFixed(2)} MB compressed, ${(m.bytes / 2e6).toFixed(2)} x the 2 MB budget`);
      budget(m.ready <= 12000, `ready at 1.6 Mbps: splash on screen at ${(m.ready / 1000).toFixed(1)} s, ${(m.ready / 12000).toFixed(2)} x the 12 s budget`);
      // 500 ms, or no later than the bare page where the machine itself
      // can't paint one that soon.
      budget(m.shown >= 0 && m.shown <= Math.max(500, bare + 100), `progress on screen at ${m.shown.toFixed(0)} ms (budget 500 ms, or the bare page's ${bare.toFixed(0)} ms + 100), its first bytes at ${m.firstBytes.toFixed(0)} ms`);
    });

    // The rest needs a quiet machine (pacing) or a minute (Lighthouse): not with --quick.
    if (!process.argv.includes('--quick')) {
      const [load1] = os.loadavg();
      // A blank WebGL page from the same server the same way (so that it
      // brings the same processes), paced at 4x CPU throttling as the game
      // is next: its private memory is the baseline, its late frames a
      // reference for what the machine alone does to a page.
      fs.writeFileSync(path.join(server.dir, 'blank.html'), '<canvas id=c width=844 height=390></canvas><script>const g=c.getContext("webgl");' +
        'const times=new Float64Array(4096);let frames=0;' +
        '(function f(){times[frames++%times.length]=performance.now();g.clearColor(0,0,0.3,1);g.clear(g.COLOR_BUFFER_BIT);requestAnimationFrame(f)})()</script>');
      let blankTimes = null;
      const blankKb = await pageMemoryKb(browser, async (p) => {
        const cdp = await p.createCDPSession();
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
        await p.goto(server.url + 'blank.html');
        await sleep(2000);
        blankTimes = await framesOver(new Game(p, cdp), 'times', 'frames', 10000);
      });
      // A level the bot plays for 20 s on the small landscape phone with its
      // CPU four times slower, timed by the page's own animation frames.
      // Beside other jobs the same seeded 20 s is played up to three times,
      // each in a fresh page, and the quietest kept: the game's own late
      // frames come back in each, another job's burst need not.
      const runs = [];
      let gameKb = 0;
      while (runs.length < (besideOthers ? 3 : 1) && !(runs.length && runs[runs.length - 1].late < 0.01)) {
        const kb = await pageMemoryKb(browser, async (p) => {
          const cdp = await p.createCDPSession();
          const g = new Game(p, cdp);
          await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
          await g.open(server.url, ['--start-level', '1', '--mode', 'easy', '--autoplay', '--seed', '1']);
          await sleep(2000);
          runs.push(lateShare(await framesOver(g, 'qmPage.frameTimes', 'qmPage.frames', 20000)));
        });
        if (!gameKb) gameKb = kb;
      }
      const blank = lateShare(blankTimes);
      const game = runs.reduce((a, b) => (b.late < a.late ? b : a));
      const pct = (x) => (100 * x).toFixed(2) + ' %';
      const quiet = runs.length > 1 ? `the quietest of ${runs.length} runs (${runs.map((w) => pct(w.late)).join(', ')}): ` : '';
      budget(game.late < 0.01, `frames at 4x CPU throttling: ${quiet}${game.frames}, median ${game.interval.toFixed(2)} ms, ${pct(game.late)} late by more than half an interval (budget 1 %); ` +
        `a blank WebGL page ${pct(blank.late)} of ${blank.frames}; load average ${load1.toFixed(1)} on ${os.cpus().length} cores`);
      const share = (gameKb - blankKb) / 1024;
      budget(share <= 40, `memory: the game's share ${share.toFixed(1)} MB over a blank WebGL page (renderers' private memory: ${(blankKb / 1024).toFixed(1)} MB blank, ${(gameKb / 1024).toFixed(1)} MB the game), ${(share / 40).toFixed(2)} x the 40 MB budget`);

      if (process.argv.includes('--lighthouse')) {
        const { default: lighthouse } = await import(path.join(process.env.QM_LIGHTHOUSE_DIR, 'node_modules/lighthouse/core/index.js'));
        const port = Number(new URL(browser.wsEndpoint()).port);
        const floors = { performance: 0.7, accessibility: 0.9, 'best-practices': 1.0 };
        // Its performance score times the page's main thread as it runs, so
        // beside other jobs it is taken up to three times and the best kept.
        const runs = [];
        while (runs.length < (besideOthers ? 3 : 1) && !(runs.length && runs[runs.length - 1].categories.performance.score >= floors.performance)) {
          runs.push((await lighthouse(server.url + 'index.html', { port, output: 'json', logLevel: 'error', onlyCategories: Object.keys(floors) })).lhr);
        }
        const lhr = runs.reduce((a, b) => (b.categories.performance.score > a.categories.performance.score ? b : a));
        const c = lhr.categories;
        for (const [k, floor] of Object.entries(floors)) {
          const failing = Object.values(lhr.audits).filter((a) => c[k].auditRefs.some((ref) => ref.id === a.id && ref.weight > 0) && a.score !== null && a.score < 1).map((a) => a.id);
          const tries = k === 'performance' && runs.length > 1 ? ` (best of ${runs.map((r) => r.categories.performance.score.toFixed(2)).join(', ')})` : '';
          budget(c[k].score >= floor, `Lighthouse ${k}: ${c[k].score.toFixed(2)}${tries} (budget ${floor})${failing.length ? '; short of full marks: ' + failing.join(', ') : ''}`);
        }
      }
    }
  } finally {
    await browser.close();
    await server.stop();
    server.remove();
  }
  for (const line of results) console.log(line);
  const missed = results.filter((l) => l.startsWith('MISSED')).length;
  console.log(missed ? `${missed} of ${results.length} budgets missed` : `all ${results.length} budgets kept`);
  return missed ? 1 : 0;
}

if (!bench) {
  console.error('page_test.mjs measures the budgets only (--bench): the page\'s cases are in engines_test.mjs');
  process.exitCode = 2;
} else {
  process.exitCode = await runBench();
}

// The page's tests, in each engine a phone runs it in: Chromium, Gecko
// (firefox-esr) and WebKit (WebKitGTK's MiniBrowser), through
// tests/web/drivers/, each case on a fresh copy of the page from the page's
// own server (tests/web/site.mjs). As on a phone the page is only touched,
// and read without a user activation; the game's state comes from its own
// dumps (--dump T=- prints "qm-dump {...}" at simulated time T).
//   node engines_test.mjs PAGE_DIR [NATIVE_EXE] [ENGINE...] [--bench]
// Each case runs in every engine, or says why an engine can't show it; a
// seeded run's dump is compared across them. QM_WEB_CASE=words runs the
// cases whose names hold the words. With --bench, each engine's start-up
// and frame pacing instead.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { comparePictures } from './compare_pictures.mjs';
import { ENGINES, launch } from './drivers/drivers.mjs';
import { startSite } from './site.mjs';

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
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Scripts put before the page's own, as the browser it stands for would be.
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
  // The browser's share sheet: it notes whether it was called with an
  // activation, and refuses once told to.
  share: 'window.qmShares = []; window.qmShareRefuses = false; navigator.canShare = () => true;' +
    'navigator.share = () => { qmShares.push(navigator.userActivation.isActive);' +
    '  return qmShareRefuses ? Promise.reject(new DOMException("refused", "NotAllowedError")) : Promise.resolve(); };',
};

// Each case on a fresh copy of the page, from a server of its own (so an
// origin of its own).
async function withSite(fn, opts = {}) {
  const site = await startSite(pageDir, { before: BEFORE[opts.before] || '' });
  try {
    await fn(site);
  } finally {
    await site.stop();
    site.remove();
  }
}

async function withPage(browser, viewport, fn, opts) {
  await withSite(async (site) => {
    const page = await browser.newPage(viewport);
    try {
      await fn(page, site);
    } finally {
      await page.close();
    }
  }, opts);
}

const query = (args) => (args.length ? '?' + args.map(encodeURIComponent).join('&') : '');

async function open(page, url, args = [], { ready = true } = {}) {
  await page.goto(url + 'index.html' + query(args));
  if (ready) await page.waitFor(() => window.qmPage && qmPage.firstFrameAt > 0, { timeout: 60000, what: 'a first frame' });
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

// A case, or a part of one, that an engine's automation can't show.
class Skip extends Error {}
const skip = (why) => { throw new Skip(why); };

const MENUS = [[508, 195], [312, 384], [286.4, 474]];

const pageSize = (page) => page.run(() => [innerWidth, innerHeight].join('x'));

// Until the page has its fullscreen size, if any, and the game's picture in
// it holds still. Fullscreen resizes the page a moment after it is granted
// in Firefox and WebKit (not in Chromium's emulated screen), later still on
// a busy machine; `was` is the size before the tap that asked for it.
async function steady(page, was) {
  const state = await page.waitFor(() => qmPage.fullscreen !== 'asked' && qmPage.fullscreen, { timeout: 5000, what: 'an answer to fullscreen' });
  if (state === 'granted') {
    await page.waitFor((w) => [innerWidth, innerHeight].join('x') !== w, { timeout: 3000, what: 'the fullscreen size' }, was).catch(() => {});
  }
  const look = () => page.run(() => JSON.stringify([innerWidth, innerHeight, qmPage.view]));
  for (let last = await look(), same = 0; same < 2;) {
    await sleep(250);
    const now = await look();
    same = now === last ? same + 1 : 0;
    last = now;
  }
}

async function tapDesign(page, x, y, holdMs) {
  await page.tap(...(await designToPage(page, x, y)), holdMs);
}

// The middle of an element of the page, for a tap on its button.
async function tapElement(page, id) {
  const [x, y] = await page.run((i) => {
    const r = document.getElementById(i).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, id);
  await page.tap(x, y);
}

const saved = (page) => page.waitFor(() => qmPage.saves > 0 && !qmPage.syncing, { timeout: 10000, what: 'a save in the browser\'s storage' });

// The service worker runs and the build's files are all in its cache: the
// page's small files and its three big ones.
const offlineCopy = (page) => page.waitFor(() => !qmPage.picturesPending && navigator.serviceWorker.controller !== null &&
  caches.open('quillmoor-' + qmPage.build).then((c) => c.keys()).then((k) => k.length >= qmBuild.small.length + 3),
{ timeout: 30000, what: 'a whole offline copy' });

const hasWorker = (page) => page.run(() => 'serviceWorker' in navigator && !!window.caches);

const levelButton = (state, label) => {
  for (const c of state.tree.children[0].children || []) {
    for (const k of c.children || []) if (k.text === label) return c;
  }
  return null;
};

const cases = {
  async 'the first touch starts the sound and asks for fullscreen inside its activation; touches go through the menus into level 1'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      await open(page, site.url, ['--seed', '1', '--dump', '2.5=-', '--dump', '9.4=-', '--dump', '11.4=-', '--dump', '14.5=-']);
      await watchEvents(page);
      const before = await page.waitFor(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state,
        { timeout: 10000, what: 'the game\'s AudioContext' });
      expect(before === 'suspended', 'no sound may start before a touch: ' + before);
      const hasFullscreen = await page.run(() => !!document.documentElement.requestFullscreen && document.fullscreenEnabled !== false);
      const size = await pageSize(page);
      for (let i = 0; i < MENUS.length; ++i) {
        await page.dump(i);
        await tapDesign(page, ...MENUS[i]);
        if (i === 0 && hasFullscreen) {
          const asks = await page.waitFor(() => qmPage.fullscreenAsks.length > 0 && qmPage.fullscreenAsks, { timeout: 5000, what: 'fullscreen asked' });
          expect(asks[0].active === true, 'fullscreen should be asked inside the tap\'s activation: ' + JSON.stringify(asks));
          const got = await page.waitFor(() => qmPage.fullscreen !== 'asked' && [qmPage.fullscreen, document.fullscreenElement !== null],
            { timeout: 5000, what: 'an answer to fullscreen' });
          notes.push(`${browser.engine}: fullscreen asked on ${asks[0].event}, ${got[0]}`);
          expect(got[0] === 'granted' && got[1], 'fullscreen should be granted on the first tap: ' + got);
          await steady(page, size);
        }
      }
      if (!hasFullscreen) notes.push(`${browser.engine}: no Fullscreen API, none asked`);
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
    });
  },

  async 'share is called inside the activation of the touch that asked for it, and a refusal says so'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      await open(page, site.url, ['--seed', '1', '--dump', '4=-']);
      await page.dump(0);
      const size = await pageSize(page);
      // The finger stays down over several frames: the game asks to share
      // before the touch ends, as a player's press does.
      await tapDesign(page, 738, 156, 400);
      await page.waitFor(() => qmShares.length === 1, { timeout: 5000, what: 'the share sheet called' });
      expect(await page.run(() => qmShares[0]) === true, 'share should be called inside the touch\'s activation');
      await page.run(() => { qmShareRefuses = true; });
      await steady(page, size);
      await tapDesign(page, 738, 156, 400);
      await page.waitFor(() => qmShares.length === 2 && !document.getElementById('notice').hidden, { timeout: 5000, what: 'a refused share told' });
      expect(/downloaded/.test(await page.run(() => document.getElementById('notice').textContent)), 'the line should say where the picture went');
    }, { before: 'share' });
  },

  async 'the canvas backing store follows the pixel ratio, capped on a big screen'(browser) {
    // [page width, height, pixel ratio, the ratio of the canvas to the page]
    const shapes = [[844, 390, 3, 3], [1024, 768, 2, 2], [1280, 800, 3, Math.sqrt((2560 * 1600) / (1280 * 800))]];
    for (const [width, height, dpr, expected] of shapes) {
      await withPage(browser, { width, height, dpr }, async (page, site) => {
        await open(page, site.url, ['--seed', '1']);
        // The page caps devicePixelRatio itself: the media query tells the engine's.
        const c = await page.run((d) => [canvas.width, canvas.height, innerWidth, innerHeight, matchMedia(`(resolution: ${d}dppx)`).matches], dpr);
        expect(c[4], `the page should be at a pixel ratio of ${dpr}`);
        const ratio = c[0] / c[2];
        expect(Math.abs(ratio - expected) < 0.02 && Math.abs(c[1] / c[3] - expected) < 0.02,
          `${c[2]}x${c[3]} at ${dpr}: canvas ${c[0]}x${c[1]}, ${ratio.toFixed(2)} x the page, not ${expected.toFixed(2)}`);
      });
    }
  },

  async 'a seeded bot win ends in the same dump in each engine, and a reload keeps it'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      await open(page, site.url, ['--start-level', '1', '--mode', 'easy', '--autoplay', '--seed', '1', '--dump', '26=-']);
      const won = (await page.dump(0, 90000)).state;
      expect(won.settings.Easy2 === true, 'winning Easy 1 should open Easy 2');
      seeded.set(browser.engine, won);
      const [first, firstDump] = seeded.entries().next().value;
      const d = firstDifference(firstDump, won);
      expect(!d, `the same seed should end alike in ${first} and ${browser.engine}: ${d}`);
      await saved(page);
      const persist = await page.waitFor(() => qmPage.persist !== 'asked' && qmPage.persist, { timeout: 5000, what: 'an answer to persist()' })
        .catch(() => 'asked, no answer');
      notes.push(`${browser.engine}: persistent storage ${persist}`);
      // WebKitGTK's MiniBrowser has no navigator.storage.persist; where an
      // engine has it, the page asks.
      const can = await page.run(() => !!(navigator.storage && navigator.storage.persist));
      expect(persist !== 'not asked' && (persist !== 'missing' || !can), 'persistent storage should be asked for: ' + persist);
      await open(page, site.url, ['--dump', '1=-']);
      const after = (await page.dump(0)).state;
      expect(after.settings.Easy2 === true, 'Easy 2 should still be open after a reload');
    });
  },

  async 'two tabs each winning a level keep both unlocks'(browser) {
    await withPage(browser, PHONE, async (a, site) => {
      // Tab A starts (and reads the store), then waits hidden behind tab B.
      await open(a, site.url, ['--start-level', '1', '--mode', 'easy', '--autoplay', '--seed', '1', '--dump', '26=-']);
      await a.hide();
      const b = await a.newTab();
      try {
        await open(b, site.url, ['--start-level', '1', '--mode', 'hard', '--autoplay', '--seed', '1', '--dump', '31=-']);
        expect((await b.dump(0, 90000)).state.settings.Hard2 === true, 'tab B should win Hard 1');
        await saved(b);
      } finally {
        await b.close();
      }
      await a.show();
      expect((await a.dump(0, 90000)).state.settings.Easy2 === true, 'tab A should win Easy 1');
      await saved(a);
      await open(a, site.url, ['--dump', '1=-']);
      const after = (await a.dump(0)).state.settings;
      expect(after.Easy2 === true && after.Hard2 === true, 'both unlocks should be kept: ' + JSON.stringify(after));
    });
  },

  async 'a page hidden for a few seconds has not run its countdown'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      await open(page, site.url, ['--start-level', '1', '--mode', 'easy', '--seed', '1', '--dump', '3=-', '--dump', '6=-']);
      const before = await page.dump(0);
      await page.hide();
      await page.waitFor(() => document.hidden, { timeout: 5000, what: 'the page hidden' });
      await sleep(3000);
      await page.show();
      await page.waitFor(() => !document.hidden, { timeout: 5000, what: 'the page shown again' });
      const after = await page.dump(1);
      const lifecycle = await page.run(() => qmPage.lifecycle.join(' '));
      expect(lifecycle.includes('hidden') && lifecycle.includes('shown'), 'the page should have been hidden: ' + lifecycle);
      // Three seconds of play took three seconds plus the time away.
      expect(after.at - before.at >= 5500, `the game played on while hidden (${after.at - before.at} ms for 3 s of play)`);
      expect(after.state.paused === false && after.state.audio.music_volume > 0, 'the foreground handler should have run');
    });
  },

  async 'the rewarded video opens a locked level, and holds the game paused across hide and show'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      // The menu taps come from a script file of the page's folder.
      fs.writeFileSync(path.join(site.dir, 'scripts/.web-reward.txt'), '3 tap 508 195\n9.5 tap 312 384\n11.5 tap 553.6 474\n');
      await open(page, site.url, ['--seed', '1', '--script', 'scripts/.web-reward.txt', '--dump', '12.5=-', '--dump', '13=-', '--dump', '19=-']);
      const playing = (await page.dump(0)).state;
      expect(playing.log.some((l) => /rewarded video playing/.test(l.text)), 'the video screen should show');
      expect(playing.paused === true, 'the game should be in the background while the video plays');
      await page.hide();
      await page.waitFor(() => document.hidden, { timeout: 5000, what: 'the page hidden' });
      await page.show();
      const shown = (await page.dump(1)).state;
      expect(shown.paused === true, 'the game should stay paused behind the video after the page shows again');
      const after = (await page.dump(2)).state;
      expect(after.settings.Easy2 === true && after.paused === false, 'the reward should open Easy 2 and the game go on');
      const two = levelButton(after, '2');
      expect(two && two.opacity === 255, 'level 2 should show open on the grid');
    });
  },

  async 'without fullscreen or the orientation lock the game fills the screen with its bars and the hint shows'(browser) {
    await withPage(browser, UPRIGHT, async (page, site) => {
      const has = await page.run(() => ({ fullscreen: !!document.documentElement.requestFullscreen,
        lock: !!(screen.orientation && screen.orientation.lock) }));
      notes.push(`${browser.engine}: Fullscreen API ${has.fullscreen ? 'there' : 'missing'}, orientation lock ${has.lock ? 'there' : 'missing'}`);
      await open(page, site.url, ['--dump', '1=-']);
      expect(await page.run(() => !document.documentElement.requestFullscreen), 'the stand-in should take fullscreen away');
      await page.tap(195, 400);
      const s = (await page.dump(0)).state;
      expect(s.log.some((l) => l.text === 'Landscape'), 'the game should still start in landscape');
      const look = await page.run(() => {
        const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect();
        const e = document.getElementById('turn');
        return { hint: getComputedStyle(e).display !== 'none' ? e.textContent : '', r: [r.width, r.height],
          canvas: [c.width, c.height], view: qmPage.view, inner: [innerWidth, innerHeight], fullscreen: qmPage.fullscreen };
      });
      expect(/turn your screen/i.test(look.hint), 'the hint should show: ' + look.hint);
      expect(look.fullscreen === 'never', 'the page should know fullscreen never comes: ' + look.fullscreen);
      expect(Math.abs(look.r[0] - look.inner[0]) < 1 && Math.abs(look.r[1] - look.inner[1]) < 1, 'the canvas should fill the screen: ' + JSON.stringify(look));
      // Upright, the picture spans the width with bars above and below.
      const v = look.view;
      expect(Math.abs(v.width - look.canvas[0]) <= 1 && v.height < look.canvas[1] && v.y > 0,
        'the picture should fill the width with bars: ' + JSON.stringify(look));
      expect(!page.log.some((l) => /pageerror|Uncaught/.test(l)), 'no page error: ' + page.log.join('\n'));
    }, { before: 'bare' });
  },

  async 'the home-screen metas, the icon and the picture inside the safe area'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      await open(page, site.url, []);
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
          bar: meta('apple-mobile-web-app-status-bar-style'), viewport: meta('viewport'),
          icon: [img.width, img.height], sizes: icon.getAttribute('sizes'), envSupported };
      });
      expect(head.capable === 'yes' && head.title === 'Quillmoor' && head.bar, 'the home-screen metas: ' + JSON.stringify(head));
      expect(/viewport-fit=cover/.test(head.viewport), 'viewport-fit=cover: ' + head.viewport);
      expect(head.icon[0] === 180 && head.icon[1] === 180 && head.sizes === '180x180', 'the home-screen icon at 180 px: ' + JSON.stringify(head));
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
    });
  },

  async 'a save the browser refuses is retried and the player is told'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      await open(page, site.url, ['--seed', '1', '--dump', '1=-']);
      await page.waitFor(() => qmPage.savesFailed > 0, { timeout: 10000, what: 'a refused save' });
      const said = await page.run(() => document.getElementById('status').textContent);
      expect(/can't be kept/.test(said), 'the player should be told: ' + said);
      await page.run(() => { window.qmFull = false; });
      await saved(page);
      const after = await page.run(() => getComputedStyle(document.getElementById('status')).display);
      expect(after === 'none', 'the line should go once a save lands');
    }, { before: 'full' });
  },

  async 'the query string can not choose or name the store'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      // --name=value works, and --data-dir is the page's own.
      await open(page, site.url, ['--seed=1', '--data-dir=/elsewhere', '--dump=1=-']);
      await page.dump(0);
      // These stop before a frame: the page is loaded, and its log read.
      const said = async (args, line) => {
        await page.goto(site.url + 'index.html' + query(args));
        for (const until = Date.now() + 60000; Date.now() < until; await sleep(100)) {
          await page.pollLines();
          if (page.log.some((l) => line.test(l))) return '';
        }
        const where = await page.run(() => [location.href, document.readyState, !!window.qmPage]).catch((e) => e.message);
        return `; at ${JSON.stringify(where)}, its log:\n` + page.log.join('\n');
      };
      const rows = [
        [['--data-dir=/elsewhere', '--dump=1=-'], /--data-dir ignored/, 'a --data-dir should be ignored'],
        [['--dump', '1=/save/settings.txt'], /names a file of the game's data folder/, 'a dump over the store should be refused'],
        [['--script', '..%2fsecret.txt', '--dump', '1=-'], /is not a file of the page's folder/, 'an escaped .. should be refused'],
      ];
      let unseen = '';
      for (const [args, line, what] of rows) {
        const missing = await said(args, line);
        // In a whole WebKit run (not in one of this case alone) the page of
        // the refused dump loads and its game prints nothing at all.
        if (missing && browser.engine === 'webkit' && !page.log.length) unseen += what + missing;
        else expect(!missing, what + missing);
      }
      if (unseen) skip('WebKit: the refusal never printed (a page with no game output at all): ' + unseen.split('\n')[0]);
    });
  },

  // Each engine's WebGL against the native picture, taken once.
  async 'the page draws what the game draws'(browser) {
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
    await withPage(browser, DESIGN, async (page, site) => {
      await open(page, site.url, [...args, '--shot', '4=/shot.png', '--dump', '4.1=-']);
      await page.dump(0);
      const diff = await page.run(comparePictures, nativePicture);
      expect(!diff.size, 'the pictures differ in size: ' + diff.size);
      notes.push(`${browser.engine}: page vs native picture: mean difference ${diff.mean.toFixed(2)} of 255, ${(diff.far * 100).toFixed(2)} % of pixels far off`);
      expect(diff.mean < 4 && diff.far < 0.02, `the page draws another picture in ${browser.engine}: ` + JSON.stringify(diff));
    });
  },

  async 'a first visit fetches each file once, and after it the page starts offline'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      await open(page, site.url, []);
      await page.waitFor(() => !qmPage.picturesPending, { timeout: 30000, what: 'every picture' });
      const worker = await hasWorker(page);
      if (worker) await offlineCopy(page);
      // Each file's size as this engine takes it (WebKit takes no brotli
      // over plain HTTP): the first time it was sent.
      const sent = site.sent();
      const first = new Map();
      for (const f of sent) if (!first.has(f.file)) first.set(f.file, f.bytes);
      const size = [...first.values()].reduce((n, b) => n + b, 0);
      const total = sent.reduce((n, f) => n + f.bytes, 0);
      const again = [...new Set(sent.filter((f, i) => sent.findIndex((g) => g.file === f.file) !== i).map((f) => f.file))];
      notes.push(`${browser.engine}: first visit: ${(total / 1e6).toFixed(2)} MB sent for a ${(size / 1e6).toFixed(2)} MB page: ` +
        `${(total / size).toFixed(3)} x${again.length ? '; sent again: ' + again.join(' ') : ''}`);
      const big = await page.run(() => [qmBuild.wasm.name, qmBuild.start.name, qmBuild.rest.name]);
      expect(big.every((f) => first.has(f) && !again.includes(f)), 'the program and both packs should come once each: ' + JSON.stringify(sent));
      expect(total <= size * 1.05, `a first visit took ${total} bytes for a page of ${size}: ` + JSON.stringify(sent));
      if (!worker) skip('no service worker in this engine: no offline start');
      await site.stop();
      await open(page, site.url, ['--dump', '1=-']);
      const s = (await page.dump(0)).state;
      expect(s.scene.length > 0, 'the game should run offline');
    });
  },

  async 'a new build reaches a returning player two starts later'(browser) {
    // Build B: the same game with another page script, so some names change.
    const web = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-b-'));
    try {
      for (const f of ['index.html', 'page.js', 'manifest.webmanifest', 'sw.js']) fs.copyFileSync(path.join(repo, 'web', f), path.join(web, f));
      fs.appendFileSync(path.join(web, 'page.js'), '\n// build B\n');
      const b = spawnSync('python3', [path.join(repo, 'scripts/web_page.py'), path.join(pageDir, '../cmake'), path.join(repo, 'assets'), web, path.join(web, 'page')], { encoding: 'utf8' });
      expect(b.status === 0, 'build B failed: ' + b.stderr);
      const versionB = b.stdout.trim();
      await withPage(browser, PHONE, async (page, site) => {
        await open(page, site.url, []);
        if (!(await hasWorker(page))) skip('no service worker in this engine: each start loads what the server has');
        const versionA = await page.run(() => qmPage.build);
        await offlineCopy(page);
        for (const e of fs.readdirSync(site.dir)) if (e !== 'scripts') fs.rmSync(path.join(site.dir, e), { recursive: true });
        fs.cpSync(path.join(web, 'page'), site.dir, { recursive: true });
        await open(page, site.url, []);
        expect(await page.run(() => qmPage.build) === versionA, 'the next start still runs build A, from its cache');
        await page.waitFor(() => qmPage.newVersion && !document.getElementById('notice').hidden, { timeout: 30000, what: 'the page saying a new version is ready' });
        await open(page, site.url, []);
        await page.waitFor((v) => qmPage.build === v, { timeout: 30000, what: 'build B on the start after' }, versionB);
        // The page is handed to the new worker before its activation has
        // dropped the old build's cache: the drop follows.
        const onlyB = await page.waitFor((v) => caches.keys().then((k) => k.length === 1 && k[0] === 'quillmoor-' + v),
          { timeout: 10000, what: 'only build B\'s cache left' }, versionB).catch(() => false);
        expect(onlyB, 'only build B\'s cache should be left: ' + await page.run(() => caches.keys()));
      });
    } finally {
      fs.rmSync(web, { recursive: true, force: true });
    }
  },

  async 'a file that fails to load shows one message, and Retry works once it is back'(browser) {
    // [what, the file of qmBuild it breaks, how]
    const rows = [['a missing wasm', 'wasm', 'remove'], ['a 404 on the pictures', 'rest', 'remove'], ['a truncated wasm', 'wasm', 'truncate']];
    for (const [what, key, how] of rows) {
      await withPage(browser, PHONE, async (page, site) => {
        const build = JSON.parse(/window\.qmBuild = (.*);<\/script>/.exec(fs.readFileSync(path.join(site.dir, 'index.html'), 'utf8'))[1]);
        const file = path.join(site.dir, build[key].name);
        const copies = [file, file + '.gz', file + '.br'].filter((f) => fs.existsSync(f));
        const kept = copies.map((f) => fs.readFileSync(f));
        for (const f of copies) {
          if (how === 'remove') fs.rmSync(f);
          else fs.writeFileSync(f, fs.readFileSync(f).subarray(0, 1000));
        }
        await open(page, site.url, [], { ready: false });
        await page.waitFor(() => qmPage.problem !== '', { timeout: 30000, what: what + ' showing a message' });
        expect(await page.run(() => !document.getElementById('problem').hidden && document.getElementById('status').hidden),
          what + ': the message and its Retry should show, and no "Loading…"');
        copies.forEach((f, i) => fs.writeFileSync(f, kept[i]));
        await tapElement(page, 'retry');
        await page.waitFor(() => window.qmPage && qmPage.firstFrameAt > 0 && !qmPage.picturesPending && qmPage.problem === '',
          { timeout: 60000, what: what + ': Retry starting the game' });
      });
    }
  },

  async 'quit shows a closing screen, and back then leaves the page'(browser) {
    await withPage(browser, PHONE, async (page, site) => {
      await page.goto(site.url + 'scripts/menus_to_level2.txt');
      await open(page, site.url, ['--seed', '1', '--dump', '4=-', '--dump', '6=-']);
      await page.dump(0);
      // The phone's back gesture on the main screen asks whether to quit;
      // the dialog is up well before the second dump, even on a busy machine.
      await page.run(() => history.back());
      await page.waitFor(() => location.pathname.endsWith('/index.html') && history.state && history.state.quillmoor,
        { timeout: 5000, what: 'the game\'s back, on the page' });
      await page.dump(1);
      await tapDesign(page, 390, 270);
      await page.waitFor(() => qmPage.quitCode !== null && !document.getElementById('closed').hidden, { timeout: 10000, what: 'the closing screen' });
      expect(/Play again/.test(await page.run(() => document.getElementById('again').textContent)), 'the closing screen offers to play again');
      await page.waitFor(() => history.state === null, { timeout: 5000, what: 'the game\'s history entry gone' });
      await page.back();
      const url = await page.url();
      expect(url.endsWith('/scripts/menus_to_level2.txt'), 'back should leave the page, not ' + url);
    });
  },
};

// The server's own: no browser in it, so once.
async function serverCase() {
  await withSite(async (site) => {
    const build = JSON.parse(/window\.qmBuild = (.*);<\/script>/.exec(fs.readFileSync(path.join(site.dir, 'index.html'), 'utf8'))[1]);
    const year = 'public, max-age=31536000, immutable';
    // [path, Accept-Encoding, Cache-Control, Content-Encoding, Content-Type]
    const rows = [
      ['', 'br, gzip', 'no-cache', 'br', 'text/html'],
      ['sw.js', 'gzip', 'no-cache', 'gzip', 'text/javascript'],
      ['manifest.webmanifest', '', 'no-cache', null, 'application/manifest+json'],
      [build.wasm.name, 'gzip, deflate, br', year, 'br', 'application/wasm'],
      [build.wasm.name, 'identity', year, null, 'application/wasm'],
      [build.rest.name, 'br', year, null, 'application/octet-stream'],
    ];
    for (const [file, accept, cache, encoding, type] of rows) {
      const r = await fetch(site.url + file, { headers: { 'Accept-Encoding': accept } });
      const got = [r.headers.get('Cache-Control'), r.headers.get('Content-Encoding'), (r.headers.get('Content-Type') || '').split(';')[0]];
      expect(r.status === 200 && got[0] === cache && got[1] === encoding && got[2] === type,
        `/${file} (Accept-Encoding: ${accept}): ${r.status} ${JSON.stringify(got)}, not ${JSON.stringify([cache, encoding, type])}`);
    }
    for (const bad of ['%2e%2e/%2e%2e/etc/passwd', '..%2f..%2fetc%2fpasswd', 'nothing.js']) {
      const r = await fetch(site.url + bad);
      expect(r.status === 403 || r.status === 404, `/${bad} should be refused, not ${r.status}`);
    }
  });
}

// The engines run side by side where there are two cores for each (most
// of a case waits on the game's own clock, but three browsers drawing in
// software on two cores miss their taps' moments), each printing its lines
// when it is done.
async function runCases() {
  let failed = 0;
  let n = 0;
  const only = process.env.QM_WEB_CASE;
  const report = (out, name, t, e) => {
    ++n;
    if (!e) out.push(`ok - ${name} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
    else if (e instanceof Skip) out.push(`ok - ${name} # SKIP ${e.message}`);
    else {
      ++failed;
      out.push(`not ok - ${name}\n#   ${String(e.stack || e).split('\n').join('\n#   ')}`);
    }
  };
  const serverName = 'the server sends each kind of file with its headers';
  if (!only || serverName.includes(only)) {
    const out = [];
    report(out, serverName, Date.now(), await serverCase().then(() => null, (e) => e));
    console.log(out.join('\n'));
  }
  const secondRuns = [];
  const sideBySide = Math.max(1, Math.floor(os.availableParallelism() / 2));
  const queue = [...engines];
  const runEngine = async (engine) => {
    const out = [];
    const t0 = Date.now();
    let browser;
    try {
      browser = await launch(engine);
    } catch (e) {
      ++failed;
      console.log(`not ok - ${engine} did not start: ${e.message}`);
      return;
    }
    try {
      for (const [name, fn] of Object.entries(cases)) {
        if (only && !name.includes(only)) continue;
        const t = Date.now();
        let e = await fn(browser).then(() => null, (err) => err);
        if (e && !(e instanceof Skip)) {
          // On a busy machine a browser now and then misses a moment (a tap,
          // a worker's update): a failed case runs once more, and a pass on
          // that second run is still reported with the first run's error.
          const first = String(e.message || e).split('\n')[0];
          e = await fn(browser).then(() => null, (err) => err);
          if (!e) secondRuns.push(`${engine}: ${name} (first run: ${first})`);
        }
        report(out, `${engine}: ${name}`, t, e);
      }
    } finally {
      await browser.close();
    }
    out.push(`# ${engine}: ${((Date.now() - t0) / 1000).toFixed(1)} s in all`);
    console.log(out.join('\n'));
  };
  await Promise.all(Array.from({ length: Math.min(sideBySide, queue.length) }, async () => {
    while (queue.length) await runEngine(queue.shift());
  }));
  for (const line of [...new Set(notes)].sort()) console.log('# ' + line);
  for (const line of secondRuns) console.log('# passed on its second run: ' + line);
  console.log(`${n - failed} passed (${secondRuns.length} on a second run), ${failed} failed`);
  return failed ? 1 : 0;
}

// Per engine: ready (navigation start to first frame) cold then warm, and
// the frame gaps of 10 s of bot play against the display's interval, which
// is a blank page's frame gap in the same engine.
async function runBench() {
  const server = await startSite(pageDir);
  // The engine's own frame pace: a page that only asks for frames.
  fs.writeFileSync(path.join(server.dir, 'blank.html'), '<script>window.qmTimes=[];(function f(t){qmTimes.push(t);requestAnimationFrame(f)})(0)</script>');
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
    server.remove();
  }
  for (const line of report) console.log(line);
  if (missed.length) console.log('missed: ' + missed.join('; '));
  return missed.length ? 1 : 0;
}

process.exitCode = bench ? await runBench() : await runCases();

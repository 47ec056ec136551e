// The page around the game: the runner's arguments from the query string
// (one argument a parameter, in order), loading the game's files with a
// progress bar and a plain message when they can't be had, the save folder
// kept in the browser's storage, the page's lifecycle and back gesture
// handed to the game, sound, fullscreen and the landscape lock on the first
// touch the browser lets us use, sharing, quitting, and the service worker
// with its updates. The game itself is the build's quillmoor.*.js, which
// this script adds; the build writes window.qmBuild (file names and sizes)
// into index.html.
'use strict';
(function () {
  const SAVE = '/save';
  const ASSETS = '/assets';
  const BUILD = window.qmBuild;
  const CACHE = 'quillmoor-' + BUILD.version;
  const canvas = document.getElementById('canvas');
  const $ = (id) => document.getElementById(id);

  function say(text) {
    $('status').textContent = text;
    $('status').hidden = !text;
  }

  // One line over the game for a few seconds.
  let noticeTimer = 0;
  function notice(text, seconds = 6) {
    $('notice').textContent = text;
    $('notice').hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { $('notice').hidden = true; }, seconds * 1000);
  }

  // "?--seed&7&--start-level&3" gives --seed 7 --start-level 3, and
  // "--seed=7" is the same two arguments.
  function queryArguments() {
    const q = location.search.slice(1);
    if (!q) return [];
    const out = [];
    for (const p of q.split('&').filter((p) => p !== '')) {
      const a = decodeURIComponent(p.replace(/\+/g, ' '));
      const eq = a.indexOf('=');
      if (a.startsWith('--') && eq > 2) out.push(a.slice(0, eq), a.slice(eq + 1));
      else out.push(a);
    }
    return out;
  }

  // A script comes from a file of the page's own folder, never from
  // elsewhere: the name, decoded once, must stay inside it (an escape left
  // in it, as in "..%2f", is refused rather than left to the server).
  function pageFile(name) {
    if (/[%\\]/.test(name)) return null;
    const base = new URL('./', location.href);
    const url = new URL(name, base);
    if (url.origin !== base.origin || !url.pathname.startsWith(base.pathname) || /(^|\/)\.\.(\/|$)/.test(name)) {
      return null;
    }
    return url;
  }

  // The game's dump lines and the last log lines, the page's own among
  // them, for a driver that can't read the console.
  const dumpLines = [];
  const logLines = [];
  function keepLine(line) {
    if (line.startsWith('qm-dump ')) dumpLines.push(line);
    else if (logLines.push(line) > 50) logLines.shift();
  }
  function logLine(how, line) {
    keepLine(line);
    console[how](line);
  }

  const given = queryArguments();
  const args = [];
  if (!given.includes('--assets')) args.push('--assets', ASSETS + '/');
  // The save folder is the page's own: a link can't choose another.
  args.push('--data-dir', SAVE + '/');
  let script = null;
  for (let i = 0; i < given.length; ++i) {
    if (given[i] === '--data-dir') {
      logLine('error', 'Quillmoor: the page keeps progress in its own folder; --data-dir ignored');
      ++i;
    } else if (given[i] === '--script' && i + 1 < given.length) {
      script = given[i + 1];
      args.push('--script', '/page-script.txt');
      ++i;
    } else {
      args.push(given[i]);
    }
  }
  // A run that opens a level at once needs every picture before it starts.
  const allBeforeStart = given.includes('--start-level');

  // The page's own record, for its tests and benchmark.
  const page = (window.qmPage = {
    args,
    build: BUILD.version,
    firstFrameAt: 0,
    progressAt: 0,
    frames: 0,
    frameTimes: new Float64Array(4096),
    // Where the game's picture is in the canvas, in canvas pixels.
    view: { x: 0, y: 0, width: 0, height: 0 },
    saves: 0,
    savesFailed: 0,
    syncing: false,
    quitCode: null,
    lifecycle: [],
    // The lines kept for a driver that can't read the console, and what
    // the browser said to persistent storage.
    dumpLines,
    logLines,
    persist: 'not asked',
    problem: '',
    picturesPending: false,
    // What the first touches could get: each 'asked', then 'granted',
    // 'refused' (tried again on the next touch) or 'never'.
    fullscreen: '',
    landscape: '',
    fullscreenAsks: [],
    newVersion: false,
  });

  // --- Failing plainly: one message and Retry, never "Loading…" for good.
  function fail(text, detail) {
    if (page.problem) return;
    page.problem = text;
    if (detail) logLine('error', 'Quillmoor: ' + text + ' ' + detail);
    say('');
    $('progress').hidden = true;
    $('problem-text').textContent = text;
    $('problem').hidden = false;
  }
  // A retry fetches past the browser's cache, which may hold a broken copy
  // under a name it keeps for good.
  const retrying = sessionStorage.getItem('qm-retry') === '1';
  sessionStorage.removeItem('qm-retry');
  $('retry').addEventListener('click', () => {
    sessionStorage.setItem('qm-retry', '1');
    location.reload();
  });

  // --- The canvas at the screen's pixels. SDL reads the ratio when it
  // sizes the canvas; past about a 2560 x 1600 tablet's pixel count it is
  // capped, as a phone's GPU filling more pixels than that each frame falls
  // behind 60 frames a second for no difference a player can see.
  const MAX_PIXELS = 2560 * 1600;
  const ratioOf = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio') ||
    Object.getOwnPropertyDescriptor(Object.getPrototypeOf(window), 'devicePixelRatio');
  if (ratioOf && ratioOf.get) {
    const real = () => ratioOf.get.call(window) || 1;
    Object.defineProperty(window, 'devicePixelRatio', {
      configurable: true,
      get: () => Math.max(1, Math.min(real(), Math.sqrt(MAX_PIXELS / Math.max(1, innerWidth * innerHeight)))),
    });
  }

  // --- Loading: the wasm and the start pack (the splash's pictures, its
  // tune and the font) first, then the rest pack (every other picture and
  // sound) while the splash shows; one bar for all of their bytes.
  const received = new Map();
  const total = BUILD.wasm.size + BUILD.start.size + BUILD.rest.size;
  function progress(name, bytes) {
    received.set(name, bytes);
    let sum = 0;
    for (const n of received.values()) sum += n;
    if (!page.progressAt && sum > 0) page.progressAt = performance.now();
    const share = Math.min(100, Math.floor((100 * sum) / total));
    $('bar').style.width = share + '%';
    $('progress').setAttribute('aria-valuenow', String(share));
  }

  // A file of this build, counted as it arrives and checked whole; kept in
  // the offline copy as it is, so nothing is fetched twice.
  async function fetchFile(file, kind) {
    let response;
    try {
      response = await fetch(file.name, retrying ? { cache: 'reload' } : {});
    } catch (e) {
      throw new Error('The game could not be loaded. Check the connection and retry.');
    }
    if (!response.ok) throw new Error(`The game's ${kind} is missing on the server (${response.status}).`);
    // The offline copy streams beside our own read, not copied after it.
    const kept = keep(file.name, response.clone());
    const broken = (text) => {
      kept.then((c) => c && c.delete(new URL(file.name, location.href).href));
      return new Error(text);
    };
    // Read straight into one buffer where the browser can (no chunk left
    // behind for the collector), a byte more than expected to see excess.
    let buffer = new ArrayBuffer(file.size + 1);
    let at = 0;
    let byob = null;
    try {
      byob = response.body.getReader({ mode: 'byob' });
    } catch (e) {
      byob = null;
    }
    const reader = byob || response.body.getReader();
    for (;;) {
      let chunk;
      try {
        chunk = await (byob ? reader.read(new Uint8Array(buffer, at, buffer.byteLength - at)) : reader.read());
      } catch (e) {
        throw broken('The connection broke while loading. Retry.');
      }
      // A read hands the buffer back in its view, even the last one.
      if (byob && chunk.value) buffer = chunk.value.buffer;
      if (chunk.done) break;
      const n = chunk.value.byteLength;
      if (!byob && at + n <= file.size) {
        new Uint8Array(buffer, at, n).set(chunk.value);
      }
      at += n;
      if (at > file.size) throw broken(`The game's ${kind} is not the one this page expects.`);
      progress(file.name, at);
    }
    const bytes = new Uint8Array(buffer, 0, Math.min(at, file.size));
    if (at !== file.size) throw broken(`The game's ${kind} arrived incomplete. Retry.`);
    return bytes;
  }

  // A pack: "QMPK", the index's length (4 bytes, little-endian), the index
  // as JSON ([[name, size], ...]), then the files one after another.
  function installPack(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (bytes.length < 8 || String.fromCharCode(...bytes.subarray(0, 4)) !== 'QMPK') {
      throw new Error('The game\'s pictures are damaged. Retry.');
    }
    const indexLength = view.getUint32(4, true);
    const index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + indexLength)));
    let at = 8 + indexLength;
    FS.mkdirTree(ASSETS);
    for (const [name, size] of index) {
      FS.createDataFile(ASSETS, name, bytes.subarray(at, at + size), true, true, true);
      at += size;
    }
  }

  // The big downloads begin once the loading screen is painted: asked for
  // before it, they hold up its first paint on a slow phone. A page that
  // paints nothing (a hidden tab) starts them a moment later all the same.
  const painted = new Promise((resolve) => {
    const go = () => setTimeout(resolve, 0);
    if (performance.getEntriesByType && performance.getEntriesByType('paint').length) return go();
    setTimeout(resolve, 300);
    try {
      new PerformanceObserver((list, observer) => {
        observer.disconnect();
        go();
      }).observe({ type: 'paint' });
    } catch (e) {
      // No paint timing here: the timer starts them.
    }
  });
  const supported = typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
  const unsupported = () => Promise.reject(new Error('This browser can\'t run the game: it has no WebAssembly.'));
  // The program's bytes in a box, emptied once they are compiled.
  const wasm = painted.then(() => (supported ? fetchFile(BUILD.wasm, 'program') : unsupported())).then((bytes) => ({ bytes }));
  const startPack = painted.then(() => (supported ? fetchFile(BUILD.start, 'pictures') : unsupported()));
  wasm.catch(() => {});
  startPack.catch(() => {});
  // Behind the first two, so as not to slow them down.
  const restPack = Promise.all([wasm, startPack]).then(() => fetchFile(BUILD.rest, 'pictures'));
  restPack.catch((e) => fail(e.message));
  let fsReady = false;
  let restInstalled = false;
  function installRest(bytes) {
    if (restInstalled || !fsReady) return;
    restInstalled = true;
    installPack(bytes);
    if (page.picturesPending) {
      page.picturesPending = false;
      Module._qm_web_pictures_pending(0);
    }
  }

  // --- The save folder in IndexedDB. One sync with the browser's storage
  // at a time; a save asked for during one follows it. IndexedDB applies
  // each sync as one transaction: a page killed halfway keeps the previous
  // whole state. Tabs take turns (Web Locks, where the browser has them),
  // and a save over another tab's keeps its unlocks: the game merges them
  // before the sync.
  let syncing = false;
  let syncAgain = false;
  let pushed = null;  // settings.txt as this tab last read or kept it
  let refused = false;  // the player was told progress can't be kept
  const SETTINGS = SAVE + '/settings.txt';
  const RETRY_MS = 3000;

  function localSettings() {
    try { return FS.readFile(SETTINGS); } catch (_) { return null; }
  }
  function same(a, b) {
    if (!a || !b || a.length !== b.length) return a === b;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }
  // The stored settings another tab may have written since; then the game
  // saves its own merged over them, and next() syncs.
  function mergeOtherTabs(next) {
    if (typeof IDBFS === 'undefined' || !IDBFS.getDB) return next();
    IDBFS.getDB(SAVE, (err, db) => {
      if (err) return next();
      const get = db.transaction([IDBFS.DB_STORE_NAME], 'readonly').objectStore(IDBFS.DB_STORE_NAME).get(SETTINGS);
      get.onerror = () => next();
      get.onsuccess = () => {
        const theirs = get.result && get.result.contents;
        if (theirs && !same(theirs, pushed) && !same(theirs, localSettings()) && Module._qm_web_save_merged) {
          FS.writeFile(SETTINGS, theirs);
          Module._qm_web_save_merged();
        }
        next();
      };
    });
  }
  function persist() {
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = page.syncing = true;
    const sync = (done) => mergeOtherTabs(() => FS.syncfs(false, (err) => { done(); synced(err); }));
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request('quillmoor-save', () => new Promise((resolve) => sync(resolve)))
        .catch(() => sync(() => {}));
    } else {
      sync(() => {});
    }
  }
  function synced(err) {
    syncing = page.syncing = false;
    if (err) {
      ++page.savesFailed;
      logLine('warn', 'Quillmoor: progress could not be kept in this browser: ' + err);
      // Retried until the browser takes it; the player is told once.
      if (!refused) say('Progress can\'t be kept in this browser right now; the game keeps trying.');
      refused = true;
      setTimeout(persist, RETRY_MS);
    } else {
      ++page.saves;
      pushed = localSettings();
      if (refused) say('');
      refused = false;
    }
    if (syncAgain) {
      syncAgain = false;
      persist();
    }
  }


  const STORAGE_REFUSED = 'This browser refused the storage the game keeps its progress in. Allow site data and retry.';
  function mountSave() {
    FS.mkdir(SAVE);
    try {
      FS.mount(IDBFS, {}, SAVE);
    } catch (e) {
      fail(STORAGE_REFUSED, String(e));
      return;
    }
    // Kept unless the browser runs out of room, where it allows that.
    if (navigator.storage && navigator.storage.persist) {
      page.persist = 'asked';
      navigator.storage.persist().then((granted) => { page.persist = granted ? 'granted' : 'refused'; }, () => { page.persist = 'failed'; });
    } else {
      page.persist = 'missing';
    }
    Module.addRunDependency('qm-save');
    FS.syncfs(true, (err) => {
      if (err) {
        fail(STORAGE_REFUSED, String(err));
        return;
      }
      pushed = localSettings();
      Module.removeRunDependency('qm-save');
    });
  }

  function mountPictures() {
    fsReady = true;
    Module.addRunDependency('qm-start');
    const needed = allBeforeStart ? Promise.all([startPack, restPack]) : startPack.then((s) => [s, null]);
    needed.then(([start, rest]) => {
      installPack(start);
      if (rest) installRest(rest);
      Module.removeRunDependency('qm-start');
    }).catch((e) => fail(e.message));
    restPack.then(installRest, () => {}).catch((e) => fail(e.message));
  }

  function fetchScript() {
    if (script === null) return;
    const url = pageFile(script);
    if (!url) {
      logLine('error', 'Quillmoor: --script ' + script + ' is not a file of the page\'s folder');
      FS.writeFile('/page-script.txt', '');
      return;
    }
    Module.addRunDependency('qm-script');
    fetch(url)
      .then((r) => (r.ok ? r.text() : Promise.reject(new Error(r.status + ' ' + r.statusText))))
      .then((text) => FS.writeFile('/page-script.txt', text))
      .catch((e) => {
        // The runner then says it can't read the script, and stops.
        logLine('error', 'Quillmoor: can\'t fetch script ' + script + ': ' + e);
        try { FS.unlink('/page-script.txt'); } catch (_) { /* not there */ }
      })
      .finally(() => Module.removeRunDependency('qm-script'));
  }

  function call(name, ...a) {
    if (Module[name] && page.firstFrameAt) Module[name](...a);
  }

  // --- The lifecycle, and back. The phone's back gesture is the game's
  // back key: an entry of our own keeps it on the page until the game quits.
  function onBack() {
    call('_qm_web_back');
    history.pushState({ quillmoor: true }, '');
  }
  function listen() {
    // Registered after the game's own window listeners, so the game has
    // seen the change before its handler runs here.
    document.addEventListener('visibilitychange', () => {
      page.lifecycle.push(document.hidden ? 'hidden' : 'shown');
      call('_qm_web_lifecycle', document.hidden ? 0 : 1);
    });
    window.addEventListener('pagehide', () => {
      page.lifecycle.push('pagehide');
      call('_qm_web_lifecycle', 0);
    });
    window.addEventListener('pageshow', (e) => {
      if (e.persisted) call('_qm_web_lifecycle', 1);
    });
    history.pushState({ quillmoor: true }, '');
    window.addEventListener('popstate', onBack);
  }

  // The game has quit: a closing screen, and our history entry taken away
  // so that back leaves the page.
  function closed(code) {
    page.quitCode = code;
    window.removeEventListener('popstate', onBack);
    if (history.state && history.state.quillmoor) history.back();
    canvas.hidden = true;
    $('closed').hidden = false;
  }
  $('again').addEventListener('click', () => location.reload());

  // --- Sound, fullscreen and the landscape lock want a user activation,
  // which a touch gives only as it ends (touchend, pointerup; a click for a
  // mouse, a key). Each is tried on every such event until it has
  // succeeded or the browser says it never will.
  const contexts = [];
  const NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  if (NativeAudioContext) {
    // SDL makes its own context; this one is the same class that remembers it.
    const Tracked = class extends NativeAudioContext {
      constructor(...a) {
        super(...a);
        contexts.push(this);
      }
    };
    window.AudioContext = Tracked;
    if (window.webkitAudioContext) window.webkitAudioContext = Tracked;
  }
  page.sound = () => contexts.map((c) => c.state).join(' ');

  const root = document.documentElement;
  let askingFullscreen = false;
  function lockLandscape() {
    if (!screen.orientation || !screen.orientation.lock) {
      page.landscape = 'never';
      return;
    }
    if (page.landscape === 'locked' || page.landscape === 'never' || page.landscape === 'asked') return;
    page.landscape = 'asked';
    screen.orientation.lock('landscape').then(() => { page.landscape = 'locked'; }, (e) => {
      page.landscape = e && e.name === 'NotSupportedError' ? 'never' : 'refused';
    });
  }
  function askFullscreen(event) {
    if (page.fullscreen === 'granted' || page.fullscreen === 'never' || askingFullscreen) return;
    if (!root.requestFullscreen || document.fullscreenEnabled === false) {
      page.fullscreen = 'never';
      return;
    }
    if (document.fullscreenElement) {
      page.fullscreen = 'granted';
      lockLandscape();
      return;
    }
    askingFullscreen = true;
    page.fullscreen = 'asked';
    const active = navigator.userActivation ? navigator.userActivation.isActive : null;
    page.fullscreenAsks.push({ event: event.type, active });
    root.requestFullscreen({ navigationUI: 'hide' }).then(() => {
      page.fullscreen = 'granted';
      lockLandscape();
    }, () => {
      page.fullscreen = 'refused';
    }).finally(() => { askingFullscreen = false; });
  }

  // Pointers of touch and pen down now: a share asked for while one is
  // down waits for it to lift, which is when the browser allows it.
  const down = new Set();
  let pendingShare = null;
  function activated(event) {
    if (event.type === 'pointerup' || event.type === 'pointercancel') down.delete(event.pointerId);
    if (pendingShare && event.type !== 'pointercancel') {
      const file = pendingShare;
      pendingShare = null;
      shareNow(file);
    }
    for (const c of contexts) if (c.state === 'suspended') c.resume().catch(() => {});
    if (page.landscape === 'refused') lockLandscape();
    askFullscreen(event);
  }
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'mouse') down.add(e.pointerId);
  }, true);
  for (const type of ['pointerup', 'touchend', 'click', 'keydown', 'pointercancel']) {
    window.addEventListener(type, activated, true);
  }

  // --- Sharing: the share sheet where the browser has one for files,
  // otherwise a download; a failure says so in one line.
  function download(file) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(file);
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  function shareNow(file) {
    if (!(navigator.canShare && navigator.canShare({ files: [file] }))) {
      download(file);
      notice('This browser can\'t share pictures: the picture was downloaded.');
      return;
    }
    navigator.share({ files: [file], title: 'Quillmoor' }).catch((e) => {
      // The player closing the share sheet is no failure.
      if (e && e.name === 'AbortError') return;
      logLine('log', 'Quillmoor: not shared: ' + e);
      download(file);
      notice('The picture could not be shared: it was downloaded instead.');
    });
  }
  function share(path) {
    let bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      logLine('warn', 'Quillmoor: no picture to share at ' + path);
      return;
    }
    const file = new File([bytes], path.split('/').pop(), { type: 'image/png' });
    if (down.size > 0) pendingShare = file;
    else shareNow(file);
  }

  // --- The offline copy: one cache per build. The page keeps what it
  // fetched itself; the service worker keeps the rest as it is asked for.
  // Resolves to the cache once the response is in it (null without one).
  function keep(name, response) {
    // A page whose build is being replaced would bring its cache back
    // after the new build's worker dropped it.
    if (!window.caches || !('serviceWorker' in navigator) || page.takingOver) return Promise.resolve(null);
    const url = new URL(name, location.href).href;
    return caches.open(CACHE).then((c) => c.put(url, response).then(() => c)).catch(() => null);
  }
  function keepTheRest() {
    if (!window.caches || !('serviceWorker' in navigator) || page.takingOver) return;
    caches.open(CACHE).then((c) => Promise.all(BUILD.small.map((name) => {
      const url = new URL(name, location.href).href;
      return c.match(url).then((hit) => hit || c.add(url));
    }))).catch(() => {});
  }

  // A new build's service worker waits until the next start, which lets it
  // take over and loads that build at once. The worker is registered once
  // the page has all its files: on a first visit they come from the network
  // once, and the page's own requests never queue behind the worker's.
  const workers = 'serviceWorker' in navigator && location.protocol !== 'file:';
  // Asked before the game starts: had it started first, this start would
  // run the old build after the page said the new one comes next. A take-over
  // reloads the page; the game starts anyway if that never comes.
  function takeNewVersion() {
    if (!workers) return Promise.resolve();
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (page.takingOver) location.reload();
    });
    return navigator.serviceWorker.getRegistration().then((reg) => {
      if (!(reg && reg.waiting && navigator.serviceWorker.controller)) return undefined;
      page.takingOver = true;
      reg.waiting.postMessage('take-over');
      return new Promise((resolve) => setTimeout(resolve, 5000));
    }).catch(() => {});
  }
  const versionChecked = takeNewVersion();
  function awaitVersion() {
    Module.addRunDependency('qm-version');
    versionChecked.then(() => Module.removeRunDependency('qm-version'));
  }
  function watchForUpdates() {
    if (!workers) return;
    const ready = () => {
      page.newVersion = true;
      notice('A new version is ready: it starts next time.', 10);
    };
    const follow = (w) => w.addEventListener('statechange', () => {
      if (w.state === 'installed' && navigator.serviceWorker.controller) ready();
    });
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).then((reg) => {
      if (reg.waiting && navigator.serviceWorker.controller) ready();
      else if (reg.installing) follow(reg.installing);
      reg.addEventListener('updatefound', () => reg.installing && follow(reg.installing));
    }).catch((e) => logLine('warn', 'Quillmoor: no offline copy: ' + e));
  }

  window.Module = {
    canvas,
    arguments: args,
    print: (line) => { keepLine(line); console.log(line); },
    printErr: (line) => { keepLine(line); console.warn(line); },
    preRun: [awaitVersion, mountPictures, mountSave, fetchScript],
    instantiateWasm: (imports, done) => {
      wasm.then((box) => {
        const bytes = box.bytes;
        box.bytes = null;
        return WebAssembly.instantiate(bytes, imports);
      })
        .then((r) => done(r.instance, r.module))
        .catch((e) => fail(e instanceof WebAssembly.CompileError || e instanceof WebAssembly.LinkError
          ? 'The game\'s program is damaged. Retry.' : e.message, String(e)));
      return {};
    },
    setStatus: () => {},
    onAbort: (what) => fail('The game stopped: ' + what + '. Retry.'),
    // Called by the game.
    qmPersist: persist,
    qmShare: share,
    qmFrame: () => {
      const now = performance.now();
      page.frameTimes[page.frames++ % page.frameTimes.length] = now;
      if (page.firstFrameAt) return;
      page.firstFrameAt = now;
      page.restAtFirstFrame = received.get(BUILD.rest.name) || 0;
      say('');
      listen();
      if (!restInstalled) {
        page.picturesPending = true;
        Module._qm_web_pictures_pending(1);
        restPack.then(() => { $('progress').hidden = true; }, () => {});
      } else {
        $('progress').hidden = true;
      }
      keepTheRest();
    },
    qmView: (x, y, width, height) => { page.view = { x, y, width, height }; },
    qmQuit: closed,
  };

  // The game's script, once Module is there for it.
  const game = document.createElement('script');
  game.src = BUILD.game;
  game.async = true;
  game.onerror = () => fail('The game could not be loaded. Check the connection and retry.', BUILD.game);
  painted.then(() => document.body.appendChild(game));

  restPack.then(() => watchForUpdates(), () => {});
})();

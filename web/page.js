// The page around the game: the runner's arguments from the query string
// (one argument a parameter, in order), the save folder kept in the
// browser's storage, the page's lifecycle and back gesture handed to the
// game, fullscreen and the landscape lock on the first touch, sharing, and
// the service worker. The game itself is quillmoor.js.
'use strict';
(function () {
  const SAVE = '/save';
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');

  function say(text) {
    status.textContent = text;
    status.style.display = text ? 'block' : 'none';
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

  const given = queryArguments();
  const args = [];
  if (!given.includes('--assets')) args.push('--assets', '/assets/');
  // The save folder is the page's own: a link can't choose another.
  args.push('--data-dir', SAVE + '/');
  let script = null;
  for (let i = 0; i < given.length; ++i) {
    if (given[i] === '--data-dir') {
      console.error('Quillmoor: the page keeps progress in its own folder; --data-dir ignored');
      ++i;
    } else if (given[i] === '--script' && i + 1 < given.length) {
      script = given[i + 1];
      args.push('--script', '/page-script.txt');
      ++i;
    } else {
      args.push(given[i]);
    }
  }

  // The page's own record, for its tests and benchmark.
  const page = (window.qmPage = {
    args,
    firstFrameAt: 0,
    frames: 0,
    frameTimes: new Float64Array(4096),
    // Where the game's picture is in the canvas, in canvas pixels.
    view: { x: 0, y: 0, width: 0, height: 0 },
    saves: 0,
    savesFailed: 0,
    syncing: false,
    quitCode: null,
    lifecycle: [],
    // The game's dump lines and the last log lines, for a driver that can't
    // read the console; and what the browser said to persistent storage.
    dumpLines: [],
    logLines: [],
    persist: 'not asked',
  });
  function keep(line) {
    if (line.startsWith('qm-dump ')) page.dumpLines.push(line);
    else if (page.logLines.push(line) > 50) page.logLines.shift();
  }

  // One sync with the browser's storage at a time; a save asked for during
  // one follows it. IndexedDB applies each sync as one transaction: a page
  // killed halfway keeps the previous whole state. Tabs take turns (Web
  // Locks, where the browser has them), and a save over another tab's
  // keeps its unlocks: the game merges them before the sync.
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
      console.warn('Quillmoor: progress could not be kept in this browser: ' + err);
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

  function mountSave() {
    FS.mkdir(SAVE);
    try {
      FS.mount(IDBFS, {}, SAVE);
    } catch (e) {
      console.warn('Quillmoor: no storage in this browser, progress lasts until the page closes: ' + e);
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
      if (err) console.warn('Quillmoor: saved progress could not be read: ' + err);
      pushed = localSettings();
      Module.removeRunDependency('qm-save');
    });
  }

  function fetchScript() {
    if (script === null) return;
    const url = pageFile(script);
    if (!url) {
      console.error('Quillmoor: --script ' + script + ' is not a file of the page\'s folder');
      FS.writeFile('/page-script.txt', '');
      return;
    }
    Module.addRunDependency('qm-script');
    fetch(url)
      .then((r) => (r.ok ? r.text() : Promise.reject(new Error(r.status + ' ' + r.statusText))))
      .then((text) => FS.writeFile('/page-script.txt', text))
      .catch((e) => {
        // The runner then says it can't read the script, and stops.
        console.error('Quillmoor: can\'t fetch script ' + script + ': ' + e);
        try { FS.unlink('/page-script.txt'); } catch (_) { /* not there */ }
      })
      .finally(() => Module.removeRunDependency('qm-script'));
  }

  function call(name, ...a) {
    if (Module[name] && page.firstFrameAt) Module[name](...a);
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
    // The phone's back gesture is the game's back key: an entry of our own
    // keeps it on the page.
    history.pushState({ quillmoor: true }, '');
    window.addEventListener('popstate', () => {
      call('_qm_web_back');
      history.pushState({ quillmoor: true }, '');
    });
  }

  // Fullscreen and landscape where the browser allows them; a refusal is fine.
  function firstTouch() {
    window.removeEventListener('pointerdown', firstTouch, true);
    const el = document.documentElement;
    if (!el.requestFullscreen || document.fullscreenElement) return;
    el.requestFullscreen({ navigationUI: 'hide' })
      .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
      .catch(() => {});
  }
  window.addEventListener('pointerdown', firstTouch, true);

  // Sound starts on a gesture's end: Safari resumes an AudioContext only
  // from a touchend (or a click, a key), not from a touchstart.
  function unlockSound() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state !== 'running') ctx.resume().catch(() => {});
  }
  for (const type of ['touchend', 'pointerup', 'click', 'keydown']) window.addEventListener(type, unlockSound, true);

  // The picture the share button saved: the share sheet where the browser
  // has one for files, otherwise a download.
  function share(path) {
    let bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      console.warn('Quillmoor: no picture to share at ' + path);
      return;
    }
    const name = path.split('/').pop();
    const file = new File([bytes], name, { type: 'image/png' });
    if (navigator.canShare && navigator.canShare({ files: [file] })) {
      navigator.share({ files: [file], title: 'Quillmoor' }).catch((e) => console.log('Quillmoor: not shared: ' + e));
      return;
    }
    const a = document.createElement('a');
    a.href = URL.createObjectURL(file);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  window.Module = {
    canvas,
    arguments: args,
    print: (line) => { keep(line); console.log(line); },
    printErr: (line) => { keep(line); console.warn(line); },
    preRun: [mountSave, fetchScript],
    setStatus: (text) => { if (!page.firstFrameAt) say(text ? 'Loading…' : ''); },
    onAbort: (what) => say('Quillmoor stopped: ' + what),
    // Called by the game.
    qmPersist: persist,
    qmShare: share,
    qmFrame: () => {
      const now = performance.now();
      page.frameTimes[page.frames++ % page.frameTimes.length] = now;
      if (page.firstFrameAt) return;
      page.firstFrameAt = now;
      say('');
      listen();
    },
    qmView: (x, y, width, height) => { page.view = { x, y, width, height }; },
    qmQuit: (code) => {
      page.quitCode = code;
      say('Quillmoor has closed. Reload the page to play again.');
    },
  };

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('Quillmoor: no offline copy: ' + e));
  }
})();

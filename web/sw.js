// The page's service worker: one cache per build, so that after one visit
// the game starts without a network. The build fills in its version and
// its files (every name but index.html carries a hash of its contents, so a
// name is never reused for other bytes). A first visit's page puts what it
// fetched into the cache itself; a new build's worker fetches its files
// whole before it is offered, waits until the page's next start lets it
// take over, and then drops the older builds' caches.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'quillmoor-' + VERSION;
const scoped = (name) => new URL(name, self.registration.scope).href;
const OURS = new Set(FILES.map(scoped));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.keys().then((keys) => {
    if (!keys.some((k) => k.startsWith('quillmoor-') && k !== CACHE)) return undefined;
    return caches.open(CACHE).then((c) => Promise.all(FILES.map((name) => {
      const url = scoped(name);
      return c.match(url).then((hit) => hit || c.add(new Request(url, { cache: 'no-cache' })));
    })));
  }));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quillmoor-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// This build's files from the cache, and into it the first time they come
// from the network. The page's query string holds the game's arguments,
// not another file: every visit of the page is its index.html.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  let key = url.href;
  if (request.mode === 'navigate' && key === self.registration.scope) key = scoped('index.html');
  if (!OURS.has(key)) return;
  event.respondWith(caches.open(CACHE).then((c) => c.match(key).then((hit) => hit || fetch(request).then((r) => {
    if (r.ok && r.type === 'basic') c.put(key, r.clone()).catch(() => {});
    return r;
  }))));
});

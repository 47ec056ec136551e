// The page's service worker: keeps every file of the page, so that after
// one visit the game starts without a network. The build fills in the list
// and a version made from the files' contents; a new build brings a new
// cache and drops the old one.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'quillmoor-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quillmoor-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The cache first: the page's query string holds the game's arguments,
// not another file.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((c) => c.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});

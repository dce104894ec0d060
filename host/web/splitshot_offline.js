// The page's service worker: offline play. Every file of the site is fetched from the site
// first, so that a changed site is seen at once, and kept; when the site cannot be reached, the
// kept copy is given instead.
'use strict';

const kept = 'splitshot';
const siteFiles = [
  './',
  'index.html',
  'splitshot_page.js',
  'splitshot_speaker.js',
  'splitshot.js',
  'splitshot.wasm',
  'splitshot.webmanifest',
  'icons/splitshot-48.png',
  'icons/splitshot-192.png',
  'icons/splitshot-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(kept)
      .then((cache) => cache.addAll(siteFiles.map((file) => new Request(file, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

// The site's own files, by their path; a page's address without its query (?seed=, ?replay=).
function keptAs(request) {
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || request.method !== 'GET') return null;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return null;
  const file = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate' || file === '' || file === 'index.html') return new URL('./', scope).href;
  return siteFiles.includes(file) ? url.origin + url.pathname : null;
}

self.addEventListener('fetch', (event) => {
  const key = keptAs(event.request);
  if (!key) return;  // replays and other sites' files go to the network alone
  event.respondWith(
    (async () => {
      const cache = await caches.open(kept);
      try {
        const response = await fetch(event.request, { cache: 'no-cache' });
        if (response.ok) await cache.put(key, response.clone());
        return response;
      } catch (error) {
        const copy = await cache.match(key);
        if (copy) return copy;
        throw error;
      }
    })(),
  );
});

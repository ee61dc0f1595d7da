'use strict';

// Keeps the page, its script and its WebAssembly, so that a visit with no network still runs
// the demo, and a visit with one starts as soon: the kept files answer first.
//
// The build writes below each file with its SHA-256, so a new build is a new worker, which
// the browser finds on the next visit and installs beside the old one: it keeps the new
// files in a cache of their own and drops the old cache once it takes over. The files of one
// build therefore always come together, rays.js with the rays.wasm it was linked with.

const Files = {
@RAYS_KEPT_FILES@
};
const Kept = 'rays-@RAYS_KEPT_VERSION@';
const urlOf = (file) => new URL(file, self.registration.scope).href;
const keptUrls = new Set(Object.keys(Files).map(urlOf));

const sha256 = async (response) => [...new Uint8Array(
    await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()))]
    .map((byte) => byte.toString(16).padStart(2, '0')).join('');

// A file as this build has it. The page has just loaded it, so the browser's HTTP cache
// mostly holds it already and the first visit fetches nothing twice; a copy there from
// another build is fetched again. A host that changes files on the way (a minifier) is
// believed the second time.
async function fetchAsBuilt(file, hash) {
    const cached = await fetch(new Request(file, {cache: 'force-cache'}));
    if (cached.ok && await sha256(cached) === hash) return cached;
    const fresh = await fetch(new Request(file, {cache: 'reload'}));
    if (!fresh.ok) throw new Error(`${file}: HTTP ${fresh.status}`);
    return fresh;
}

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const cache = await caches.open(Kept);
        await Promise.all(Object.entries(Files).map(async ([file, hash]) =>
            cache.put(urlOf(file), await fetchAsBuilt(file, hash))));
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys())
            if (name.startsWith('rays-') && name !== Kept) await caches.delete(name);
    })());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET') return;
    // The page under any query (?wait=...) is the one page.
    const key = request.mode === 'navigate' ? urlOf('./') : request.url;
    if (!keptUrls.has(key)) return;
    event.respondWith(caches.open(Kept)
        .then((cache) => cache.match(key))
        .then((kept) => kept || fetch(request)));
});

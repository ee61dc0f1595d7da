// Measures what a first visit to the web page loads and how soon it shows its first
// picture, for one built site or several side by side (an older build beside this one, say):
// the files the server was asked for in the first 3 s with their gzip sizes, then the time
// from loading to the first picture, loads of the sites taking turns so that the machine's
// noise falls on all alike. A first visit comes in a fresh browser context (no HTTP cache,
// no service worker); a repeat visit reloads the same tab. Prints tables; asserts nothing.
//   node tests/web/measure_load.mjs SITE [SITE...]      (RAYS_LOADS loads each, default 15)

import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {gzipSync} from 'node:zlib';

import {launchBrowser, openPage, serveSite, sleep, stats, waitFor} from './harness.mjs';

const sites = process.argv.slice(2);
if (sites.length === 0) throw new Error('usage: node measure_load.mjs SITE [SITE...]');
const loads = Number(process.env.RAYS_LOADS || 15);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const firstPicture = async (page) =>
    waitFor('the first picture', async () => (await stats(page)).firstPictureMs, 5000);

const browser = await launchBrowser();
try {
    for (const site of sites) {
        const server = await serveSite(site);
        const context = await browser.createBrowserContext();
        const page = await openPage(context, server.url);
        await firstPicture(page);
        await sleep(3000);  // the service worker's install, the manifest's icons
        let raw = 0;
        let gzip = 0;
        console.log(`${site}: what a first visit loads`);
        for (const path of server.requests) {
            const body = readFileSync(join(site, path === '/' ? 'index.html' : path));
            const packed = gzipSync(body, {level: 9}).length;
            raw += body.length;
            gzip += packed;
            console.log(`  ${path.padEnd(24)} ${String(body.length).padStart(8)} ${String(packed).padStart(8)} gzip`);
        }
        console.log(`  ${'all'.padEnd(24)} ${String(raw).padStart(8)} ${String(gzip).padStart(8)} gzip`);
        await context.close();
        await server.close();
    }

    const servers = await Promise.all(sites.map(serveSite));
    const firsts = sites.map(() => []);
    const repeats = sites.map(() => []);
    // Pictures come at the display's refresh, which a tab in the background does not get:
    // each tab is brought to the front before it loads.
    const tabs = [];
    for (const server of servers) {
        const tab = await openPage(browser, server.url);
        await firstPicture(tab);
        await sleep(1000);  // the service worker's install
        tabs.push(tab);
    }
    for (let i = 0; i < loads; ++i) {
        for (const [n, server] of servers.entries()) {
            const context = await browser.createBrowserContext();
            const page = await openPage(context, server.url);
            firsts[n].push(await firstPicture(page));
            await context.close();
            await tabs[n].bringToFront();
            await tabs[n].reload();
            repeats[n].push(await firstPicture(tabs[n]));
        }
    }
    console.log(`load to first picture, median of ${loads} (ms): first visit, repeat visit`);
    for (const [n, site] of sites.entries())
        console.log(`  ${site}: ${median(firsts[n]).toFixed(0)}, ${median(repeats[n]).toFixed(0)}` +
                    `  (first visits ${Math.min(...firsts[n]).toFixed(0)}-${Math.max(...firsts[n]).toFixed(0)})`);
    for (const server of servers) await server.close();
} finally {
    await browser.close();
}

// The browser side of the web page's tests: a static server for the built site, headless
// Chromium driven by puppeteer-core, and what the page shows read back from screenshots.

import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize} from 'node:path';
import {PNG} from 'pngjs';
import puppeteer from 'puppeteer-core';

export const PageWidth = 320;
export const PageHeight = 200;

const ContentTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
};

// Serves `root` on a free port of 127.0.0.1, as any static host would. `requests` lists the
// paths asked for, in order; `goOffline()` makes the host unreachable from then on, as a lost
// network does: every connection, open or new, is dropped unanswered.
export async function serveSite(root) {
    const requests = [];
    let offline = false;
    const server = createServer((request, response) => {
        if (offline) {
            request.socket.destroy();
            return;
        }
        requests.push(new URL(request.url, 'http://x').pathname);
        const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
        const file = join(root, path.endsWith('/') ? join(path, 'index.html') : path);
        let body;
        try {
            body = readFileSync(file);
        } catch {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {'Content-Type': ContentTypes[extname(file)] || 'application/octet-stream'});
        response.end(body);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        goOffline() {
            offline = true;
            server.closeAllConnections();
        },
        close: () => new Promise((resolve) => {
            server.close(resolve);
            server.closeAllConnections();
        }),
    };
}

export async function launchBrowser() {
    const profile = mkdtempSync(join(tmpdir(), 'rays-chromium-'));
    // puppeteer adds --headless itself.
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  `--user-data-dir=${profile}`];
    if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: process.env.RAYS_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args,
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        rmSync(profile, {recursive: true, force: true});
    };
    return browser;
}

// A new tab on the page, with its console errors and uncaught exceptions collected, and the
// texts the character screen shows recorded from the first moment. `beforeLoad(page)` may
// set the tab up further (emulated media features, say) before the page loads.
export async function openPage(browser, url, viewport = {width: 1280, height: 960, deviceScaleFactor: 1},
                               {beforeLoad} = {}) {
    const page = await browser.newPage();
    page.errors = [];
    page.on('console', (message) => {
        if (message.type() === 'error') page.errors.push(`console: ${message.text()}`);
    });
    page.on('pageerror', (error) => page.errors.push(`exception: ${error.message}`));
    page.on('requestfailed', (request) => page.errors.push(`request failed: ${request.url()}`));
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument(() => {
        window.screenTexts = [];
        // From the records, not the element: the observer runs only after a whole
        // stretch of the program's work, which may have changed the text again. And
        // on the whole document from its start, not on the element from
        // DOMContentLoaded: the program's first line may come before that event.
        new MutationObserver((records) => {
            for (const record of records)
                if (record.target.id === 'screen')
                    window.screenTexts.push([...record.addedNodes].map((n) => n.textContent).join(''));
        }).observe(document, {childList: true, subtree: true});
    });
    await beforeLoad?.(page);
    await page.goto(url);
    return page;
}

export const stats = (page) => page.evaluate(() => window.raysStats);
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, probe, timeoutMs, intervalMs = 50) {
    const end = Date.now() + timeoutMs;
    for (;;) {
        const result = await probe();
        if (result) return result;
        if (Date.now() > end) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
        await sleep(intervalMs);
    }
}

// The mean time from one change of the visible page to the next over about `ms`, from the
// page's own count and clock: the animation's frame period.
export async function framePeriod(page, ms = 1500) {
    const first = await stats(page);
    await sleep(ms);
    const last = await stats(page);
    const changes = last.pageChanges - first.pageChanges;
    if (changes < 2) return Infinity;
    return (last.lastPageChangeMs - first.lastPageChangeMs) / changes;
}

// The golden pages 1 to 6 as RGB bytes, index 0 left empty.
export function readGoldenPages(dir) {
    const pages = [null];
    for (let n = 1; n <= 6; ++n) {
        const png = PNG.sync.read(readFileSync(join(dir, `page${n}.png`)));
        if (png.width !== PageWidth || png.height !== PageHeight)
            throw new Error(`page${n}.png is ${png.width}x${png.height}`);
        const rgb = new Uint8Array(PageWidth * PageHeight * 3);
        for (let i = 0; i < PageWidth * PageHeight; ++i)
            rgb.set(png.data.subarray(i * 4, i * 4 + 3), i * 3);
        pages.push(rgb);
    }
    return pages;
}

// What the tab shows, in device pixels, and where the canvas and the stage around it lie.
export async function capture(page) {
    const {boxes, ratio} = await page.evaluate(() => {
        const box = (id) => {
            const b = document.getElementById(id).getBoundingClientRect();
            return {x: b.x, y: b.y, width: b.width, height: b.height};
        };
        return {boxes: [box('picture'), box('stage')], ratio: window.devicePixelRatio};
    });
    const png = PNG.sync.read(Buffer.from(await page.screenshot({type: 'png'})));
    const [rect, stage] = boxes.map((b) => ({
        x: Math.round(b.x * ratio), y: Math.round(b.y * ratio),
        width: Math.round(b.width * ratio), height: Math.round(b.height * ratio)}));
    return {png, rect, stage, ratio};
}

export function pixelAt(png, x, y) {
    const i = (y * png.width + x) * 4;
    return [png.data[i], png.data[i + 1], png.data[i + 2]];
}

// The page a capture shows: the colour at the centre of each page pixel's block.
export function samplePage({png, rect}) {
    const rgb = new Uint8Array(PageWidth * PageHeight * 3);
    for (let row = 0; row < PageHeight; ++row) {
        const y = rect.y + Math.floor((row + 0.5) * rect.height / PageHeight);
        for (let column = 0; column < PageWidth; ++column) {
            const x = rect.x + Math.floor((column + 0.5) * rect.width / PageWidth);
            rgb.set(pixelAt(png, x, y), (row * PageWidth + column) * 3);
        }
    }
    return rgb;
}

// Which golden page the sample is (0 for none) and, for a failure message, the nearest one
// with its first differing pixels.
export function identifyPage(sample, pages) {
    let nearest = {page: 0, wrong: Infinity, first: []};
    for (let n = 1; n < pages.length; ++n) {
        const wrong = [];
        for (let i = 0; i < PageWidth * PageHeight; ++i) {
            const o = i * 3;
            if (sample[o] !== pages[n][o] || sample[o + 1] !== pages[n][o + 1] ||
                sample[o + 2] !== pages[n][o + 2]) wrong.push(i);
        }
        if (wrong.length === 0) return {page: n, wrong: 0, first: []};
        if (wrong.length < nearest.wrong) {
            nearest = {page: n, wrong: wrong.length, first: wrong.slice(0, 5).map((i) => {
                const x = i % PageWidth, y = Math.floor(i / PageWidth);
                return `(${x},${y}) expected ${pages[n].slice(i * 3, i * 3 + 3).join('/')} ` +
                       `got ${sample.slice(i * 3, i * 3 + 3).join('/')}`;
            })};
        }
    }
    return {...nearest, page: 0, nearestPage: nearest.page};
}

// The README's picture of the web page: the built site in headless Chromium, 960 CSS pixels
// wide and as tall as the stage of 960 x 720 (the canvas three times 320 x 240) and the bar
// below it with the line about the page and its buttons, photographed while it shows page 1,
// the animation's first frame.
//
//   node web_picture.mjs SITE GOLDEN_DIR RAYS_PICTURES OUT.png
//
// Left, seven times, stretches a frame to 23 x 128 countdown steps, about 3 s, so a
// photograph of page 1 is waited for calmly; rays-pictures writes it byte for byte the same
// on every run.

import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {PNG} from 'pngjs';

import {capture, identifyPage, launchBrowser, openPage, readGoldenPages, samplePage, serveSite,
        sleep, waitFor} from './harness.mjs';

const [site, goldenDir, pictures, out] = process.argv.slice(2);
if (!out) {
    console.error('usage: node web_picture.mjs SITE GOLDEN_DIR RAYS_PICTURES OUT.png');
    process.exit(2);
}
const pages = readGoldenPages(goldenDir);
const server = await serveSite(site);
const browser = await launchBrowser();
const work = mkdtempSync(join(tmpdir(), 'rays-web-picture-'));
try {
    const page = await openPage(browser, server.url, {width: 960, height: 752, deviceScaleFactor: 1});
    const bar = await page.evaluate(() => document.getElementById('controls').offsetHeight);
    await page.setViewport({width: 960, height: 720 + bar, deviceScaleFactor: 1});
    const showing = async () => identifyPage(samplePage(await capture(page)), pages).page;
    await waitFor('the animation', showing, 10000, 20);
    for (let press = 0; press < 7; ++press) {
        await page.keyboard.press('ArrowLeft');
        await sleep(150);
    }
    // Page 1 once it is on view at the slow pace: two photographs 0.2 s apart agree.
    const png = await waitFor('page 1 at rest', async () => {
        const first = await capture(page);
        if (identifyPage(samplePage(first), pages).page !== 1) return null;
        await sleep(200);
        const second = await capture(page);
        return Buffer.compare(first.png.data, second.png.data) === 0 ? second.png : null;
    }, 30000, 100);
    if (page.errors.length) throw new Error(`the page reported errors: ${page.errors.join('; ')}`);

    const rgb = Buffer.alloc(png.width * png.height * 3);
    for (let i = 0; i < png.width * png.height; ++i) png.data.copy(rgb, i * 3, i * 4, i * 4 + 3);
    const ppm = join(work, 'shot.ppm');
    writeFileSync(ppm, Buffer.concat([Buffer.from(`P6\n${png.width} ${png.height}\n255\n`), rgb]));
    execFileSync(pictures, ['screenshot', ppm, out], {stdio: 'inherit'});
} finally {
    await browser.close();
    await server.close();
    rmSync(work, {recursive: true, force: true});
}

// Measures the web page in headless Chromium: the time from loading to the first picture,
// and the animation's frame period at each speed, for each way of waiting (?wait=message,
// the default, ?wait=nested and ?wait=frame). Prints a table; asserts nothing.
//   RAYS_WEB_SITE=build-web/site node tests/web/measure_pace.mjs

import {framePeriod, launchBrowser, openPage, serveSite, sleep, stats, waitFor} from './harness.mjs';

const site = process.env.RAYS_WEB_SITE;
if (!site) throw new Error('RAYS_WEB_SITE must name the built site');
const loads = Number(process.env.RAYS_LOADS || 5);

const server = await serveSite(site);
const browser = await launchBrowser();
try {
    for (const wait of ['message', 'nested', 'frame']) {
        const firsts = [];
        for (let i = 0; i < loads; ++i) {
            const page = await openPage(browser, `${server.url}?wait=${wait}`);
            firsts.push(await waitFor('the first picture', async () => (await stats(page)).firstPictureMs, 5000));
            await page.close();
        }
        firsts.sort((a, b) => a - b);
        console.log(`wait=${wait}: load to first picture ${firsts.map((t) => t.toFixed(0)).join(', ')} ms ` +
                    `(median ${firsts[Math.floor(firsts.length / 2)].toFixed(0)})`);

        const page = await openPage(browser, `${server.url}?wait=${wait}`);
        await sleep(2500);  // the drawing, whatever the arithmetic costs
        const steps = [12, 6, 3, 2, 1];
        const measured = [];
        // The share of the page's main thread its tasks take, from Chromium's own metric.
        const measure = async (what, s, ms) => {
            const before = (await page.metrics()).TaskDuration;
            const started = performance.now();
            const period = await framePeriod(page, ms);
            const busy = ((await page.metrics()).TaskDuration - before) * 1000 / (performance.now() - started);
            measured.push([what, s, period, busy]);
        };
        await measure('start', 23, 2000);
        for (const [i, s] of steps.entries()) {
            await page.keyboard.press('ArrowRight');
            await sleep(200);
            await measure(`Right x${i + 1}`, s, 1500);
        }
        await page.keyboard.press('ArrowLeft');
        await sleep(200);
        await measure('Right x5, Left', 2, 1500);
        for (const [what, s, period, busy] of measured)
            console.log(`  ${what.padEnd(16)} ${String(s).padStart(3)} steps  ${period.toFixed(2).padStart(7)} ms a frame` +
                        `  main thread ${(busy * 100).toFixed(1).padStart(5)} % busy`);
        await page.close();
    }
} finally {
    await browser.close();
    await server.close();
}

// The web page in headless Chromium: what it shows, its pace, its keys, its end and its
// next run, and ?screensaver's rounds. RAYS_WEB_SITE is the built site (scripts/web.sh --build-only), RAYS_GOLDEN_DIR
// the pages the snapshot tool wrote.

import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {capture, framePeriod, identifyPage, launchBrowser, openPage, pixelAt, readGoldenPages,
        samplePage, serveSite, sleep, stats, waitFor} from './harness.mjs';

const site = process.env.RAYS_WEB_SITE;
const goldenDir = process.env.RAYS_GOLDEN_DIR;
assert.ok(site && goldenDir, 'RAYS_WEB_SITE and RAYS_GOLDEN_DIR must name the site and the golden pages');

const pages = readGoldenPages(goldenDir);
let server;
let browser;

before(async () => {
    server = await serveSite(site);
    browser = await launchBrowser();
});
after(async () => {
    await browser?.close();
    await server?.close();
});

// Screenshots until one shows a whole golden page, which only the animation does: the
// drawing is over by then.
async function waitForAnimationPage(page, timeoutMs = 5000) {
    let last;
    try {
        return await waitFor('one of pages 1-6 on the canvas', async () => {
            const shot = await capture(page);
            last = {shot, found: identifyPage(samplePage(shot), pages)};
            return last.found.page ? last : null;
        }, timeoutMs, 20);
    } catch (error) {
        const {rect} = last.shot;
        assert.fail(`${error.message}; canvas at ${rect.x},${rect.y} ${rect.width}x${rect.height}: ` +
                    `nearest page ${last.found.nearestPage}, ${last.found.wrong} pixels differ, ` +
                    `first ${last.found.first.join('; ')}`);
    }
}

function assertNoErrors(page) {
    assert.deepEqual(page.errors, [], 'the page reported errors');
}

const Viewports = [
    {name: '1280x960 at 1x', width: 1280, height: 960, deviceScaleFactor: 1},
    {name: '1000x700 at 2x', width: 1000, height: 700, deviceScaleFactor: 2},
    {name: '900x650 at 1.5x', width: 900, height: 650, deviceScaleFactor: 1.5},
];

describe('the picture', () => {
    for (const viewport of Viewports) {
        test(`shows one of pages 1-6 exactly, 4:3 on black, ${viewport.name}`, async () => {
            const page = await openPage(browser, server.url, viewport);
            const {shot} = await waitForAnimationPage(page);
            const {png, rect, stage} = shot;
            assert.ok(Math.abs(rect.width * 3 - rect.height * 4) <= 4,
                      `the canvas is ${rect.width}x${rect.height} device pixels, not 4:3`);
            // The largest whole multiple of 320x240 device pixels.
            const fits = Math.min(Math.floor(stage.width / 320), Math.floor(stage.height / 240));
            assert.deepEqual([rect.width, rect.height], [fits * 320, fits * 240],
                             `the stage is ${stage.width}x${stage.height} device pixels`);
            const lit = [];
            for (let y = stage.y; y < stage.y + stage.height; y += 3)
                for (let x = stage.x; x < stage.x + stage.width; x += 3) {
                    const inside = x >= rect.x && x < rect.x + rect.width &&
                                   y >= rect.y && y < rect.y + rect.height;
                    if (!inside && pixelAt(png, x, y).some((c) => c !== 0)) lit.push([x, y]);
                }
            assert.deepEqual(lit.slice(0, 5), [], `${lit.length} pixels around the picture are not black`);
            assertNoErrors(page);
            await page.close();
        });
    }

    test('full screen: the picture grows to the whole screen, and Esc still ends it', async () => {
        const page = await openPage(browser, server.url);
        const before = (await waitForAnimationPage(page)).shot.rect;
        // The bar with the button takes the bottom of the tab: 960x720 then, 1280x960 in
        // full screen.
        assert.deepEqual([before.width, before.height], [960, 720]);
        await page.click('#fullscreen');
        await waitFor('full screen', () => page.evaluate(() => document.fullscreenElement?.id === 'stage'), 2000);
        const {shot} = await waitFor('the picture at the full-screen size', async () => {
            const found = await waitForAnimationPage(page);
            return found.shot.rect.width === 1280 ? found : null;
        }, 2000);
        assert.deepEqual(shot.rect, {x: 0, y: 0, width: 1280, height: 960});
        await page.keyboard.press('Escape');
        await waitFor('the end line', async () => (await stats(page)).ended, 1000);
        assertNoErrors(page);
        await page.close();
    });

    test('shows pages 1 to 6 in turn, each exactly', async () => {
        const page = await openPage(browser, server.url);
        await waitForAnimationPage(page);
        // 184 ms a frame: screenshots see every page.
        for (let i = 0; i < 3; ++i) {
            await page.keyboard.press('ArrowLeft');
            await sleep(100);
        }
        await sleep(400);
        const seen = [];
        for (const end = Date.now() + 2600; Date.now() < end;) {
            const found = identifyPage(samplePage(await capture(page)), pages);
            assert.ok(found.page, `a picture that is none of pages 1-6 after ${seen.join(', ')}: ` +
                                  `nearest ${found.nearestPage}, ${found.wrong} pixels differ`);
            if (seen.at(-1) !== found.page) seen.push(found.page);
        }
        const steps = seen.slice(1).map((p, i) => (p - seen[i] + 6) % 6);
        assert.deepEqual(steps, steps.map(() => 1), `pages out of order: ${seen.join(', ')}`);
        assert.ok(seen.length >= 8, `only ${seen.join(', ')} in 2.6 s at 184 ms a frame`);
        assertNoErrors(page);
        await page.close();
    });

    test('the first picture comes within 1 s of loading, after the "1" line', async () => {
        const page = await openPage(browser, server.url);
        const first = await waitFor('the first picture',
                                    async () => (await stats(page)).firstPictureMs, 3000);
        console.log(`load to first picture: ${first.toFixed(0)} ms`);
        assert.ok(first < 1000, `the first picture came ${first.toFixed(0)} ms after the start`);
        const texts = await page.evaluate(() => window.screenTexts);
        assert.equal(texts[0], '1\n', `the character screen showed ${JSON.stringify(texts)}`);
        assertNoErrors(page);
        await page.close();
    });

    test('follows the visible page at the display refresh, not faster', async () => {
        const page = await openPage(browser, server.url);
        await waitForAnimationPage(page);
        for (let i = 0; i < 4; ++i) {
            await page.keyboard.press('ArrowRight');
            await sleep(100);
        }
        const first = await stats(page);
        await sleep(1000);
        const last = await stats(page);
        const changes = last.pageChanges - first.pageChanges;
        const presented = last.picturesPresented - first.picturesPresented;
        console.log(`at 2 steps a frame: ${changes} page changes, ${presented} pictures in 1 s`);
        assert.ok(changes > 150, `only ${changes} page changes in 1 s at 2 steps a frame`);
        assert.ok(presented >= 20 && presented <= 130,
                  `${presented} pictures in 1 s: not one per display refresh`);
        assertNoErrors(page);
        await page.close();
    });
});

describe('the keys', () => {
    // A frame lasts its countdown steps of 1 ms and a little more; a press takes effect in
    // the frame after the one it came in.
    async function assertPeriod(page, steps, what) {
        await sleep(3 * steps + 100);
        const period = await framePeriod(page, Math.max(1200, 30 * steps));
        console.log(`${what}: ${steps} steps, frame period ${period.toFixed(2)} ms`);
        assert.ok(period >= steps * 0.97 && period <= steps * 1.25 + 2,
                  `${what}: a frame of ${steps} steps took ${period.toFixed(2)} ms`);
    }

    test('Left doubles and Right halves the frame period', async () => {
        const page = await openPage(browser, server.url);
        await waitForAnimationPage(page);
        await assertPeriod(page, 23, 'at the start');
        await page.keyboard.press('ArrowRight');
        await assertPeriod(page, 12, 'after Right');
        await page.keyboard.press('ArrowLeft');
        await assertPeriod(page, 23, 'after Right, Left');
        await page.keyboard.press('ArrowLeft');
        await assertPeriod(page, 46, 'after Right, Left, Left');
        assertNoErrors(page);
        await page.close();
    });

    test('letters and Up and Down leave the pace alone', async () => {
        const page = await openPage(browser, server.url);
        await waitForAnimationPage(page);
        for (const key of ['k', 'm', 'K', 'M', 'ArrowUp', 'ArrowDown']) {
            await page.keyboard.press(key);
            await sleep(60);
        }
        await assertPeriod(page, 23, 'after K, M and Up, Down');
        assertNoErrors(page);
        await page.close();
    });

    test('Enter during the drawing cuts it short', async () => {
        // The drawing takes a fraction of a second; with the processor slowed twentyfold
        // it takes seconds, and a key arrives in the middle of it.
        const page = await browser.newPage();
        page.errors = [];
        page.on('pageerror', (error) => page.errors.push(`exception: ${error.message}`));
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setCPUThrottlingRate', {rate: 20});
        await page.setViewport({width: 1280, height: 960});
        await page.goto(server.url);
        await waitFor('the drawing under way', async () => (await stats(page)).pageChanges > 100, 10000);
        await page.keyboard.press('Enter');
        await sleep(300);
        const cut = (await stats(page)).pageChanges;
        const period = await framePeriod(page, 1000);
        // Each bar of the drawing changes the page; the whole figure has over 2,500.
        assert.ok(cut < 1500, `the drawing went on to ${cut} page changes after Enter`);
        assert.ok(period > 20, `the page changed every ${period.toFixed(2)} ms: still drawing`);
        await cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
        const found = identifyPage(samplePage(await capture(page)), pages);
        assert.equal(found.page, 0, `page ${found.page} was drawn whole although Enter came first`);
        assertNoErrors(page);
        await page.close();
    });

    test('Esc ends it, its repeats do not run it again, another key does', async () => {
        const page = await openPage(browser, server.url);
        await waitForAnimationPage(page);
        await page.keyboard.down('Escape');
        await waitFor('the end line', async () => (await stats(page)).ended, 1000);
        const endedAt = await stats(page);
        assert.equal(endedAt.runsEnded, 1);
        assert.equal(await page.evaluate(() => document.getElementById('picture').hidden), true,
                     'the picture is still shown after the end');
        await page.keyboard.down('Escape');  // held: a repeat
        await sleep(300);
        await page.keyboard.up('Escape');
        assert.equal((await stats(page)).ended, true, 'a repeat of the Esc held down ran it again');
        assert.equal((await stats(page)).pageChanges, endedAt.pageChanges, 'pages changed after the end');
        await page.keyboard.press('Space');
        await waitFor('another run', async () => !(await stats(page)).ended, 1000);
        await waitForAnimationPage(page);
        assertNoErrors(page);
        await page.close();
    });

    test('Enter, met by the second read, ends it, and a click runs it again', async () => {
        const page = await openPage(browser, server.url);
        await waitForAnimationPage(page);
        // One Enter is met by a frame's first read, which drops it; a second right behind
        // it is met by the second read. A pair that straddles two frames is dropped, so the
        // pair comes again a few times at most.
        for (let tries = 0; tries < 5 && !(await stats(page)).ended; ++tries) {
            await page.keyboard.press('Enter');
            await page.keyboard.press('Enter');
            await sleep(300);
        }
        assert.equal((await stats(page)).ended, true, 'Enter twice did not end it');
        await page.mouse.click(10, 10);
        await waitFor('another run', async () => !(await stats(page)).ended, 1000);
        await waitForAnimationPage(page);
        assertNoErrors(page);
        await page.close();
    });
});

describe('the screensaver', () => {
    // A round of animation this long, in place of the minute, which the test cannot afford.
    const RoundMs = 1500;
    const openScreensaver = () => openPage(browser, `${server.url}?screensaver`, undefined,
                                           (ms) => { window.raysScreensaverRoundMs = ms; }, RoundMs);
    const RayBlue = [85, 85, 255];
    // The points of the rays a sample shows, or -1 when it shows another colour than them
    // and black.
    function rayPoints(sample) {
        let points = 0;
        for (let i = 0; i < sample.length; i += 3) {
            const [r, g, b] = sample.subarray(i, i + 3);
            if (r === 0 && g === 0 && b === 0) continue;
            if (r !== RayBlue[0] || g !== RayBlue[1] || b !== RayBlue[2]) return -1;
            ++points;
        }
        return points;
    }

    test('draws, animates, and after the round starts again from a cleared screen', async () => {
        const page = await openScreensaver();
        await waitForAnimationPage(page);
        const animationSeen = Date.now();
        // Each bar of the drawing changes the page; the whole figure has over 2,500.
        const first = await stats(page);
        assert.ok(first.pageChanges > 2500, `${first.pageChanges} page changes: no drawing came first`);
        // The next drawing slowed down twentyfold, so that screenshots see it being built.
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setCPUThrottlingRate', {rate: 20});
        const whole = rayPoints(pages[1]);
        const redrawn = await waitFor('the rays drawn again on a cleared screen', async () => {
            const sample = samplePage(await capture(page));
            const points = rayPoints(sample);
            return points >= 0 && points < whole / 2 ? {points, at: Date.now()} : null;
        }, RoundMs + 5000, 20);
        await cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
        console.log(`drawn again ${redrawn.at - animationSeen} ms after the animation was seen, ` +
                    `${redrawn.points} of ${whole} points`);
        assert.ok(redrawn.at - animationSeen >= RoundMs - 100,
                  `drawn again ${redrawn.at - animationSeen} ms into a round of ${RoundMs} ms`);
        await waitForAnimationPage(page, 15000);
        const after = await stats(page);
        assert.equal(after.ended, false, 'the end line came between the rounds');
        assert.equal(after.runsEnded, 0);
        assertNoErrors(page);
        await page.close();
    });

    const stirs = [
        ['a key', (page) => page.keyboard.press('a')],
        // The first report of a still pointer is no move.
        ['a move of the pointer', async (page) => {
            await page.mouse.move(200, 200);
            await sleep(300);
            assert.equal((await stats(page)).ended, false, 'a pointer that did not move ended it');
            await page.mouse.move(260, 240);
        }],
    ];
    for (const [what, stir] of stirs) {
        test(`${what} ends it, as in the window`, async () => {
            const page = await openScreensaver();
            await waitForAnimationPage(page);
            await sleep(300);
            assert.equal((await stats(page)).ended, false, 'it ended by itself');
            await stir(page);
            await waitFor('the end line', async () => (await stats(page)).ended, 1000);
            assertNoErrors(page);
            await page.close();
        });
    }
});

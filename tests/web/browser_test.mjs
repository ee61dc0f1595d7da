// The web page in headless Chromium: what it shows, its pace, its keys and touches, its end
// and its next run, ?screensaver's rounds, less motion, what it says, and its second visit with no network. RAYS_WEB_SITE is the built site (scripts/web.sh --build-only), RAYS_GOLDEN_DIR
// the pages the snapshot tool wrote.

import assert from 'node:assert/strict';
import {createHash} from 'node:crypto';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {PNG} from 'pngjs';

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

    // Upright, the picture takes the whole width, unless a whole multiple of 320 device
    // pixels comes within a sixteenth of it.
    const Portraits = [
        {name: '390x844 at 3x, a phone held upright', width: 390, height: 844, deviceScaleFactor: 3},
        {name: '412x915 at 2.625x', width: 412, height: 915, deviceScaleFactor: 2.625},
        {name: '360x740 at 2x', width: 360, height: 740, deviceScaleFactor: 2},
        {name: '428x926 at 3x, where 1280 of 1284 is a whole multiple', width: 428, height: 926,
         deviceScaleFactor: 3, whole: 1280},
    ];
    for (const {name, whole, ...viewport} of Portraits) {
        test(`upright, the picture is as wide as the screen and still exact, ${name}`, async () => {
            const page = await openPage(browser, server.url, {...viewport, isMobile: true, hasTouch: true});
            const {shot} = await waitForAnimationPage(page);
            const {rect, stage} = shot;
            if (whole) {
                assert.deepEqual([rect.width, rect.height], [whole, whole * 3 / 4]);
            } else {
                assert.deepEqual([rect.x, rect.width], [stage.x, stage.width],
                                 `the picture is ${rect.width} of ${stage.width} device pixels wide`);
                assert.ok(Math.abs(rect.height - rect.width * 3 / 4) <= 1,
                          `the picture is ${rect.width}x${rect.height} device pixels, not 4:3`);
            }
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
        // 368 ms a frame: screenshots see every page, even on a busy machine where one
        // takes a good part of 184 ms.
        for (let i = 0; i < 4; ++i) {
            await page.keyboard.press('ArrowLeft');
            await sleep(100);
        }
        await sleep(400);
        const seen = [];
        for (const end = Date.now() + 3400; Date.now() < end;) {
            const found = identifyPage(samplePage(await capture(page)), pages);
            assert.ok(found.page, `a picture that is none of pages 1-6 after ${seen.join(', ')}: ` +
                                  `nearest ${found.nearestPage}, ${found.wrong} pixels differ`);
            if (seen.at(-1) !== found.page) seen.push(found.page);
        }
        const steps = seen.slice(1).map((p, i) => (p - seen[i] + 6) % 6);
        assert.deepEqual(steps, steps.map(() => 1), `pages out of order: ${seen.join(', ')}`);
        assert.ok(seen.length >= 8, `only ${seen.join(', ')} in 3.4 s at 368 ms a frame`);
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

// A frame lasts its countdown steps of 1 ms and a little more; a press takes effect in the
// frame after the one it came in.
async function assertPeriod(page, steps, what) {
    await sleep(3 * steps + 100);
    const period = await framePeriod(page, Math.max(1200, 30 * steps));
    console.log(`${what}: ${steps} steps, frame period ${period.toFixed(2)} ms`);
    assert.ok(period >= steps * 0.97 && period <= steps * 1.25 + 2,
              `${what}: a frame of ${steps} steps took ${period.toFixed(2)} ms`);
}

describe('the keys', () => {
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

// A phone held upright, as the tests of the touches use it.
const Phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

// The middle of the picture's stage, in CSS pixels, where the touches land.
const stageCentre = (page) => page.evaluate(() => {
    const box = document.getElementById('stage').getBoundingClientRect();
    return {x: box.x + box.width / 2, y: box.y + box.height / 2};
});

// The pause control pressed: from a moment later the page stands still.
async function pauseAndExpectStill(page) {
    await page.click('#play');
    await sleep(200);
    const paused = await stats(page);
    await sleep(500);
    assert.equal((await stats(page)).pageChanges, paused.pageChanges, 'the page changed while paused');
}

// One finger drawn across the picture by dx, dy CSS pixels in about 100 ms.
async function swipe(page, dx, dy = 0) {
    const {x, y} = await stageCentre(page);
    const finger = await page.touchscreen.touchStart(x, y);
    for (let i = 1; i <= 4; ++i) {
        await sleep(25);
        await finger.move(x + dx * i / 4, y + dy * i / 4);
    }
    await finger.end();
}

// A finger down and up at the picture's centre, sent as a finger does it: without waiting
// for the page. (Puppeteer's tap waits for the page to take the touch's start before it
// lifts the finger, so on a busy page its taps last hundreds of milliseconds, and a second
// tap starts as late again: too late for a double tap, or long enough for a long press.)
// Each tap leaves `gapMs` later than the one before it; resolves when the page has had them.
async function tap(page, {times = 1, gapMs = 100} = {}) {
    const {x, y} = await stageCentre(page);
    page.touchSession ??= await page.createCDPSession();
    const send = (type, touchPoints) => page.touchSession.send('Input.dispatchTouchEvent', {type, touchPoints});
    const taken = [];
    for (let i = 0; i < times; ++i) {
        if (i > 0) await sleep(gapMs);
        taken.push(send('touchStart', [{x, y, id: 1, radiusX: 1, radiusY: 1, force: 1}]), send('touchEnd', []));
    }
    await Promise.all(taken);
}

describe('touch', () => {
    test('a tap ends the run, and only a later tap runs it again', async () => {
        const page = await openPage(browser, server.url, Phone);
        await waitForAnimationPage(page);
        await tap(page);
        await waitFor('the end line', async () => (await stats(page)).ended, 1000);
        // A click that the tap let through would run it again straight away.
        await sleep(600);
        assert.equal((await stats(page)).ended, true, 'the tap that ended the run ran it again');
        await tap(page);
        await waitFor('another run', async () => !(await stats(page)).ended, 1000);
        await waitForAnimationPage(page);
        assert.equal((await stats(page)).runsEnded, 1);
        assertNoErrors(page);
        await page.close();
    });

    test('a swipe left doubles and a swipe right halves the frame period, once a swipe', async () => {
        const page = await openPage(browser, server.url, Phone);
        await waitForAnimationPage(page);
        await assertPeriod(page, 23, 'at the start');
        await swipe(page, 150);
        await assertPeriod(page, 12, 'after a swipe right');
        await swipe(page, -150);
        await assertPeriod(page, 23, 'after a swipe right, one left');
        await swipe(page, -150);
        await assertPeriod(page, 46, 'after a swipe right, two left');
        assertNoErrors(page);
        await page.close();
    });

    test('a tap during the drawing cuts it short, and a double tap there is one tap', async () => {
        // Slowed twentyfold, the drawing takes seconds (see the Enter test above).
        const page = await openPage(browser, server.url, Phone, {
            beforeLoad: async (tab) => {
                const cdp = await tab.createCDPSession();
                await cdp.send('Emulation.setCPUThrottlingRate', {rate: 20});
                tab.cdp = cdp;
            },
        });
        await waitFor('the drawing under way', async () => (await stats(page)).pageChanges > 100, 10000);
        await tap(page, {times: 2, gapMs: 100});
        await sleep(300);
        const cut = (await stats(page)).pageChanges;
        const period = await framePeriod(page, 1000);
        assert.ok(cut < 1500, `the drawing went on to ${cut} page changes after the tap`);
        assert.ok(period > 20, `the page changed every ${period.toFixed(2)} ms: still drawing`);
        // Had the second tap counted, it would have ended the animation.
        assert.equal((await stats(page)).ended, false, 'the double tap ended the run');
        await page.cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
        assertNoErrors(page);
        await page.close();
    });

    test('a long press, an upward swipe and two fingers do nothing; a double tap ends it once', async () => {
        const page = await openPage(browser, server.url, Phone);
        await waitForAnimationPage(page);
        const {x, y} = await stageCentre(page);
        const finger = await page.touchscreen.touchStart(x, y);
        await sleep(800);
        await finger.end();
        await swipe(page, 0, -250);
        const cdp = await page.createCDPSession();
        const point = (id, px) => ({x: px, y, id, radiusX: 1, radiusY: 1, force: 0.5});
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point(1, x - 40)]});
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point(1, x - 40), point(2, x + 40)]});
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [point(1, x - 140), point(2, x + 140)]});
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
        await sleep(200);
        assert.equal((await stats(page)).ended, false, 'a long press, a swipe up or a pinch ended the run');
        await assertPeriod(page, 23, 'after a long press, a swipe up and a pinch');

        await tap(page, {times: 2, gapMs: 120});
        await waitFor('the end line', async () => (await stats(page)).ended, 1000);
        await sleep(800);
        const after = await stats(page);
        assert.deepEqual([after.ended, after.runsEnded], [true, 1], 'the double tap ran it again');
        assertNoErrors(page);
        await page.close();
    });
});

describe('a screensaver', () => {
    // A round of animation this long, in place of the minute, which the test cannot afford.
    const RoundMs = 1500;
    const openScreensaver = () => openPage(browser, `${server.url}?screensaver`, undefined, {
        beforeLoad: (tab) => tab.evaluateOnNewDocument((ms) => { window.raysScreensaverRoundMs = ms; },
                                                       RoundMs),
    });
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

    test('?screensaver ends at any touch, a long press too, and less motion does not hold it', async () => {
        const page = await openPage(browser, `${server.url}?screensaver`, Phone, {
            beforeLoad: (tab) => tab.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]),
        });
        await waitForAnimationPage(page);
        await assertPeriod(page, 23, 'a screensaver with less motion asked for');
        assert.equal(await page.$eval('#play', (play) => play.hidden), true, 'a play control in a screensaver');
        const {x, y} = await stageCentre(page);
        const finger = await page.touchscreen.touchStart(x, y);
        await sleep(800);
        await finger.end();
        await waitFor('the end line', async () => (await stats(page)).ended, 1000);
        assertNoErrors(page);
        await page.close();
    });
});

describe('less motion', () => {
    const lessMotion = {
        beforeLoad: (page) => page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]),
    };
    const playControl = (page) => page.evaluate(() => {
        const play = document.getElementById('play');
        return play.hidden ? 'hidden' : play.textContent;
    });

    test('asked for, the page starts still on the finished picture and moves only when asked', async () => {
        const page = await openPage(browser, server.url, undefined, lessMotion);
        const {found} = await waitForAnimationPage(page);
        assert.equal(found.page, 1, 'the still is not the animation\'s first frame');
        assert.equal(await playControl(page), 'play');
        const still = await stats(page);
        await sleep(1000);
        const later = await stats(page);
        assert.equal(later.pageChanges, still.pageChanges, 'the page changed while still');
        // Only the finished picture was ever drawn: the drawing flashes six pages in turn.
        assert.equal(later.picturesPresented, 1, `${later.picturesPresented} pictures drawn`);
        assert.equal(later.still, true);

        await page.click('#play');
        await assertPeriod(page, 23, 'after play');
        assert.equal(await playControl(page), 'pause');
        await pauseAndExpectStill(page);
        assert.equal(await playControl(page), 'play');
        // Esc still ends it at once.
        await page.keyboard.press('Escape');
        await waitFor('the end line', async () => (await stats(page)).ended, 1000);
        assert.equal(await playControl(page), 'hidden');
        assertNoErrors(page);
        await page.close();
    });

    test('without the wish, the animation runs at once, and pause stops it', async () => {
        const page = await openPage(browser, server.url);
        await waitForAnimationPage(page);
        assert.equal(await playControl(page), 'pause');
        await pauseAndExpectStill(page);
        await page.click('#play');
        await assertPeriod(page, 23, 'after pause, play');
        assertNoErrors(page);
        await page.close();
    });
});

describe('what the page says', () => {
    const about = (page) => page.evaluate(() => {
        const line = document.getElementById('about');
        const picture = document.getElementById('stage').getBoundingClientRect();
        return {text: line.innerText, top: line.getBoundingClientRect().top, stageBottom: picture.bottom};
    });

    test('one line under the picture: what it is, the keys, the gestures on a touch screen', async () => {
        for (const [viewport, touch] of [[undefined, false], [Phone, true]]) {
            const page = await openPage(browser, server.url, viewport);
            await waitForAnimationPage(page);
            const {text, top, stageBottom} = await about(page);
            assert.ok(top >= stageBottom, 'the line covers the picture');
            for (const word of ['320 × 200', 'Enter', 'Esc', '←', '→', 'runs it again'])
                assert.ok(text.includes(word), `"${word}" missing from "${text}"`);
            assert.equal(/tap/.test(text) && /swipe/.test(text), touch,
                         `the gestures ${touch ? 'missing from' : 'on'} a ${touch ? '' : 'non-'}touch screen: "${text}"`);
            const label = await page.$eval('#picture', (c) => [c.getAttribute('role'), c.getAttribute('aria-label')]);
            assert.equal(label[0], 'img');
            assert.match(label[1], /wave rays/i);
            assertNoErrors(page);
            await page.close();
        }
    });

    test('a description, a link preview of the pages, and words without JavaScript', async () => {
        const page = await browser.newPage();
        await page.setJavaScriptEnabled(false);
        await page.goto(server.url);
        const meta = await page.evaluate(() => Object.fromEntries(
            [...document.querySelectorAll('meta[name], meta[property]')].map(
                (m) => [m.getAttribute('name') || m.getAttribute('property'), m.content])));
        assert.ok(meta.description?.length > 50, `description: ${meta.description}`);
        assert.ok(meta['og:title'] && meta['og:description'], 'no Open Graph title or description');
        const preview = PNG.sync.read(readFileSync(join(site, meta['og:image'])));
        assert.deepEqual([preview.width, preview.height],
                         [Number(meta['og:image:width']), Number(meta['og:image:height'])]);
        // The animation's first frame, 960x720 in the middle.
        const left = (preview.width - 960) / 2;
        const found = identifyPage(samplePage({png: preview, rect: {x: left, y: 0, width: 960, height: 720}}), pages);
        assert.equal(found.page, 1, `the preview is no page: nearest ${found.nearestPage}, ${found.wrong} pixels differ`);
        const words = await page.evaluate(() => document.body.innerText);
        assert.match(words, /needs JavaScript/);
        await page.close();
    });
});

describe('offline and installed', () => {
    // Each on a site of its own: a new origin, which no service worker has seen yet.
    async function firstVisit(root = site) {
        const own = await serveSite(root);
        const page = await openPage(browser, own.url);
        await waitForAnimationPage(page);
        await page.evaluate(() => navigator.serviceWorker.ready.then(() => {}));
        return {own, page};
    }

    const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

    // The names of the service worker's caches, and the SHA-256 of each file kept in them.
    const kept = (page) => page.evaluate(async () => {
        const names = await caches.keys();
        const hashes = {};
        for (const name of names) {
            const cache = await caches.open(name);
            for (const request of await cache.keys()) {
                const body = await (await cache.match(request)).arrayBuffer();
                const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', body));
                hashes[new URL(request.url).pathname] =
                    [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
            }
        }
        return {names, hashes};
    });

    test('after one visit the page runs with no network', async () => {
        const {own, page} = await firstVisit();
        try {
            // The worker takes what the page loaded from the HTTP cache. (The browser fetches
            // a manifest icon for itself, at a moment of its own, which may come before or
            // after the worker's copy.)
            const fetched = own.requests.filter((path, i) => own.requests.indexOf(path) !== i &&
                                                             !path.endsWith('.png'));
            assert.deepEqual(fetched, [], 'fetched twice on the first visit');
            own.goOffline();
            await page.setOfflineMode(true);
            await page.reload();
            await waitForAnimationPage(page);
            assert.equal(await page.evaluate(() => document.getElementById('about').innerText.length > 0), true);
            assertNoErrors(page);
        } finally {
            await page.close();
            await own.close();
        }
    });

    test('the manifest and the service worker are valid, and Chromium can install the page', async () => {
        const {own, page} = await firstVisit();
        try {
            const cdp = await page.createCDPSession();
            const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
            assert.deepEqual(installabilityErrors, []);
            const {errors, data} = await cdp.send('Page.getAppManifest');
            assert.deepEqual(errors, []);
            const manifest = JSON.parse(data);
            assert.equal(manifest.name, 'rays');
            assert.equal(manifest.start_url, './');
            assert.ok(manifest.icons.length > 0);
            for (const icon of manifest.icons) {
                const png = PNG.sync.read(readFileSync(join(site, icon.src)));
                assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
            }

            const worker = await page.evaluate(async () => {
                const registration = await navigator.serviceWorker.getRegistration();
                return {script: registration.active.scriptURL, state: registration.active.state};
            });
            assert.deepEqual(worker, {script: `${own.url}sw.js`, state: 'activated'});
            // Everything the page loaded, byte for byte, but the worker itself.
            const {names, hashes} = await kept(page);
            assert.equal(names.length, 1, `caches ${names.join(', ')}`);
            for (const path of new Set(own.requests)) {
                if (path === '/sw.js') continue;
                const file = readFileSync(join(site, path === '/' ? 'index.html' : path));
                assert.equal(hashes[path], sha256(file), `${path} is not kept as served`);
            }
            assertNoErrors(page);
        } finally {
            await page.close();
            await own.close();
        }
    });

    test('a new build of the site replaces the kept files at the next visit', async () => {
        // Another build, as the build would write it: a page.js of its own and a worker that
        // names its SHA-256 under a new version.
        const root = mkdtempSync(join(tmpdir(), 'rays-site-'));
        cpSync(site, root, {recursive: true});
        const {own, page} = await firstVisit(root);
        try {
            const oldScript = readFileSync(join(root, 'page.js'));
            const newScript = Buffer.concat([oldScript, Buffer.from('window.raysBuild = 2;\n')]);
            writeFileSync(join(root, 'page.js'), newScript);
            const worker = readFileSync(join(root, 'sw.js'), 'utf8');
            const renamed = worker.replace(sha256(oldScript), sha256(newScript))
                                  .replace(/const Kept = 'rays-[0-9a-f]+'/, "const Kept = 'rays-another'");
            assert.notEqual(renamed, worker);
            writeFileSync(join(root, 'sw.js'), renamed);

            // The visit after the build still runs the kept build, and brings the new one.
            await page.reload();
            await waitFor('the new build kept', async () => {
                const {names, hashes} = await kept(page);
                return names.join() === 'rays-another' && hashes['/page.js'] === sha256(newScript);
            }, 5000);
            await page.reload();
            await waitForAnimationPage(page);
            assert.equal(await page.evaluate(() => window.raysBuild), 2, 'the old page.js still runs');
            assertNoErrors(page);
        } finally {
            await page.close();
            await own.close();
            rmSync(root, {recursive: true, force: true});
        }
    });
});

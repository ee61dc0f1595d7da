'use strict';

// The WebAssembly is fetched and compiled from here, while rays.js is still coming and
// being read, which would otherwise come first: the first picture comes that much sooner.
// Compiling as it arrives needs the server to call it application/wasm; any other server
// gets it compiled once it is all there.
const raysCompiled = typeof WebAssembly !== 'object' ? null :
    fetch('rays.wasm', {credentials: 'same-origin'}).then((response) => {
        if (!response.ok) throw new Error(`rays.wasm: HTTP ${response.status}`);
        return WebAssembly.compileStreaming(response.clone())
            .catch(() => response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
    });
// A failure is told once the program asks for the module (Module.instantiateWasm), not as
// an uncaught rejection before rays.js has come.
raysCompiled?.catch(() => {});

// What the program writes to standard error is a failure: the console shows it as one,
// and a program that cannot start or run on says so on the page as well.
var Module = {
    printErr: (text) => console.error(text),
    onAbort: (reason) => {
        document.getElementById('screen').textContent = `rays stopped: ${reason}`;
    },
    instantiateWasm(imports, receiveInstance) {
        raysCompiled
            .then((compiled) => WebAssembly.instantiate(compiled, imports))
            .then((instance) => receiveInstance(instance))
            .catch((reason) => {
                console.error(`rays: cannot start: ${reason}`);
                Module.onAbort(reason);
            });
        return {};
    },
};
if (!raysCompiled) {
    document.getElementById('screen').textContent =
        'rays needs WebAssembly, which this browser does not offer.';
    console.error('rays: this browser has no WebAssembly');
}

// The page around the program (src/web/web_platform.cpp calls these): the canvas and the
// character screen, the ways back to the browser while the program waits, the touches, the
// play control, and the read-only figures window.raysStats gives the tests and anyone
// measuring the pace.
const raysPage = (() => {
    const stage = document.getElementById('stage');
    const canvas = document.getElementById('picture');
    const screen = document.getElementById('screen');
    const ended = document.getElementById('ended');
    const fullscreen = document.getElementById('fullscreen');
    const play = document.getElementById('play');
    let context = null;

    // The line under the picture names the gestures too where there is a touch screen.
    document.documentElement.classList.toggle('touch', navigator.maxTouchPoints > 0);

    const stats = {
        pageChanges: 0,         // the visible page changed (once per animation frame)
        lastPageChangeMs: 0,    // performance.now() of the latest change
        picturesPresented: 0,   // canvas updates, at most one per display refresh
        firstPictureMs: null,   // performance.now() of the first canvas update
        runsEnded: 0,
        ended: false,
        still: false,           // the animation stands on its frame until play is pressed
    };
    Object.defineProperty(window, 'raysStats', {get: () => Object.freeze({...stats})});

    // A message resumes the program at once, and a task started by a message starts no
    // chain of nested timers (which browsers hold to 4 ms a link).
    const channel = new MessageChannel();
    const woken = [];
    channel.port1.onmessage = () => woken.shift()();
    const afterMessage = (resume) => {
        woken.push(resume);
        channel.port2.postMessage(null);
    };

    // A touch on the stage, followed from the first finger down to the last one up. What it
    // was (a tap, a swipe, neither) the program decides; the page only measures it.
    let touch = null;
    let touchEnded = null;  // the program's, once it runs
    const firstFinger = (list) => [...list].find((t) => t.identifier === touch.id);
    stage.addEventListener('touchstart', (event) => {
        if (!touch) {
            const t = event.changedTouches[0];
            touch = {id: t.identifier, x: t.clientX, y: t.clientY, startMs: event.timeStamp, fingers: 0};
        }
        touch.fingers = Math.max(touch.fingers, event.touches.length);
    });
    stage.addEventListener('touchend', (event) => {
        if (!touch) return;
        const finger = firstFinger(event.changedTouches);
        if (finger) Object.assign(touch, {endX: finger.clientX, endY: finger.clientY});
        if (event.touches.length > 0) return;
        // No mouse events and no click follow: after the end of a run a click would run the
        // demo again, right after the tap that ended it. (A touch that moved is no click, and
        // the browser may already have taken it for a scroll: then it cannot be cancelled.)
        if (event.cancelable) event.preventDefault();
        const done = touch;
        touch = null;
        touchEnded?.(done.endX - done.x, done.endY - done.y, done.startMs, event.timeStamp, done.fingers);
    }, {passive: false});
    stage.addEventListener('touchcancel', () => { touch = null; });
    // A long press is nothing to the demo, nor a menu.
    stage.addEventListener('contextmenu', (event) => { if (touch) event.preventDefault(); });

    // Once the demo shows its first picture: so that the next visit runs with no network,
    // the page, the script and the WebAssembly are kept by sw.js. The page works without
    // it (a file: URL, a browser that offers none).
    const keepForOffline = () => {
        navigator.serviceWorker?.register('sw.js').catch(() => {});
    };

    fullscreen.addEventListener('click', (event) => {
        // Not a click on the page: that would start another run after the end.
        event.stopPropagation();
        // In full screen Esc would only leave it; with the keyboard locked (where the
        // browser offers that) it reaches the demo, and holding it down leaves.
        if (stage.requestFullscreen) {
            stage.requestFullscreen()
                .then(() => navigator.keyboard?.lock?.(['Escape']))
                .catch(() => {});
        }
        fullscreen.blur();
    });

    return {
        waitStrategy: new URLSearchParams(location.search).get('wait') || 'message',
        // ?screensaver: the demo for ever, round after round, until a key or the pointer stirs.
        screensaver: new URLSearchParams(location.search).has('screensaver'),
        // How long a round's animation runs, in milliseconds; 0 for the program's minute.
        // Only a test sets it (window.raysScreensaverRoundMs, before the page loads), so that
        // it need not wait a minute for the next round.
        screensaverRoundMs: Number(window.raysScreensaverRoundMs) || 0,

        openCanvas() {
            context = context || canvas.getContext('2d', {alpha: false});
            if (!context) return false;
            canvas.hidden = false;
            return true;
        },
        // Blanked as well, so that the next run does not open on the last picture.
        closeCanvas() {
            canvas.hidden = true;
            context?.fillRect(0, 0, canvas.width, canvas.height);
        },
        putPicture(rgba, width, height) {
            context.putImageData(new ImageData(rgba, width, height), 0, 0);
            stats.picturesPresented++;
            if (stats.firstPictureMs === null) {
                stats.firstPictureMs = performance.now();
                setTimeout(keepForOffline);
            }
        },
        setText(text) {
            screen.textContent = text;
        },
        stageSize() {
            const box = stage.getBoundingClientRect();
            const pixelRatio = window.devicePixelRatio || 1;
            return {
                width: Math.round(box.width * pixelRatio),
                height: Math.round(box.height * pixelRatio),
                pixelRatio,
            };
        },
        // x, y, width and height in device pixels.
        placeCanvas(x, y, width, height, pixelRatio) {
            canvas.style.left = `${x / pixelRatio}px`;
            canvas.style.top = `${y / pixelRatio}px`;
            canvas.style.width = `${width / pixelRatio}px`;
            canvas.style.height = `${height / pixelRatio}px`;
        },
        pageChanged() {
            stats.pageChanges++;
            stats.lastPageChangeMs = performance.now();
        },
        showEnded(shown) {
            ended.hidden = !shown;
            stats.ended = shown;
            if (shown) stats.runsEnded++;
        },
        sleepThenMessage(milliseconds) {
            return new Promise((resume) => setTimeout(() => afterMessage(resume), milliseconds));
        },
        nextTask() {
            return new Promise(afterMessage);
        },
        nextFrame() {
            return new Promise((resume) => requestAnimationFrame(() => resume()));
        },
        lessMotionAsked() {
            return matchMedia('(prefers-reduced-motion: reduce)').matches;
        },
        // 'hidden', or what pressing it does: 'play' or 'pause'.
        showPlayControl(state) {
            play.hidden = state === 'hidden';
            play.textContent = state;
            stats.still = state === 'play';
        },
        followTouches(handler) {
            touchEnded = handler;
        },
    };
})();

'use strict';

// What the program writes to standard error is a failure: the console shows it as one,
// and a program that cannot start or run on says so on the page as well.
var Module = {
    printErr: (text) => console.error(text),
    onAbort: (reason) => {
        document.getElementById('screen').textContent = `rays stopped: ${reason}`;
    },
};
if (typeof WebAssembly !== 'object') {
    document.getElementById('screen').textContent =
        'rays needs WebAssembly, which this browser does not offer.';
    console.error('rays: this browser has no WebAssembly');
}

// The page around the program (src/web/web_platform.cpp calls these): the canvas and the
// character screen, the ways back to the browser while the program waits, and the
// read-only figures window.raysStats gives the tests and anyone measuring the pace.
const raysPage = (() => {
    const stage = document.getElementById('stage');
    const canvas = document.getElementById('picture');
    const screen = document.getElementById('screen');
    const ended = document.getElementById('ended');
    const fullscreen = document.getElementById('fullscreen');
    let context = null;

    const stats = {
        pageChanges: 0,         // the visible page changed (once per animation frame)
        lastPageChangeMs: 0,    // performance.now() of the latest change
        picturesPresented: 0,   // canvas updates, at most one per display refresh
        firstPictureMs: null,   // performance.now() of the first canvas update
        runsEnded: 0,
        ended: false,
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
            if (stats.firstPictureMs === null) stats.firstPictureMs = performance.now();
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
    };
})();

// What the browser cases share: a static server for the site (whose answers a case may replace), a browser
// of one of three engines, and a page whose console and state can be waited on. Chromium runs headless
// through puppeteer-core over the DevTools protocol; Firefox (Debian's firefox-esr) through puppeteer-core
// over WebDriver BiDi, in a window (headless, it gives no WebGL here); WebKit (WebKitGTK's MiniBrowser)
// through WebKitWebDriver and the small WebDriver client in webdriver.mjs, in a window. The windowed two
// need an X display (browser.sh runs them under Xvfb).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';
import { launchWebKit } from './webdriver.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
};

// Serves ROOT on 127.0.0.1 at a free port. `overrides` maps a path ("/data.rulo") to what is answered
// instead of the file: {status} for an error status, {body} for other bytes, {drop: true} to close the
// connection without an answer. `isolated` serves the page cross-origin isolated, which gives its clock
// (performance.now) microseconds instead of a tenth of a millisecond.
// `inject`, when given, is a script put first into the head of every HTML page served (what a case runs
// before the page's own scripts, where the browser's driver cannot do that itself).
export async function startServer(root, overrides = {}, { isolated = false, inject = null } = {}) {
    const base = path.resolve(root);
    const server = http.createServer((request, response) => {
        const urlPath = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        const override = overrides[urlPath];
        if (override?.drop) {
            request.socket.destroy();
            return;
        }
        if (override?.status) {
            response.writeHead(override.status, { 'Content-Type': 'text/plain' });
            response.end(`${override.status}\n`);
            return;
        }
        let body = override?.body;
        if (!body) {
            const file = path.join(base, urlPath.endsWith('/') ? urlPath + 'index.html' : urlPath);
            if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
                response.writeHead(404, { 'Content-Type': 'text/plain' });
                response.end('404 Not Found\n');
                return;
            }
            body = fs.readFileSync(file);
        }
        if (inject && path.extname(urlPath.endsWith('/') ? 'index.html' : urlPath) === '.html') {
            body = Buffer.from(String(body).replace('<head>', `<head>\n<script>${inject}</script>`));
        }
        response.writeHead(200, {
            'Content-Type': TYPES[path.extname(urlPath)] ?? 'application/octet-stream',
            'Content-Length': body.length,
            'Cache-Control': 'no-store',
            ...(isolated ? { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } : {}),
        });
        response.end(body);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    return {
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((resolve) => {
            server.closeAllConnections?.();
            server.close(resolve);
        }),
    };
}

function onPath(command, hint) {
    try {
        return execFileSync('sh', ['-c', `command -v ${command}`], { encoding: 'utf8' }).trim();
    } catch {
        throw new Error(`no ${command} on the PATH (${hint})`);
    }
}

export function chromiumPath() {
    return process.env.CHROMIUM || onPath('chromium', 'scripts/setup --web installs it');
}

// `angle` is the WebGL implementation under ANGLE: 'swiftshader', Chromium's own software renderer and
// the one the cases use; or 'gl', the system's OpenGL (Mesa's llvmpipe here), which needs an X display.
async function launchChromium({ width, height, angle }) {
    return puppeteer.launch({
        executablePath: chromiumPath(),
        headless: true,
        defaultViewport: { width, height },
        args: [
            '--headless=new', '--no-sandbox', `--use-angle=${angle}`, '--enable-unsafe-swiftshader',
            '--autoplay-policy=no-user-gesture-required', `--window-size=${width},${height}`,
            '--no-first-run', '--no-default-browser-check',
            // Chromium refuses WebGL on a software OpenGL unless told otherwise.
            ...(angle === 'gl' ? ['--ignore-gpu-blocklist'] : []),
        ],
    });
}

async function launchFirefox({ width, height }) {
    if (!process.env.DISPLAY) throw new Error('Firefox needs an X display (headless, it gives the page no WebGL here)');
    return puppeteer.launch({
        browser: 'firefox',
        protocol: 'webDriverBiDi',
        executablePath: process.env.FIREFOX || onPath('firefox-esr', 'scripts/setup --web installs it'),
        headless: false,
        defaultViewport: { width, height },
        args: [`--width=${width + 40}`, `--height=${height + 160}`],
        extraPrefsFirefox: {
            // The page's AudioContext starts before the click, as a viewer's does when the browser allows it.
            'media.autoplay.default': 0,
            'media.autoplay.blocking_policy': 0,
            // Mesa's llvmpipe is a software OpenGL, which Firefox would otherwise keep WebGL from.
            'webgl.force-enabled': true,
            'full-screen-api.transition-duration.enter': '0 0',
            'full-screen-api.transition-duration.leave': '0 0',
            'full-screen-api.warning.timeout': 0,
        },
    });
}

// A browser of ENGINE with a page of `width` x `height`. What is returned has newPage() and close();
// its pages offer the part of puppeteer's Page that the cases use (webdriver.mjs gives WebKit's).
export async function launchBrowser({ engine = 'chromium', width = 640, height = 480, angle = 'swiftshader' } = {}) {
    if (engine === 'chromium') return launchChromium({ width, height, angle });
    if (engine === 'firefox') return launchFirefox({ width, height });
    if (engine === 'webkit') return launchWebKit({ width, height });
    throw new Error(`no browser engine ${engine} (${ENGINES.join(', ')})`);
}

// What a page runs first, where the driver cannot run a script before the page's own (WebKit's
// WebDriver): its console lines and uncaught errors are kept in window.ruloLines for the harness to
// collect, then `before` runs.
export function injectedScript(before) {
    const keep = () => {
        window.ruloLines = [];
        const text = (args) => args.map((a) => (typeof a === 'string' ? a : String(a?.message ?? a))).join(' ');
        for (const type of ['log', 'info', 'warn', 'error', 'debug']) {
            const original = console[type];
            console[type] = function (...args) {
                window.ruloLines.push({ type: type === 'warn' ? 'warning' : type, text: text(args) });
                return original.apply(console, args);
            };
        }
        window.addEventListener('error', (e) => window.ruloLines.push({ type: 'pageerror', text: String(e.message) }));
        window.addEventListener('unhandledrejection', (e) =>
            window.ruloLines.push({ type: 'pageerror', text: String(e.reason?.message ?? e.reason) }));
    };
    return `(${keep})();` + (before ? `(${before})();` : '');
}

// Opens the site's page with QUERY ("?start=1000"); `before` runs in the page before any of its scripts.
// Every console line and uncaught error is kept in `lines` ({type, text}). A WebKit page's lines come
// from window.ruloLines, which its server injects (startServer's `inject`, injectedScript); they are
// collected whenever the page's state is read.
export async function openPage(browser, baseUrl, query = '', before = null) {
    const page = await browser.newPage();
    const lines = [];
    if (page.collectsLines) {
        page.lines = lines;
    } else {
        page.on('console', (message) => lines.push({ type: message.type(), text: message.text() }));
        page.on('pageerror', (error) => lines.push({ type: 'pageerror', text: String(error?.message ?? error) }));
        if (before) await page.evaluateOnNewDocument(before);
    }
    await page.goto(baseUrl + 'index.html' + query, { waitUntil: 'domcontentloaded' });
    return { page, lines };
}

// Runs in the page before its own scripts: from the first click on, the longest task on the page's
// thread, from a long-task observer where the engine has one (Chromium), else the longest gap between
// animation frames, which holds the longest task and the drawing of a frame beside it. Kept in
// window.ruloWatch (`kind` says which figure it is): `clickLongest` until the first animation frame after
// the click (the click's own task: the show's start-up), `startLongest` from then until a later start is
// reached (the page's data-starting says "done"; meaningless without start=), with `startFrames` the
// animation frames meanwhile, and `longest` from the click until now; `frames` counts animation frames.
export function watchTasks() {
    const w = window.ruloWatch = { frames: 0, since: 0, firstFrame: 0, last: 0, longest: 0, clickLongest: 0,
                                   startLongest: 0, startFrames: 0, kind: 'frame gap' };
    const starting = () => w.firstFrame && document.body.dataset.starting !== 'done';
    const note = (ms, at) => {
        if (ms > w.longest) w.longest = ms;
        if (!w.firstFrame || at < w.firstFrame) w.clickLongest = Math.max(w.clickLongest, ms);
        else if (starting() && ms > w.startLongest) w.startLongest = ms;
    };
    const longTasks = typeof PerformanceObserver === 'function' &&
        (PerformanceObserver.supportedEntryTypes || []).includes('longtask');
    if (longTasks) {
        w.kind = 'long task';
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) {
                if (w.since && entry.startTime + entry.duration >= w.since) note(entry.duration, entry.startTime);
            }
        }).observe({ type: 'longtask' });
    }
    document.addEventListener('click', () => {
        if (w.since) return;
        w.since = w.last = performance.now();
    }, true);
    const frame = () => {
        const now = performance.now();
        if (w.since) {
            if (!longTasks) note(now - w.last, w.last);
            if (!w.firstFrame) w.firstFrame = now;
            else if (starting()) w.startFrames++;
        }
        w.last = now;
        w.frames++;
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
}

export async function state(page) {
    if (page.collectsLines) return page.collectLines();
    return page.evaluate(() => document.body.dataset.state);
}

// Waits until the page's state is one of STATES and returns it; fails after SECONDS naming the state seen.
// Polled from here: one protocol call that waits for minutes would outlast puppeteer's own time limit.
export async function waitForState(page, states, seconds) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
        const now = await state(page);
        if (states.includes(now)) return now;
        if (Date.now() > deadline) throw new Error(`the page's state stayed ${now} for ${seconds} s (waiting for ${states.join(' or ')})`);
        await new Promise((resolve) => setTimeout(resolve, 250));
    }
}

// The message overlay as the person sees it: null while hidden.
export async function message(page) {
    return page.evaluate(() => {
        const overlay = document.getElementById('message');
        if (overlay.hidden) return null;
        return {
            caption: document.getElementById('message-caption').textContent,
            text: document.getElementById('message-text').textContent,
            error: overlay.classList.contains('error'),
        };
    });
}

export async function play(page) {
    await waitForState(page, ['ready'], 60);
    await page.click('#play');
}

export function consoleErrors(lines) {
    return lines.filter((l) => l.type === 'error' || l.type === 'pageerror').map((l) => l.text);
}

// What the browser cases share: a static server for the site (whose answers a case may replace), Debian's
// Chromium started headless through puppeteer-core, and a page whose console and state can be waited on.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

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
export async function startServer(root, overrides = {}, { isolated = false } = {}) {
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

export function chromiumPath() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    try {
        return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
    } catch {
        throw new Error('no chromium on the PATH (scripts/setup --web installs it)');
    }
}

// `angle` is the WebGL implementation under ANGLE: 'swiftshader', Chromium's own software renderer and
// the one the cases use; or 'gl', the system's OpenGL (Mesa's llvmpipe here), which needs an X display.
export async function launchBrowser({ width = 640, height = 480, angle = 'swiftshader' } = {}) {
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

// Opens the site's page with QUERY ("?start=1000"); `before` runs in the page before any of its scripts.
// Every console line and uncaught error is kept in `lines` ({type, text}).
export async function openPage(browser, baseUrl, query = '', before = null) {
    const page = await browser.newPage();
    const lines = [];
    page.on('console', (message) => lines.push({ type: message.type(), text: message.text() }));
    page.on('pageerror', (error) => lines.push({ type: 'pageerror', text: String(error?.message ?? error) }));
    if (before) await page.evaluateOnNewDocument(before);
    await page.goto(baseUrl + 'index.html' + query, { waitUntil: 'domcontentloaded' });
    return { page, lines };
}

export async function state(page) {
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

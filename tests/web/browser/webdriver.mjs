// WebKit for the browser cases: WebKitGTK's MiniBrowser driven by Debian's WebKitWebDriver over the W3C
// WebDriver protocol (plain HTTP and JSON, spoken here with node's fetch), dressed as the part of
// puppeteer's Browser and Page that the cases use. What WebDriver lacks, the page does for itself: its
// console lines and a case's `before` come from a script its server injects (lib.mjs, injectedScript).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const KEYS = { Escape: '\uE00C', Enter: '\uE007', Tab: '\uE004' };

function miniBrowserPath() {
    if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
    for (const dir of ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib']) {
        for (const api of ['webkit2gtk-4.1', 'webkitgtk-6.0', 'webkit2gtk-4.0']) {
            const file = `${dir}/${api}/MiniBrowser`;
            if (fs.existsSync(file)) return file;
        }
    }
    throw new Error('no WebKitGTK MiniBrowser (scripts/setup --web installs webkit2gtk-driver, which brings it)');
}

function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class WebDriverError extends Error {}

// One command; the answer's value, or a WebDriverError naming the command and the driver's reason.
async function command(base, method, url, body, timeoutMs = 120000) {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeoutMs);
    let response;
    try {
        response = await fetch(base + url, {
            method,
            headers: { 'Content-Type': 'application/json; charset=utf-8' },
            body: body === undefined ? undefined : JSON.stringify(body),
            signal: controller.signal,
        });
    } catch (e) {
        throw new WebDriverError(`WebKitWebDriver: ${method} ${url}: ${e.name === 'AbortError' ? `no answer in ${timeoutMs / 1000} s` : e.message}`);
    } finally {
        clearTimeout(timer);
    }
    const text = await response.text();
    let answer;
    try {
        answer = JSON.parse(text);
    } catch {
        throw new WebDriverError(`WebKitWebDriver: ${method} ${url}: HTTP ${response.status}, not JSON: ${text.slice(0, 200)}`);
    }
    if (!response.ok || answer?.value?.error) {
        throw new WebDriverError(`WebKitWebDriver: ${method} ${url}: ${answer?.value?.error ?? response.status}: ${answer?.value?.message ?? text.slice(0, 200)}`);
    }
    return answer.value;
}

class WebKitPage {
    constructor(session, width, height) {
        this.session = session;
        this.width = width;
        this.height = height;
        this.collectsLines = true;
        this.lines = [];
        this.keyboard = { press: (key) => this.press(key) };
    }

    call(method, url, body, timeoutMs) {
        return command(this.session.base, method, `/session/${this.session.id}${url}`, body, timeoutMs);
    }

    // FN's source runs in the page with ARGS (JSON), awaited when it gives a promise.
    async evaluate(fn, ...args) {
        const script = `const done = arguments[arguments.length - 1];
            Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
                .then((value) => done({ value: value === undefined ? null : value }),
                      (e) => done({ error: String(e && e.message || e) }));`;
        const result = await this.call('POST', '/execute/async', { script, args });
        if (result?.error !== undefined) throw new Error(`in the page: ${result.error}`);
        return result?.value ?? undefined;
    }

    async goto(url) {
        await this.call('POST', '/url', { url });
        await this.fitViewport();
    }

    // The window's size is the page's plus MiniBrowser's toolbar: set, measured, set again.
    async fitViewport() {
        for (let i = 0; i < 3; i++) {
            const inner = await this.evaluate(() => [innerWidth, innerHeight]);
            if (inner[0] === this.width && inner[1] === this.height) return;
            const rect = await this.call('GET', '/window/rect');
            await this.call('POST', '/window/rect', {
                width: rect.width + this.width - inner[0], height: rect.height + this.height - inner[1],
            });
            await sleep(300);
        }
    }

    // Takes the page's new console lines and returns its state, read at the same moment: a line written
    // just before the state changed is never missed.
    async collectLines() {
        const { state, fresh } = await this.evaluate(() => ({
            state: document.body.dataset.state, fresh: window.ruloLines ? window.ruloLines.splice(0) : [],
        }));
        for (const line of fresh ?? []) this.lines.push(line);
        return state;
    }

    async element(selector) {
        const found = await this.call('POST', '/element', { using: 'css selector', value: selector });
        if (!found || !found[ELEMENT]) throw new Error(`no element ${selector} in the page: ${JSON.stringify(found)}`);
        return found[ELEMENT];
    }

    async click(selector) {
        await this.call('POST', `/element/${await this.element(selector)}/click`, {});
    }

    async hover(selector) {
        const id = await this.element(selector);
        await this.call('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
            actions: [{ type: 'pointerMove', duration: 0, origin: { [ELEMENT]: id }, x: 0, y: 0 }] }] });
    }

    async press(key) {
        const value = KEYS[key] ?? key;
        await this.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard',
            actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
        await this.call('DELETE', '/actions');
    }

    async screenshot({ encoding } = {}) {
        const data = await this.call('GET', '/screenshot');
        return encoding === 'base64' ? data : Buffer.from(data, 'base64');
    }

    async $(selector) {
        const id = await this.element(selector);
        return {
            screenshot: async () => Buffer.from(await this.call('GET', `/element/${id}/screenshot`), 'base64'),
        };
    }

    async waitForFunction(fn, { timeout = 30000 } = {}) {
        const deadline = Date.now() + timeout;
        for (;;) {
            if (await this.evaluate(fn)) return;
            if (Date.now() > deadline) throw new Error(`waiting for ${fn} failed: ${timeout} ms exceeded`);
            await sleep(100);
        }
    }
}

class WebKitBrowser {
    constructor(driver, base, id, width, height) {
        this.driver = driver;
        this.base = base;
        this.id = id;
        this.width = width;
        this.height = height;
        this.page = null;
    }

    // One page per browser: the session's own window.
    async newPage() {
        if (this.page) throw new Error('webdriver.mjs: one page per WebKit browser');
        this.page = new WebKitPage(this, this.width, this.height);
        return this.page;
    }

    version() {
        return this.browserVersion;
    }

    async close() {
        try {
            await command(this.base, 'DELETE', `/session/${this.id}`, undefined, 20000);
        } catch {
            // The driver goes below in any case.
        }
        this.driver.kill('SIGTERM');
        await new Promise((resolve) => {
            if (this.driver.exitCode !== null || this.driver.signalCode !== null) resolve();
            else this.driver.once('exit', resolve);
        });
    }
}

// One WebKitWebDriver with a MiniBrowser session; throws naming what did not start.
async function startSession(binary, width, height) {
    const port = await freePort();
    const driver = spawn(process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver', [`--port=${port}`],
                         { stdio: ['ignore', 'ignore', 'pipe'] });
    let driverErrors = '';
    driver.stderr.on('data', (chunk) => { driverErrors = (driverErrors + chunk).slice(-2000); });
    const started = new Promise((resolve, reject) => {
        driver.once('error', (e) => reject(new Error(`WebKitWebDriver could not start: ${e.message} (scripts/setup --web installs webkit2gtk-driver)`)));
        driver.once('exit', (code) => reject(new Error(`WebKitWebDriver ended with status ${code}: ${driverErrors}`)));
    });
    started.catch(() => {});
    const base = `http://127.0.0.1:${port}`;
    const deadline = Date.now() + 20000;
    try {
        for (;;) {
            const ready = await Promise.race([started, command(base, 'GET', '/status', undefined, 2000).then(() => true, () => false)]);
            if (ready) break;
            if (Date.now() > deadline) throw new Error(`WebKitWebDriver did not answer on port ${port} within 20 s: ${driverErrors}`);
            await sleep(100);
        }
        const session = await command(base, 'POST', '/session', { capabilities: { alwaysMatch: {
            'webkitgtk:browserOptions': { binary, args: ['--automation'] },
        } } }, 60000);
        const browser = new WebKitBrowser(driver, base, session.sessionId, width, height);
        browser.browserVersion = `${session.capabilities?.browserName ?? 'MiniBrowser'} ${session.capabilities?.browserVersion ?? ''}`.trim();
        // Long waits are polled from here (lib.mjs); a script never waits for long in the page.
        await command(base, 'POST', `/session/${session.sessionId}/timeouts`, { script: 120000, pageLoad: 120000 });
        return browser;
    } catch (e) {
        driver.kill('SIGKILL');
        throw e;
    }
}

// On a loaded machine MiniBrowser's start may never answer the session's request (seen once in a run of
// the cases at load 16): it is tried once more.
export async function launchWebKit({ width, height }) {
    if (!process.env.DISPLAY) throw new Error('WebKit\'s MiniBrowser needs an X display');
    const binary = miniBrowserPath();
    try {
        return await startSession(binary, width, height);
    } catch (e) {
        console.error(`webdriver.mjs: ${e.message}; starting MiniBrowser once more`);
        return startSession(binary, width, height);
    }
}

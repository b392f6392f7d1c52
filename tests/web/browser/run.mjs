// The show's site in a browser: it plays and ends, its pictures match the desktop's stored signatures,
// its music stays in step at the part switches, a later start keeps the page answering, and every
// failure shows the page's message. The same cases in each engine (lib.mjs); where an engine cannot do
// part of one, the case says so in its line and checks what it can.
//   node run.mjs [--engine=chromium|firefox|webkit] SITE_DIR DESKTOP_BUILD_DIR [CASE...]
//     (CASE: a name, or the start of one)
// Prints PASS or FAIL for each case and ends non-zero when any failed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import {
    startServer, launchBrowser, openPage, waitForState, message, play, consoleErrors, state, injectedScript, watchTasks, ENGINES,
} from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
let engine = 'chromium';
if (args[0]?.startsWith('--engine=')) engine = args.shift().slice('--engine='.length);
const [siteArg, buildArg, ...wanted] = args;
if (!siteArg || !buildArg || !ENGINES.includes(engine)) {
    console.error(`usage: node run.mjs [--engine=${ENGINES.join('|')}] SITE_DIR DESKTOP_BUILD_DIR [CASE...]`);
    process.exit(2);
}
const site = path.resolve(siteArg);
const build = path.resolve(buildArg);
const signatures = path.resolve(here, '../../picture/picture_signatures.txt');
for (const needed of ['index.html', 'page.js', 'rulo_p.js', 'rulo_p.wasm', 'data.rulo']) {
    if (!fs.existsSync(path.join(site, needed))) {
        console.error(`run.mjs: the site ${site} has no ${needed} (scripts/web builds it)`);
        process.exit(2);
    }
}

function check(condition, text) {
    if (!condition) throw new Error(text);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One case: its own server (with the answers it replaces) and its own browser, its window `size` big.
async function withPage({ query = '', overrides = {}, before = null, size = null }, body) {
    // WebKit's driver cannot run a script before the page's own: its server puts it into the page.
    const server = await startServer(site, overrides, { inject: engine === 'webkit' ? injectedScript(before) : null });
    const browser = await launchBrowser({ engine, ...(size ?? {}) });
    try {
        const { page, lines } = await openPage(browser, server.url, query, before);
        return await body(page, lines);
    } finally {
        await browser.close();
        await server.close();
    }
}

// What the desktop program says for the same mistake: it runs without a display from a folder holding
// DATA as data.rulo. Its box falls back to stderr as "CAPTION: TEXT"; an unattended run (a capture) writes
// "rulo_p: REASON" instead. Returns {caption, text}, the caption null for a reason.
function desktopMessage(args, data) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rulo-desktop-'));
    try {
        fs.writeFileSync(path.join(dir, 'data.rulo'), data);
        const env = { ...process.env, SDL_AUDIODRIVER: 'dummy' };
        delete env.DISPLAY;
        delete env.WAYLAND_DISPLAY;
        const run = spawnSync(path.join(build, 'rulo_p'), args, { cwd: dir, env, encoding: 'utf8', timeout: 120000 });
        const err = run.stderr ?? '';
        check(run.status !== 0, `the desktop's rulo_p ${args.join(' ')} ended with status ${run.status}: ${err}`);
        // The box's caption, then its text up to the end (the text may hold line breaks).
        const found = /^(Diver|rulo_p): ([^]*?)\n?$/m.exec(err.slice(err.search(/^(Diver|rulo_p): /m)));
        check(found, `the desktop's rulo_p ${args.join(' ')} printed no message box: ${err}`);
        return { caption: found[1] === 'rulo_p' ? null : found[1], text: found[2] };
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// Frames advance, the full-screen button works both ways, nothing goes to the console as an error and
// Escape ends the show.
async function showRuns() {
    return withPage({ query: '?start=20000' }, async (page, lines) => {
        await play(page);
        const after = await state(page);
        check(after === 'playing', `after Play the state is ${after}: ${JSON.stringify(await message(page))}`);
        check(await page.evaluate(() => typeof window.ruloModule?.FS === 'object'), 'window.ruloModule is not the module');
        await sleep(3000);
        const canvas = await page.$('#canvas');
        const first = await canvas.screenshot();
        await sleep(1500);
        const second = await canvas.screenshot();
        check(!first.equals(second), 'two screenshots of the canvas 1.5 s apart are the same: the show does not move');
        check(await state(page) === 'playing', `the state left playing by itself: ${await state(page)}`);
        const fullscreen = () => page.evaluate(() => document.fullscreenElement?.contains(document.getElementById('canvas')) ?? false);
        await page.click('#fullscreen');
        await page.waitForFunction(() => document.fullscreenElement, { timeout: 5000 }).catch(() => {});
        check(await fullscreen(), 'the full-screen button did not put the show in full screen');
        await page.click('#fullscreen');
        await page.waitForFunction(() => !document.fullscreenElement, { timeout: 5000 }).catch(() => {});
        check(!await fullscreen(), 'the full-screen button did not leave full screen');
        await page.keyboard.press('Escape');
        check(await waitForState(page, ['ended', 'failed'], 30) === 'ended', 'Escape did not end the show normally');
        const status = await page.evaluate(() => document.body.dataset.exitStatus);
        check(status === '0', `ruloEnded(${status}) after Escape, expected 0`);
        const errors = consoleErrors(lines);
        check(errors.length === 0, `console errors:\n  ${errors.join('\n  ')}`);
        return 'frames advance; full screen and back; Escape -> ended, status 0';
    });
}

// The show's own end (Escape ends it at once, as on the desktop, without them): the credits box, its
// line breaks kept.
async function credits() {
    return withPage({ query: '?start=266000' }, async (page) => {
        await play(page);
        check(await waitForState(page, ['ended', 'failed'], 60) === 'ended', 'the show did not end normally');
        const status = await page.evaluate(() => document.body.dataset.exitStatus);
        check(status === '0', `ruloEnded(${status}) at the end, expected 0`);
        const box = await message(page);
        check(box && !box.error, 'no credits box at the end');
        check(/rulo_p\nby Ostra\n/.test(box.text), `the credits lost their line breaks: ${JSON.stringify(box.text)}`);
        return `credits of ${box.text.split('\n').length} lines`;
    });
}

function base64Reader() {
    // Runs in the page: the files named as base64, read from the module's file system.
    return (dir, names) => names.map((name) => {
        const bytes = window.ruloModule.FS.readFile(dir + '/' + name);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
    });
}

// The whole show captured in the browser at 4 frames a second in 160 x 120, against the desktop's signatures.
async function pictures() {
    const fps = 4;
    return withPage({ query: `?capture=/frames&capturefps=${fps}&xres=160&yres=120` }, async (page, lines) => {
        await play(page);
        const end = await waitForState(page, ['ended', 'failed'], 900);
        const status = await page.evaluate(() => document.body.dataset.exitStatus);
        check(end === 'ended' && status === '0',
              `the capture ended ${end} with status ${status}: ${JSON.stringify(await message(page))}`);
        const summary = lines.map((l) => /^capture: (\d+) frames in /.exec(l.text)).find(Boolean);
        check(summary, 'no "capture: N frames in" summary on the console');
        const total = Number(summary[1]);
        const partStart = { 1: 0 };
        for (const l of lines) {
            const m = /^capture: frame (\d+), show time [0-9.]+ s, part ([1-5]) of 5/.exec(l.text);
            if (m && partStart[m[2]] === undefined) partStart[m[2]] = Number(m[1]);
        }
        for (const p of [2, 3, 4, 5]) check(partStart[p] !== undefined, `the progress lines never name part ${p}`);

        const names = (await page.evaluate(() => window.ruloModule.FS.readdir('/frames')))
            .filter((n) => /^frame_\d+\.png$/.test(n)).sort();
        check(names.length === total, `${names.length} frames in /frames, the summary says ${total}`);
        // Kept when they do not match, for a look.
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rulo-frames-'));
        for (let i = 0; i < names.length; i += 100) {
            const batch = names.slice(i, i + 100);
            const data = await page.evaluate(base64Reader(), '/frames', batch);
            batch.forEach((name, k) => fs.writeFileSync(path.join(dir, name), Buffer.from(data[k], 'base64')));
        }
        const tool = path.join(build, 'tests', 'picture_check');
        // SwiftShader puts vertices on a grid of 1/16 pixel (SUBPIXEL_BITS 4), llvmpipe on one of 1/256, so a
        // bar thinner than a pixel (the tiles part's flicker bars, 0.025 to 0.5 pixels high here) covers a
        // pixel's centre in one and misses it in the other: 4.9 cells in a thousand moved past the tolerance
        // over the whole show, by up to 21 levels. That much, with room, and no more: a part drawn wrongly
        // moves far more cells, or further.
        const run = spawnSync(tool, ['compare', signatures, dir, String(total),
            ...[1, 2, 3, 4, 5].map((p) => String(partStart[p])), String(fps), '10', '32'], { encoding: 'utf8' });
        check(run.status === 0, `picture_check ${run.error ? run.error.message : `ended ${run.status}`}` +
              ` (the frames are kept in ${dir}):\n` + `${run.stdout}${run.stderr}`.split('\n').slice(0, 40).join('\n'));
        fs.rmSync(dir, { recursive: true, force: true });
        const stray = /^pictures: (\d+ of \d+ cells .*?) moved past/m.exec(run.stdout);
        return `${total} frames match the signatures${stray ? ` (${stray[1]} past the desktop's tolerance)` : ''} (parts begin at frames ${[1, 2, 3, 4, 5].map((p) => partStart[p]).join(', ')})`;
    });
}

// A real-time run from show time 90 s over two part switches (to the tiles at 97.5 s and to the ants at
// 136.4 s), stopped with Escape after the second: the heard music at each switch is within 40 ms of where
// the pictures are. The report writes a line at each switch, and its closing line after Escape.
async function soundInStep() {
    const syncLine = /^sync: part ([1-5]) of 5 at show time ([0-9.]+) s: .* difference ([-+]?\d+) ms/;
    return withPage({ query: '?start=90000&syncreport=true&credits=false' }, async (page, lines) => {
        await play(page);
        const deadline = Date.now() + 180000;
        const switches = () => lines.map((l) => syncLine.exec(l.text)).filter(Boolean);
        while (switches().length < 2) {
            check(await state(page) === 'playing', `the show ended (${await state(page)}) before two part switches`);
            check(Date.now() < deadline, `${switches().length} part switches reported within 180 s, expected 2`);
            await sleep(500);
        }
        const latency = await page.evaluate(() => window.ruloModule.ruloAudioLatency ?? null);
        await page.keyboard.press('Escape');
        check(await waitForState(page, ['ended', 'failed'], 30) === 'ended', 'Escape did not end the run');
        const reports = switches();
        const late = reports.filter((m) => Math.abs(Number(m[3])) > 40);
        check(late.length === 0, `part switches more than 40 ms off:\n  ${late.map((m) => m[0]).join('\n  ')}`);
        const closing = lines.find((l) => /^sync: largest difference /.test(l.text));
        check(closing, 'after Escape the report wrote no closing "sync: largest difference" line');
        check(latency && latency.seconds >= 0, `the page never read its output latency (${JSON.stringify(latency)})`);
        return reports.map((m) => `part ${m[1]} at ${m[2]} s: ${m[3]} ms`).join('; ') +
            `; latency counted ${(latency.seconds * 1000).toFixed(1)} ms (${latency.source}); ${closing.text.replace(/^sync: /, '')}`;
    });
}

// A later start is reached over many animation frames with the page showing how far it has come, and the
// show plays on from it. The longest task on the page's thread from Play until the start is reached, and
// until a few seconds of the show after it, is printed: from a long-task observer where the engine has
// one, else as the longest gap between animation frames (which holds the drawing of a frame too).
async function startInSlices() {
    return withPage({ query: '?start=200000&credits=false', before: watchTasks }, async (page) => {
        await waitForState(page, ['ready'], 60);
        const shown = new Set();
        let visible = false;
        await page.click('#play');
        const deadline = Date.now() + 120000;
        for (;;) {
            const now = await page.evaluate(() => ({ starting: document.body.dataset.starting ?? null,
                                                     visible: !document.getElementById('starting').hidden,
                                                     state: document.body.dataset.state }));
            check(now.state === 'playing', `the page is ${now.state} during the start`);
            if (now.starting === 'done') break;
            if (now.starting !== null) shown.add(now.starting);
            visible ||= now.visible && now.starting !== null;
            check(Date.now() < deadline, `the start was not reached in 120 s (${now.starting} %)`);
            await sleep(100);
        }
        const atStart = await page.evaluate(() => ({ ...window.ruloWatch }));
        check(shown.size >= 3, `the page showed ${shown.size} steps of the start (${[...shown].join(', ')}), not a progress`);
        check(visible, 'the start\'s progress was never visible on the page');
        check(atStart.startFrames >= 5, `the start took ${atStart.startFrames} animation frames: it ran in one go`);
        check(await page.evaluate(() => document.getElementById('starting').hidden), 'the progress stays on the page after the start');
        await sleep(4000);
        const after = await page.evaluate(() => ({ ...window.ruloWatch, state: document.body.dataset.state }));
        check(after.state === 'playing', `the show is ${after.state} after its start, not playing`);
        check(after.frames > atStart.frames + 10, `${after.frames - atStart.frames} animation frames in 4 s after the start`);
        return `progress shown in ${shown.size} steps over ${atStart.startFrames} animation frames; longest ${after.kind}: ` +
            `${atStart.clickLongest.toFixed(0)} ms for the click (the start-up), ${atStart.startLongest.toFixed(0)} ms ` +
            `while going to the start, ${after.longest.toFixed(0)} ms with 4 s of the show`;
    });
}

// The browser takes things back under a playing show: its sound suspended from outside is resumed (at
// the next click where the engine wants one), and its WebGL context lost (WEBGL_lose_context) ends the
// show with the reason and Play again.
async function takenBack() {
    return withPage({ query: '?start=20000&credits=false' }, async (page) => {
        await play(page);
        check(await state(page) === 'playing', `after Play the state is ${await state(page)}`);
        await sleep(2000);
        const sound = () => page.evaluate(() => window.ruloModule.ruloAudioContext.state);
        const waitRunning = async (seconds) => {
            for (const until = Date.now() + seconds * 1000; Date.now() < until; await sleep(200))
                if (await sound() === 'running') return true;
            return false;
        };
        check(await waitRunning(10), `the sound never ran (Web Audio is ${await sound()})`);
        await page.evaluate(() => window.ruloModule.ruloAudioContext.suspend());
        let how = 'by itself';
        if (!await waitRunning(3)) {
            how = 'at a click';
            await page.click('#canvas');
            check(await waitRunning(10), `the suspended sound was not taken back (Web Audio is ${await sound()})`);
        }
        const lost = await page.evaluate(() => {
            const gl = document.getElementById('canvas').getContext('webgl');
            const extension = gl && gl.getExtension('WEBGL_lose_context');
            if (!extension) return false;
            extension.loseContext();
            return true;
        });
        check(lost, 'the engine offers no WEBGL_lose_context to lose the context with');
        const end = await waitForState(page, ['ended', 'failed'], 20);
        check(end === 'failed', `after the context was lost the page is ${end}, not failed`);
        const shown = await message(page);
        check(shown && shown.error && /WebGL context was lost/.test(shown.text), `the page says ${JSON.stringify(shown)}`);
        const again = await page.evaluate(() => {
            const button = document.getElementById('play');
            return !button.hidden && !button.disabled ? button.textContent : null;
        });
        check(again === 'Play again', `the page offers ${JSON.stringify(again)}, not Play again`);
        const music = await sound();
        check(music !== 'running', 'the music plays on after the picture was lost');
        return `the sound suspended from outside came back ${how}; the context lost -> "${shown.text.split('\n')[0]}", Play again, sound ${music}`;
    });
}

// --- The page as a first-time viewer meets it, on a laptop's page and on a phone held upright.
const pageSizes = [{ width: 1024, height: 625 }, { width: 390, height: 844 }];

// Statistics of rectangles of a PNG screenshot, worked out in the page (its browser decodes PNG): for each
// {x, y, width, height}, the brightest channel of any pixel, the share of pixels with a channel over 24,
// and the shares that are near white and that are blue.
async function regions(page, png, rects) {
    return page.evaluate(async (data, rects) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + data;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return rects.map((r) => {
            const x = Math.max(0, Math.floor(r.x)), y = Math.max(0, Math.floor(r.y));
            const w = Math.max(1, Math.min(image.width - x, Math.round(r.width)));
            const h = Math.max(1, Math.min(image.height - y, Math.round(r.height)));
            const pixels = context.getImageData(x, y, w, h).data;
            let brightest = 0, lit = 0, white = 0, blue = 0;
            for (let i = 0; i < pixels.length; i += 4) {
                const top = Math.max(pixels[i], pixels[i + 1], pixels[i + 2]);
                brightest = Math.max(brightest, top);
                if (top > 24) lit++;
                if (Math.min(pixels[i], pixels[i + 1], pixels[i + 2]) > 235) white++;
                else if (pixels[i + 2] > pixels[i] + 40) blue++;
            }
            const n = w * h;
            return { brightest, lit: lit / n, white: white / n, blue: blue / n };
        });
    }, png, rects);
}

// Where the show puts its 640 x 480 picture in a page of `size` with aspect=keep: the largest centred 4:3
// rectangle, as the desktop's window does.
function keptPicture({ width, height }) {
    if (width * 3 > height * 4) {
        const w = Math.floor(height * 4 / 3);
        return { x: Math.floor((width - w) / 2), y: 0, width: w, height };
    }
    const h = Math.floor(width * 3 / 4);
    return { x: 0, y: Math.floor((height - h) / 2), width, height: h };
}

// The bars beside (or above and below) a kept picture, less a pixel at their inner edge.
function barsOf(size, picture) {
    if (picture.x > 0) {
        return [{ x: 0, y: 0, width: picture.x - 1, height: size.height },
                { x: picture.x + picture.width + 1, y: 0, width: size.width - picture.x - picture.width - 1, height: size.height }];
    }
    return [{ x: 0, y: 0, width: size.width, height: picture.y - 1 },
            { x: 0, y: picture.y + picture.height + 1, width: size.width, height: size.height - picture.y - picture.height - 1 }];
}

// The picture keeps its 4:3 shape by default, with black bars where the page is wider or taller; with
// aspect=stretch it covers the whole page. The show plays the clouds part, whose sky fills its picture.
// The full-screen button, outside the picture's reach in the test, is left out of the bars.
function pictureShapeCase(size) {
    // The rectangles to look at in a page of `page` size (which may differ from `size`, see below).
    const layout = (page) => {
        const picture = keptPicture(page);
        const bars = barsOf(page, picture);
        const button = { x: page.width - 60, y: 0, width: 60, height: 60 };
        const outsideButton = (r) => r.x + r.width <= button.x || r.y >= button.height;
        const barRects = bars.flatMap((r) => outsideButton(r) ? [r] : [
            { x: r.x, y: button.height, width: r.width, height: r.height - button.height },
            { x: r.x, y: r.y, width: Math.min(r.width, button.x - r.x), height: button.height }]).filter((r) => r.width > 0 && r.height > 0);
        const inside = { x: picture.x + 2, y: picture.y + 2, width: picture.width - 4, height: picture.height - 4 };
        return { picture, barRects, inside };
    };
    return async () => {
        // MiniBrowser's window cannot be made narrower than its toolbar: WebKit's page is checked at the size
        // it has, which the case's line names.
        let seen = null;
        const shot = async (query) => withPage({ query, size }, async (page) => {
            await play(page);
            await sleep(2500);
            check(await state(page) === 'playing', `the show is ${await state(page)}, not playing`);
            // The video bar lies over the page's foot until it has been idle for two seconds.
            await barOutOfSight(page);
            const [width, height] = await page.evaluate(() => [innerWidth, innerHeight]);
            seen = { width, height };
            const { inside, barRects } = layout(seen);
            const png = await page.screenshot({ encoding: 'base64' });
            return { at: layout(seen), found: await regions(page, png, [inside, ...barRects]) };
        });
        const kept = await shot('?start=30000');
        const { inside, barRects, picture } = kept.at;
        check(kept.found[0].lit > 0.9, `by default the picture (${JSON.stringify(inside)}) is ${(kept.found[0].lit * 100).toFixed(0)} % lit, not the sky`);
        kept.found.slice(1).forEach((bar, i) => check(bar.brightest <= 8,
            `by default the bar ${JSON.stringify(barRects[i])} is not black (brightest ${bar.brightest}): the picture is stretched`));
        const stretched = await shot('?start=30000&aspect=stretch');
        stretched.found.slice(1).forEach((bar, i) => check(bar.lit > 0.9,
            `with aspect=stretch the bar's place ${JSON.stringify(stretched.at.barRects[i])} is ${(bar.lit * 100).toFixed(0)} % lit, not the picture`));
        const other = seen.width !== size.width || seen.height !== size.height
            ? ` (the browser's window gave a page of ${seen.width} x ${seen.height}, not ${size.width} x ${size.height}: checked at that)` : '';
        return `kept: picture ${picture.width} x ${picture.height} at (${picture.x}, ${picture.y}), bars black; stretched: the page covered${other}`;
    };
}

// A long failure message wraps inside the page's box, and the box stays on the screen. data.rulo cut after
// its first kilobyte keeps its index but not the compressed block the index declares, which the show
// reports in one line of well over a hundred characters.
function longMessageCase(size) {
    const cut = () => fs.readFileSync(path.join(site, 'data.rulo')).subarray(0, 1024);
    return async () => withPage({ size, overrides: { '/data.rulo': { body: cut() } } }, async (page) => {
        let end = await waitForState(page, ['ready', 'failed'], 60);
        if (end === 'ready') {
            await page.click('#play');
            end = await waitForState(page, ['ended', 'failed'], 60);
        }
        check(end === 'failed', `the page ended in state ${end}, not failed`);
        const box = await page.evaluate(() => {
            const text = document.getElementById('message-text');
            const rect = document.querySelector('#message .box').getBoundingClientRect();
            const lineHeight = parseFloat(getComputedStyle(text).lineHeight);
            return { text: text.textContent, scrollWidth: text.scrollWidth, clientWidth: text.clientWidth,
                     lines: Math.round(text.scrollHeight / lineHeight), left: rect.left, right: rect.right, top: rect.top,
                     bottom: rect.bottom, pageWidth: innerWidth, pageHeight: innerHeight };
        });
        const longest = Math.max(...box.text.split('\n').map((line) => line.length));
        check(longest > 100, `the message's longest line has ${longest} characters: too short to test wrapping`);
        check(box.scrollWidth <= box.clientWidth, `the message runs ${box.scrollWidth - box.clientWidth} px past its box`);
        check(box.left >= 0 && box.top >= 0 && box.right <= box.pageWidth && box.bottom <= box.pageHeight,
              `the box (${box.left}, ${box.top}) - (${box.right}, ${box.bottom}) leaves the ${box.pageWidth} x ${box.pageHeight} page`);
        check(box.lines > box.text.split('\n').length, `the message's ${longest}-character line did not wrap (${box.lines} lines)`);
        return `a ${longest}-character line wraps into ${box.lines} lines of a ${Math.round(box.right - box.left)} px box`;
    });
}

// The full-screen button's icon is drawn by the page (an SVG of four corners), not a glyph a font may lack:
// the button holds no text, and its icon lights the corners of its frame but not the middle of an edge
// or the centre, as a missing glyph's empty box would.
function fullscreenIconCase(size) {
    return async () => withPage({ query: '?start=30000', size }, async (page) => {
        await play(page);
        // The button joins the video bar once the show reports (after its later start), and is read there.
        await waitBar(page, 'the video bar came', (b) => b.present, 60);
        // Hovered, the button shows at full strength, white on its dark ground.
        await page.hover('#fullscreen');
        await sleep(500);
        const icon = await page.evaluate(() => {
            const button = document.getElementById('fullscreen');
            const svg = button.querySelector('svg');
            const r = svg ? svg.getBoundingClientRect() : null;
            return { text: button.textContent.trim(), hidden: button.hidden,
                     box: r && { x: r.left, y: r.top, width: r.width, height: r.height } };
        });
        check(!icon.hidden, 'the full-screen button is hidden while the show plays');
        check(icon.text === '', `the full-screen button shows text, ${JSON.stringify(icon.text)}, which a font may lack`);
        check(icon.box && icon.box.width >= 12 && icon.box.height >= 12, `the button's icon is ${JSON.stringify(icon.box)}`);
        const png = await page.screenshot({ encoding: 'base64' });
        const at = (u, v) => ({ x: icon.box.x + (u / 24) * icon.box.width - 1, y: icon.box.y + (v / 24) * icon.box.height - 1,
                                width: 3, height: 3 });
        const corners = [at(3, 6), at(6, 3), at(18, 3), at(21, 6), at(21, 18), at(18, 21), at(6, 21), at(3, 18)];
        const gaps = [at(12, 3), at(21, 12), at(12, 21), at(3, 12), at(12, 12)];
        const seen = await regions(page, png, [...corners, ...gaps]);
        seen.slice(0, corners.length).forEach((s, i) => check(s.brightest >= 200,
            `the icon's corner stroke at ${JSON.stringify(corners[i])} is not drawn (brightest ${s.brightest})`));
        seen.slice(corners.length).forEach((s, i) => check(s.brightest < 160,
            `the icon lights ${JSON.stringify(gaps[i])} (brightest ${s.brightest}), which four corners leave dark`));
        return `an SVG icon of ${Math.round(icon.box.width)} x ${Math.round(icon.box.height)} px: its corners drawn, its edges' middles and centre dark`;
    });
}

// --- The video bar: shown on mouse movement, gone when idle; a click on its timeline seeks, its button
// pauses, the show's keys steer as before, and the address follows. Driven by the mouse in each engine
// (WebDriver's pointer actions for WebKit); touch by its own case below.
const SHOW_MS = 267833;
const TILES_MS = 136373;  // where the tiles part begins
const FINALE_MS = 255833;

// WebKit's driver: one pointer's WebDriver actions performed, then let go.
async function pointerActions(page, pointerType, actions) {
    await page.call('POST', '/actions', { actions: [{ type: 'pointer', id: pointerType, parameters: { pointerType }, actions }] });
    await page.call('DELETE', '/actions');
}

// The mouse moved to (x, y) of the page, and pressed and let go there when `click`.
async function mouse(page, x, y, click = false) {
    if (page.collectsLines) {
        const actions = [{ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) }];
        if (click) actions.push({ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
        await pointerActions(page, 'mouse', actions);
    } else if (click) {
        await page.mouse.click(x, y);
    } else {
        await page.mouse.move(x, y);
    }
}

// What the bar and the show say: the bar's visibility, the show's reported state and the address's start=.
const barState = (page) => page.evaluate(() => {
    const bar = document.getElementById('bar');
    const t = window.ruloModule?.ruloTransport;
    const start = /[?&]start=(\d+)/.exec(location.search);
    return { present: !bar.hidden, shown: document.getElementById('stage').dataset.bar === 'shown',
             opacity: Number(getComputedStyle(bar).opacity), transport: t ? { ...t } : null,
             start: start ? Number(start[1]) : null, search: location.search, state: document.body.dataset.state };
});

async function waitBar(page, what, test, seconds) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
        const now = await barState(page);
        if (test(now)) return now;
        check(Date.now() < deadline, `${what} within ${seconds} s: ${JSON.stringify(now)}`);
        await sleep(150);
    }
}

// The bar gone from sight (its fade included), or never there.
async function barOutOfSight(page) {
    await waitBar(page, 'the video bar left sight', (b) => !b.present || (!b.shown && b.opacity === 0), 10);
}

// Share of the picture's pixels that are near white, and that are blue (the tiles' colour on their white
// ground; the clouds' sky is blue with no white to speak of).
async function colours(page, at) {
    const [found] = await regions(page, await page.screenshot({ encoding: 'base64' }), [at]);
    return found;
}

// A phone's page playing from 30 s, its video bar reported: BODY(page, width, height) with the page's size
// as the browser gave it.
const PHONE = { width: 390, height: 844 };
function withBarPage(body) {
    return withPage({ query: '?start=30000&credits=false', size: PHONE }, async (page) => {
        await play(page);
        await waitBar(page, 'the show reported its transport', (b) => b.transport && b.present, 60);
        const [width, height] = await page.evaluate(() => [innerWidth, innerHeight]);
        return body(page, width, height);
    });
}

async function videoBar() {
    return withBarPage(async (page, width, height) => {
        const picture = keptPicture({ width, height });
        const inside = { x: picture.x + 4, y: picture.y + 4, width: picture.width - 8, height: picture.height - 8 };

        // Shown by the mouse, gone after it rests.
        await barOutOfSight(page);
        await mouse(page, width / 2, height / 2);
        await waitBar(page, 'the bar showed on mouse movement', (b) => b.shown && b.opacity > 0.5, 5);
        await barOutOfSight(page);

        // Targets a finger can hit, inside the page.
        const boxes = await page.evaluate(() => Object.fromEntries(['playpause', 'timeline', 'fullscreen', 'bar'].map((id) => {
            const r = document.getElementById(id).getBoundingClientRect();
            return [id, { x: r.left, y: r.top, width: r.width, height: r.height, inBar: !!document.getElementById(id).closest('#bar') }];
        })));
        for (const id of ['playpause', 'timeline', 'fullscreen'])
            check(boxes[id].width >= 44 && boxes[id].height >= 44 && boxes[id].inBar, `#${id} is ${JSON.stringify(boxes[id])}: under 44 px or not in the bar`);
        check(boxes.bar.x >= 0 && boxes.bar.x + boxes.bar.width <= width, `the bar ${JSON.stringify(boxes.bar)} leaves the ${width} px page`);

        // A click on the timeline in the tiles part: the show goes there, the address with it.
        const before = await colours(page, inside);
        const line = boxes.timeline;
        const targetMs = TILES_MS + 14000;
        const x = line.x + (targetMs / SHOW_MS) * line.width;
        await mouse(page, x, line.y + line.height / 2);
        await mouse(page, x, line.y + line.height / 2, true);
        const landed = await waitBar(page, 'the seek to the tiles landed',
            (b) => b.transport && !b.transport.seeking && b.transport.positionMs > TILES_MS && b.start > TILES_MS, 30);
        const slack = (1.5 * SHOW_MS) / line.width;  // a pixel and a half of the timeline
        check(Math.abs(landed.start - targetMs) < slack + 1000, `after the seek the address says start=${landed.start}, the click was at ${targetMs}`);
        await sleep(2500);  // the tiles drawn for a while
        const after = await colours(page, inside);
        check(before.white < 0.3 && before.blue > 0.5, `before the seek the picture is not the clouds' sky: ${JSON.stringify(before)}`);
        check(after.white > 0.4 && after.blue > 0.03, `after the seek the picture is not the tiles: ${JSON.stringify(after)}`);

        // The bar's button pauses: the picture and the show's time hold, the address says where.
        await mouse(page, boxes.playpause.x + 22, boxes.playpause.y + 22);
        await mouse(page, boxes.playpause.x + 22, boxes.playpause.y + 22, true);
        const paused = await waitBar(page, 'the button paused the show', (b) => b.transport?.paused && !b.transport.seeking, 10);
        await sleep(300);
        const canvas = await page.$('#canvas');
        const first = await canvas.screenshot();
        const heldAt = (await barState(page)).transport;
        await sleep(1000);
        const second = await canvas.screenshot();
        const held = await barState(page);
        check(first.equals(second), 'two screenshots of the paused canvas a second apart differ');
        check(held.transport.positionMs === heldAt.positionMs && held.transport.frames > heldAt.frames,
              `paused, the show's time moved from ${heldAt.positionMs} to ${held.transport.positionMs} ms (frames ${heldAt.frames} -> ${held.transport.frames})`);
        check(held.start === Math.round(held.transport.positionMs), `paused at ${held.transport.positionMs} ms, the address says start=${held.start}`);
        check(held.shown, 'the bar left sight while the show is paused');

        // Space, the show's own key, plays on; the address is left alone while it plays.
        await page.keyboard.press(' ');
        await waitBar(page, 'Space played on', (b) => b.transport && !b.transport.paused, 10);
        await sleep(1500);
        const playing = await barState(page);
        check(playing.transport.positionMs > held.transport.positionMs + 500, `after Space the show's time is ${playing.transport.positionMs} ms, paused at ${held.transport.positionMs}`);
        check(Math.abs(playing.start - held.start) < 200, `playing, the address moved from start=${held.start} to start=${playing.start}`);
        check(/credits=false/.test(playing.search), `the address lost its other words: ${playing.search}`);
        // Page Down, a key the page passes on, goes to the finale; the address follows the seek.
        await page.keyboard.press(page.collectsLines ? '\uE00F' : 'PageDown');
        const finale = await waitBar(page, 'Page Down went to the finale and the address followed',
            (b) => b.transport && !b.transport.seeking && b.transport.positionMs >= FINALE_MS && b.start >= FINALE_MS, 30);
        await page.keyboard.press('Escape');
        check(await waitForState(page, ['ended', 'failed'], 30) === 'ended', 'Escape did not end the show');
        const other = width !== PHONE.width ? ` (a page of ${width} x ${height}: the browser's window is no narrower)` : '';
        return `shown on movement, gone idle; seek by click to ${targetMs} -> ${landed.transport.positionMs} ms, start=${landed.start}, ` +
            `white ${before.white.toFixed(2)} -> ${after.white.toFixed(2)}; paused at ${held.transport.positionMs} ms, held 1 s, start=${held.start}; ` +
            `Space plays on; Page Down -> start=${finale.start}${other}`;
    });
}

// A finger at the points given, pressed at the first, moved through the rest and lifted at the last.
async function touch(page, points) {
    const [first, ...rest] = points.map(({ x, y }) => ({ x: Math.round(x), y: Math.round(y) }));
    if (page.collectsLines) {
        const actions = [{ type: 'pointerMove', duration: 0, origin: 'viewport', ...first }, { type: 'pointerDown', button: 0 }];
        for (const p of rest) actions.push({ type: 'pause', duration: 100 }, { type: 'pointerMove', duration: 100, origin: 'viewport', ...p });
        actions.push({ type: 'pointerUp', button: 0 });
        await pointerActions(page, 'touch', actions);
        return;
    }
    await page.touchscreen.touchStart(first.x, first.y);
    for (const p of rest) {
        await sleep(100);
        await page.touchscreen.touchMove(p.x, p.y);
    }
    await page.touchscreen.touchEnd();
}

// The bar by touch, on a phone's page: a tap on the picture brings it; a finger on the timeline of a
// bar out of sight only brings the bar; on a shown bar it shows the part and time under it while it
// moves, and seeks where it is lifted.
async function videoBarTouch() {
    return withBarPage(async (page, width, height) => {
        const line = await page.evaluate(() => {
            const r = document.getElementById('timeline').getBoundingClientRect();
            return { x: r.left, y: r.top + r.height / 2, width: r.width };
        });
        const at = (ms) => ({ x: line.x + (ms / SHOW_MS) * line.width, y: line.y });

        await page.evaluate(() => document.addEventListener('pointerdown', (e) => { window.ruloPointer = e.pointerType; }, true));
        await barOutOfSight(page);
        try {
            await touch(page, [{ x: width / 2, y: height / 3 }]);
        } catch (e) {
            if (!page.collectsLines) throw e;
            // The driver takes no touch: the bar's targets for a finger are checked by `video bar`.
            return `WebKit's driver takes no touch here (${String(e.message).split('\n')[0]}): not driven`;
        }
        const pointer = await page.evaluate(() => window.ruloPointer);
        if (pointer !== 'touch') {
            check(page.collectsLines, `a touch came to the page as a ${pointer} pointer`);
            return `WebKit's driver gives the page a ${pointer} pointer for a touch: touch not driven (the bar's targets for a finger are checked by \`video bar\`)`;
        }
        await waitBar(page, 'a tap on the picture brought the bar', (b) => b.shown && b.opacity > 0.5, 5);

        // Out of sight, a finger on the timeline brings the bar and seeks nowhere.
        await barOutOfSight(page);
        const before = (await barState(page)).transport.positionMs;
        await touch(page, [at(FINALE_MS + 2000)]);
        await waitBar(page, 'a touch on the hidden bar brought it', (b) => b.shown, 5);
        await sleep(1000);
        const unmoved = await barState(page);
        check(!unmoved.transport.seeking && unmoved.transport.positionMs < before + 5000 && unmoved.start === 30000,
              `a touch on the bar out of sight seeked: ${JSON.stringify(unmoved)}`);

        // On the shown bar: down in the boxes, moved into the tiles, the tip follows the finger; lifted, the show goes there.
        const targetMs = TILES_MS + 14000;
        const tips = [];
        const finger = touch(page, [at(TILES_MS - 20000), at(TILES_MS - 5000), at(targetMs), at(targetMs)]);
        for (let i = 0; i < 6; i++) {
            await sleep(60);
            tips.push(await page.evaluate(() => { const tip = document.getElementById('tip'); return tip.hidden ? null : tip.textContent; }));
        }
        await finger;
        const landed = await waitBar(page, 'the seek by touch landed in the tiles',
            (b) => b.transport && !b.transport.seeking && b.transport.positionMs > TILES_MS && b.start > TILES_MS, 30);
        const slack = (1.5 * SHOW_MS) / line.width + 1000;
        check(Math.abs(landed.start - targetMs) < slack, `after the seek by touch the address says start=${landed.start}, the finger was lifted at ${targetMs}`);
        const named = tips.filter((t) => t);
        check(named.some((t) => t.startsWith('Boxes')) || named.some((t) => t.startsWith('Tiles')),
              `while the finger moved the tip showed ${JSON.stringify(tips)}`);
        await page.keyboard.press('Escape');
        check(await waitForState(page, ['ended', 'failed'], 30) === 'ended', 'Escape did not end the show');
        return `a tap brought the bar; a touch on it out of sight only brought it; a drag showed ${JSON.stringify(named.slice(-2))} ` +
            `and seeked to ${landed.transport.positionMs} ms (start=${landed.start}, lifted at ${targetMs})`;
    });
}

// controls=false: no bar, the address left as it is, Space does not steer; full screen stays in its corner.
async function videoBarOff() {
    const query = '?start=30000&controls=false';
    return withPage({ query }, async (page) => {
        await play(page);
        await sleep(2000);
        await mouse(page, 300, 200);
        await sleep(500);
        await page.keyboard.press(' ');
        await sleep(1500);
        const b = await barState(page);
        const corner = await page.evaluate(() => {
            const button = document.getElementById('fullscreen');
            return { hidden: button.hidden, inBar: !!button.closest('#bar') };
        });
        check(b.state === 'playing', `the show is ${b.state}`);
        check(!b.present && b.transport === null, `with controls=false the bar is there (${JSON.stringify(b)})`);
        check(b.search === query, `with controls=false the address became ${b.search}`);
        check(!corner.hidden && !corner.inBar, `the full-screen button is ${JSON.stringify(corner)}`);
        return 'no bar, no report, the address unchanged after Space; full screen in its corner';
    });
}

// Failures, each with the message the page must show.
function truncatedData() {
    const data = fs.readFileSync(path.join(site, 'data.rulo'));
    return data.subarray(0, Math.floor(data.length / 2));
}
const noWebGl = () => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return /webgl/i.test(type) ? null : getContext.call(this, type, ...rest);
    };
};
const failures = [
    { name: 'missing data.rulo', overrides: { '/data.rulo': { status: 404 } }, expect: /^data\.rulo\b.*\b404\b/ },
    { name: 'data.rulo cut off by the network', overrides: { '/data.rulo': { drop: true } }, expect: /^data\.rulo\b.*network/ },
    { name: 'broken data.rulo', overrides: () => ({ '/data.rulo': { body: truncatedData() } }),
      desktop: () => desktopMessage(['capture=frames'], truncatedData()) },
    { name: 'bad option', query: '?aspect=sideways',
      desktop: () => desktopMessage(['aspect=sideways'], fs.readFileSync(path.join(site, 'data.rulo'))) },
    { name: 'no WebAssembly', before: () => { delete window.WebAssembly; }, expect: /WebAssembly/ },
    { name: 'no Web Audio', before: () => { delete window.AudioContext; delete window.webkitAudioContext; }, expect: /Web Audio/ },
    { name: 'no WebGL', before: noWebGl, expect: /WebGL/, fromShow: true },
];

function failureCase(row) {
    return async () => {
        const expected = row.desktop ? row.desktop() : null;
        const overrides = typeof row.overrides === 'function' ? row.overrides() : (row.overrides ?? {});
        return withPage({ query: row.query ?? '', overrides, before: row.before }, async (page) => {
            let end = await waitForState(page, ['ready', 'failed'], 60);
            if (end === 'ready') {
                await page.click('#play');
                end = await waitForState(page, ['ended', 'failed'], 60);
            }
            const shown = await message(page);
            check(end === 'failed', `the page ended in state ${end}, not failed`);
            check(shown && shown.error, 'no error message on the page');
            if (expected && expected.caption === null) {
                check(shown.text.includes(expected.text),
                      `the page says ${JSON.stringify(shown.text)}, which lacks the desktop's ${JSON.stringify(expected.text)}`);
            } else if (expected) {
                check(shown.text === expected.text && shown.caption === expected.caption,
                      `the page says ${JSON.stringify([shown.caption, shown.text])}, ` +
                      `the desktop ${JSON.stringify([expected.caption, expected.text])}`);
            } else {
                check(row.expect.test(shown.text), `the page says ${JSON.stringify(shown.text)}, expected ${row.expect}`);
            }
            if (expected || row.fromShow) {
                const status = await page.evaluate(() => document.body.dataset.exitStatus);
                check(status !== undefined && status !== '0', `ruloEnded(${status}) after a failure`);
            }
            return JSON.stringify(shown.text.replace(/\n+/g, ' / ').slice(0, 200));
        });
    };
}

const cases = [
    ['show runs', showRuns],
    ['credits', credits],
    ['pictures', pictures],
    ['sound in step', soundInStep],
    ['start in slices', startInSlices],
    ['taken back', takenBack],
    ['video bar', videoBar],
    ['video bar by touch', videoBarTouch],
    ['video bar: controls=false', videoBarOff],
    ...failures.map((row) => [`failure: ${row.name}`, failureCase(row)]),
    ...pageSizes.flatMap((size) => {
        const at = `${size.width} x ${size.height}`;
        return [[`page ${at}: picture shape`, pictureShapeCase(size)], [`page ${at}: long message`, longMessageCase(size)],
                [`page ${at}: full-screen icon`, fullscreenIconCase(size)]];
    }),
];

let passed = 0;
const failedNames = [];
for (const [name, body] of cases) {
    if (wanted.length && !wanted.some((w) => name.startsWith(w))) continue;
    const started = Date.now();
    try {
        const detail = await body();
        passed++;
        console.log(`PASS: ${name} (${((Date.now() - started) / 1000).toFixed(1)} s): ${detail}`);
    } catch (e) {
        failedNames.push(name);
        console.log(`FAIL: ${name} (${((Date.now() - started) / 1000).toFixed(1)} s): ${e?.message ?? e}`);
    }
}
console.log(`browser: ${passed} passed, ${failedNames.length} failed`);
if (failedNames.length) {
    console.log(`failed: ${failedNames.join(', ')}`);
    process.exit(1);
}
if (passed === 0) {
    console.log(`no case is named ${wanted.join(', ')}`);
    process.exit(2);
}

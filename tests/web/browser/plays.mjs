// Play, many times over, as a viewer would: each run opens the page in a fresh browser, clicks Play,
// watches the page for a while and ends the show with Escape. A run froze when the page stopped
// answering the driver, its animation frames stopped, or Escape did not end the show. Prints one line
// a run (the page's longest task, the latency the page counts and where it had it) and a summary.
//   node plays.mjs [--engine=chromium|firefox|webkit] SITE_DIR RUNS [START_MS...] [--watch=SECONDS]
// Each run plays each START_MS (0 when none) in turn and watches it for SECONDS (6) after the start is
// reached, or to the show's end. Ends non-zero when any run froze.
import path from 'node:path';
import { startServer, launchBrowser, openPage, waitForState, injectedScript, watchTasks, ENGINES } from './lib.mjs';

const args = process.argv.slice(2);
let engine = 'chromium';
if (args[0]?.startsWith('--engine=')) engine = args.shift().slice('--engine='.length);
let watchSeconds = 6;
const watchIndex = args.findIndex((a) => a.startsWith('--watch='));
if (watchIndex >= 0) watchSeconds = Number(args.splice(watchIndex, 1)[0].slice('--watch='.length));
const [site, runsArg, ...startArgs] = args;
const runs = Number(runsArg);
const starts = (startArgs.length ? startArgs : ['0']).map(Number);
if (!site || !(runs > 0) || !ENGINES.includes(engine) || starts.some((s) => !(s >= 0)) || !(watchSeconds > 0)) {
    console.error(`usage: node plays.mjs [--engine=${ENGINES.join('|')}] SITE_DIR RUNS [START_MS...] [--watch=SECONDS]`);
    process.exit(2);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// FN in the page, or null when the page does not answer within MS.
async function ask(page, fn, ms = 5000) {
    let timer;
    const late = new Promise((resolve) => { timer = setTimeout(() => resolve(null), ms); });
    try {
        return await Promise.race([page.evaluate(fn).then((v) => ({ value: v })), late]);
    } finally {
        clearTimeout(timer);
    }
}

const reading = () => ({
    frames: window.ruloWatch.frames,
    state: document.body.dataset.state,
    starting: document.body.dataset.starting ?? null,
    audio: window.ruloModule?.ruloAudioContext?.currentTime ?? null,
    latency: window.ruloModule?.ruloAudioLatency ?? null,
    longest: window.ruloWatch.longest,
    clickLongest: window.ruloWatch.clickLongest,
    startLongest: window.ruloWatch.startLongest,
    startFrames: window.ruloWatch.startFrames,
    kind: window.ruloWatch.kind,
    playMs: window.ruloModule?.ruloPlayMs ?? null,
    frameMs: window.ruloModule?.ruloLongestFrameMs ?? null,
    ownMs: window.ruloModule?.ruloLongestOwnMs ?? null,
});

// How long a page may not answer before it counts as frozen for good (a frozen page was watched for 95 s
// and never came back; the longest task seen on a page that played under load took a few seconds).
const FrozenMs = 60000;

// One run: null when it played and ended, else what froze.
async function playOnce(startMs) {
    const stalls = [];
    const query = startMs > 0 ? `?start=${startMs}&credits=false` : '?credits=false';
    const server = await startServer(path.resolve(site), {}, { inject: engine === 'webkit' ? injectedScript(watchTasks) : null });
    const browser = await launchBrowser({ engine, width: 640, height: 480 });
    const info = {};
    try {
        const { page } = await openPage(browser, server.url, query, watchTasks);
        await waitForState(page, ['ready'], 120);
        await page.click('#play');
        // Until the start is reached and for the watch after it.
        let playingSince = 0, last = null, stillFrames = 0;
        const deadline = Date.now() + 120000;
        for (;;) {
            await sleep(1000);
            // A page busy for a while (a long task on a loaded machine) answers late; a frozen one never.
            const asked = Date.now();
            const now = await ask(page, reading, FrozenMs);
            if (!now) return { froze: `the page stopped answering for ${FrozenMs / 1000} s${last ? ` (at ${last.frames} frames, audio ${last.audio?.toFixed(2)} s)` : ''}`, info };
            stalls.push(Date.now() - asked);
            const r = now.value;
            Object.assign(info, r);
            // The show's own end, once it has played all the while it was watched.
            if (r.state === 'ended' && playingSince && last && r.frames > last.frames) {
                info.slowestAnswer = Math.max(...stalls);
                return { froze: null, info };
            }
            if (r.state !== 'playing') return { froze: `the show left playing by itself (${r.state})`, info };
            stillFrames = last && r.frames === last.frames ? stillFrames + 1 : 0;
            if (stillFrames >= 10) return { froze: `no animation frame for 10 readings (${r.frames} frames)`, info };
            last = r;
            const started = startMs === 0 || r.starting === 'done';
            if (started && !playingSince) playingSince = Date.now();
            if (playingSince && Date.now() - playingSince >= watchSeconds * 1000) break;
            if (!playingSince && Date.now() > deadline) return { froze: `the start was not reached in 120 s (${r.starting} %)`, info };
        }
        // A frozen page answers neither the key nor the state's reading.
        const ended = Promise.resolve(page.keyboard.press('Escape')).then(() => waitForState(page, ['ended'], 20))
            .then(() => null, (e) => e.message);
        const failure = await Promise.race([ended, sleep(30000).then(() => 'no answer in 30 s')]);
        if (failure) return { froze: `Escape did not end the show: ${failure}`, info };
        info.slowestAnswer = Math.max(...stalls);
        return { froze: null, info };
    } finally {
        await Promise.race([browser.close(), sleep(20000)]);
        await server.close();
    }
}

let froze = 0, failed = 0, total = 0, failedInARow = 0;
const longest = [];
runs: for (let run = 1; run <= runs; run++) {
    for (const startMs of starts) {
        total++;
        const began = Date.now();
        let result;
        try {
            result = await playOnce(startMs);
            failedInARow = 0;
        } catch (e) {
            // Not a freeze: the run could not be made (the browser did not start, the display went).
            failed++;
            console.log(`${engine} run ${run} start=${startMs}: FAILED to run: ${String(e?.message ?? e).split('\n')[0]}`);
            if (++failedInARow >= 3) {
                console.log('plays: three runs in a row could not be made; stopping');
                break runs;
            }
            continue;
        }
        const i = result.info;
        const figures = i.longest !== undefined
            ? `longest ${i.kind} ${i.longest.toFixed(0)} ms (the click ${i.clickLongest.toFixed(0)} ms` +
              (startMs > 0 ? `, going to the start ${i.startLongest.toFixed(0)} ms over ${i.startFrames} frames)` : ')') +
              (i.playMs !== null && i.frameMs !== null ? `; the show's own: Play ${i.playMs.toFixed(0)} ms, longest frame ${i.frameMs.toFixed(0)} ms, without its WebGL calls ${i.ownMs.toFixed(0)} ms` : '') +
              (i.slowestAnswer !== undefined ? `; slowest answer ${(i.slowestAnswer / 1000).toFixed(1)} s` : '') +
              `; latency ${i.latency ? `${(i.latency.seconds * 1000).toFixed(1)} ms (${i.latency.source})` : 'not read yet'}; audio clock ${i.audio?.toFixed(1)} s`
            : '';
        if (result.froze) froze++;
        else longest.push(i.longest);
        console.log(`${engine} run ${run} start=${startMs}: ${result.froze ? `FROZE: ${result.froze}` : 'played'}` +
                    ` (${((Date.now() - began) / 1000).toFixed(0)} s) ${figures}`);
    }
}
console.log(`plays: ${engine}: ${froze} of ${total - failed} runs froze` + (failed ? ` (${failed} more could not be made)` : '') +
            (longest.length ? `; longest task per run: median ${longest.sort((a, b) => a - b)[Math.floor(longest.length / 2)].toFixed(0)} ms, most ${longest[longest.length - 1].toFixed(0)} ms` : ''));
process.exit(froze || failed ? 1 : 0);

// The show's page: loads the module and data.rulo as soon as it opens, starts the show from the Play
// button's click (the only moment a browser allows sound and full screen), and shows every failure.
'use strict';

(function () {
    const body = document.body;
    const canvas = document.getElementById('canvas');
    const playButton = document.getElementById('play');
    const fullscreenButton = document.getElementById('fullscreen');
    const progress = document.getElementById('progress');
    const progressText = document.getElementById('progress-text');
    const overlay = document.getElementById('message');
    const overlayCaption = document.getElementById('message-caption');
    const overlayText = document.getElementById('message-text');
    const overlayOk = document.getElementById('message-ok');
    const starting = document.getElementById('starting');
    const startingText = document.getElementById('starting-text');
    const startingProgress = document.getElementById('starting-progress');
    const stage = document.getElementById('stage');
    const bar = document.getElementById('bar');
    const playPause = document.getElementById('playpause');
    const timeline = document.getElementById('timeline');
    const played = document.getElementById('played');
    const thumb = document.getElementById('thumb');
    const tip = document.getElementById('tip');
    const timeText = document.getElementById('time');

    const DATA_FILE = 'data.rulo';
    const MODULE_SCRIPT = 'rulo_p.js';
    const MB_ICONERROR = 0x10;
    const MB_YESNO = 0x4;
    const ID_OK = 1;
    const ID_NO = 7;

    // Set for styling and for the browser tests: loading, ready, playing, ended or failed.
    function setState(state) {
        body.dataset.state = state;
    }

    // The page address's query as the show's command-line words, in their order:
    // "?start=120000&aspect=keep&showfps" gives ["start=120000", "aspect=keep", "showfps"].
    function showArguments(search) {
        const words = [];
        const query = search.startsWith('?') ? search.slice(1) : search;
        for (const part of query.split('&')) {
            if (part === '') continue;
            const decode = (text) => {
                try {
                    return decodeURIComponent(text.replace(/\+/g, ' '));
                } catch (e) {
                    return text;  // a stray '%' is kept as typed; the show's settings judge the word
                }
            };
            const eq = part.indexOf('=');
            words.push(eq < 0 ? decode(part) : decode(part.slice(0, eq)) + '=' + decode(part.slice(eq + 1)));
        }
        return words;
    }

    // A page is almost never 4:3, as the desktop's window is: unless the address says otherwise, the picture
    // keeps its shape with black bars. The word goes last, and the first word of a key wins.
    function withPageDefaults(words) {
        if (!words.some((word) => /^aspect=./.test(word))) words.push('aspect=keep');
        return words;
    }

    // --- The message overlay: one box at a time, the rest wait their turn. The show never waits
    // for an answer.
    const pending = [];
    let focusBeforeMessage = null;

    function showMessage(text, caption, isError) {
        pending.push({ text: String(text), caption: String(caption || ''), isError: !!isError });
        if (overlay.hidden) showNextMessage();
    }

    function showNextMessage() {
        const next = pending.shift();
        if (!next) {
            overlay.hidden = true;
            const back = focusBeforeMessage;
            focusBeforeMessage = null;
            if (back && document.contains(back) && !back.disabled && !back.hidden) back.focus();
            else if (body.dataset.state === 'playing') canvas.focus();
            return;
        }
        if (overlay.hidden) focusBeforeMessage = document.activeElement;
        overlayCaption.textContent = next.caption;
        overlayCaption.hidden = next.caption === '';
        overlayText.textContent = next.text;
        overlay.classList.toggle('error', next.isError);
        overlay.hidden = false;
        overlayOk.focus();
    }

    overlayOk.addEventListener('click', showNextMessage);
    overlay.addEventListener('keydown', (event) => {
        // While the show plays, Escape is the show's own key and passes on to it.
        if (event.key === 'Escape' && body.dataset.state !== 'playing') showNextMessage();
    });

    let failed = false;
    // A failure the page itself finds (the module or the data cannot be had, the browser lacks what
    // the show needs): the show cannot start.
    function fail(text) {
        if (failed) return;
        failed = true;
        setState('failed');
        playButton.disabled = true;
        playButton.hidden = true;
        document.getElementById('loading').hidden = true;
        showMessage(text, 'rulo_p', true);
    }

    // --- What the browser must offer before anything is loaded.
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
        fail('This browser cannot run WebAssembly, which the show is made of.\n' +
             'A current Firefox, Chrome, Edge or Safari can.');
        return;
    }
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (typeof AudioContextClass !== 'function') {
        fail('This browser offers no Web Audio, through which the show plays its music.\n' +
             'A current Firefox, Chrome, Edge or Safari does.');
        return;
    }

    // --- Loading: data.rulo with a progress bar, and the module beside it.
    function megabytes(bytes) {
        return (bytes / 1e6).toFixed(1) + ' MB';
    }

    async function loadData() {
        let response;
        try {
            response = await fetch(DATA_FILE);
        } catch (e) {
            throw new Error(DATA_FILE + ' could not be loaded: a network error (' + e.message + ').');
        }
        if (!response.ok) {
            throw new Error(DATA_FILE + ' could not be loaded: the server answered HTTP ' + response.status +
                            (response.statusText ? ' ' + response.statusText : '') + '.');
        }
        // A compressed answer's length is not the length of what the reader gives.
        const encoding = response.headers.get('Content-Encoding');
        const total = encoding && encoding !== 'identity' ? 0 : Number(response.headers.get('Content-Length')) || 0;
        if (total > 0) progress.max = total;
        const chunks = [];
        let received = 0;
        try {
            const reader = response.body.getReader();
            for (;;) {
                const { done, value } = await reader.read();
                if (done) break;
                chunks.push(value);
                received += value.length;
                if (total > 0) progress.value = received;
                progressText.textContent = 'Loading ' + DATA_FILE + ': ' + megabytes(received) +
                    (total > 0 ? ' of ' + megabytes(total) : '');
            }
        } catch (e) {
            throw new Error(DATA_FILE + ' could not be loaded: the connection broke after ' + received +
                            ' bytes (' + e.message + ').');
        }
        if (total > 0 && received !== total) {
            throw new Error(DATA_FILE + ' could not be loaded: ' + received + ' of ' + total + ' bytes arrived.');
        }
        const bytes = new Uint8Array(received);
        let at = 0;
        for (const chunk of chunks) {
            bytes.set(chunk, at);
            at += chunk.length;
        }
        return bytes;
    }

    function loadScript(src) {
        return new Promise((resolve, reject) => {
            const script = document.createElement('script');
            script.src = src;
            script.onload = resolve;
            script.onerror = () => reject(new Error(src + ' could not be loaded from the server.'));
            document.head.appendChild(script);
        });
    }

    let audioContext = null;
    let ended = false;

    // A later start (start=) is reached over many animation frames, a slice in each: the page says how
    // far it has come, and stays answering meanwhile.
    function startProgress(share) {
        if (ended) return;
        const percent = Math.floor(Math.min(1, Math.max(0, share)) * 100);
        if (share >= 1) {
            starting.hidden = true;
            body.dataset.starting = 'done';
            return;
        }
        body.dataset.starting = String(percent);
        startingProgress.value = percent;
        startingText.textContent = 'Going to the start: ' + percent + ' %';
        starting.hidden = false;
    }

    function onEnded(status) {
        if (ended) return;
        ended = true;
        barEnded();
        starting.hidden = true;
        body.dataset.exitStatus = String(status);
        if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
        fullscreenButton.hidden = true;
        setState(status === 0 ? 'ended' : 'failed');
        playButton.textContent = 'Play again';
        playButton.hidden = false;
        playButton.disabled = false;
        if (overlay.hidden) playButton.focus();
        else focusBeforeMessage = playButton;
    }

    // The browser took back the picture's WebGL context: the frames have stopped (the platform layer
    // stops them); the music stops too, and the show ends with the reason and Play again.
    function onContextLost() {
        if (ended) return;
        audioContext.suspend().catch(() => {});
        showMessage('The browser took back the show\'s picture: its WebGL context was lost (a graphics ' +
                    'reset, or its memory needed elsewhere).\nPlay again to start the show anew.', 'rulo_p', true);
        onEnded(-2);
    }

    // The browser may suspend or interrupt the sound by itself (another tab or a call takes the audio
    // device, a phone locks): the page says so once and asks for it back, now and at the next touch or
    // key, which is when a browser lets a page resume it. A closed context cannot come back.
    let soundAway = false;
    function watchSound() {
        const resume = () => {
            if (!ended && audioContext.state !== 'running' && audioContext.state !== 'closed')
                audioContext.resume().catch(() => {});
        };
        audioContext.addEventListener('statechange', () => {
            if (ended || body.dataset.state !== 'playing') return;
            if (audioContext.state === 'running') {
                if (soundAway) console.info('rulo_p: the sound is back');
                soundAway = false;
                return;
            }
            if (!soundAway) {
                soundAway = true;
                console.warn('rulo_p: the browser ' + (audioContext.state === 'closed' ? 'closed' : 'paused') +
                             ' the show\'s sound (Web Audio is ' + audioContext.state + ')');
                if (audioContext.state === 'closed')
                    showMessage('The browser closed the show\'s sound; the pictures play on without it.', 'rulo_p', false);
            }
            resume();
        });
        for (const kind of ['pointerdown', 'keydown']) document.addEventListener(kind, resume, true);
    }

    async function createModule() {
        // Created while the data loads, suspended until the click resumes it.
        try {
            audioContext = new AudioContextClass({ sampleRate: 44100 });
        } catch (e) {
            throw new Error('The browser refused to open Web Audio at 44.1 kHz, which the show plays its music ' +
                            'through (' + e.message + ').');
        }
        await loadScript(MODULE_SCRIPT);
        if (typeof window.createRuloP !== 'function') {
            throw new Error(MODULE_SCRIPT + ' does not define the show (createRuloP is missing).');
        }
        const module = await window.createRuloP({
            canvas,
            print: (text) => console.log(text),
            printErr: (text) => console.error(text),
            ruloAudioContext: audioContext,
            ruloMessage: (text, caption, flags) => {
                showMessage(text, caption, (flags & MB_ICONERROR) !== 0);
                return (flags & MB_YESNO) ? ID_NO : ID_OK;
            },
            ruloEnded: onEnded,
            ruloContextLost: onContextLost,
            ruloStartProgress: startProgress,
            locateFile: (path) => path,
        });
        window.ruloModule = module;
        return module;
    }

    let module = null;
    const started = performance.now();
    Promise.all([loadData(), createModule()]).then(([bytes, created]) => {
        if (failed) return;
        module = created;
        module.FS.writeFile('/' + DATA_FILE, bytes);
        // The picture's WebGL context is made now, not in the click, which would spend tens of
        // milliseconds on it; where the browser gives none, Play says so as before.
        module.ruloPrepareContext();
        progress.value = progress.max;
        progressText.textContent = 'Ready (' + megabytes(bytes.length) + ' in ' +
            ((performance.now() - started) / 1000).toFixed(1) + ' s)';
        playButton.disabled = false;
        setState('ready');
        if (overlay.hidden) playButton.focus();
    }).catch((e) => fail(e && e.message ? e.message : String(e)));

    // --- The video bar. The show reports where it is once a frame (Module.ruloTransport, made at its first
    // steerable frame: never with controls=false, a capture, the bench or the sync report); the bar is drawn
    // from it in the page's own animation frames, and steers the show through Module._rulo_host_*, which
    // the show runs at its next frame. The address follows: start= is the moment of a pause or a seek.
    const PARTS = [  // the show's parts and their lengths in ms (src/show/ShowParts.h)
        { name: 'Lead-in', ms: 6000 }, { name: 'Clouds', ms: 91485 }, { name: 'Boxes', ms: 38888 },
        { name: 'Tiles', ms: 119460 }, { name: 'Finale', ms: 12000 },
    ];
    const SHOW_MS = PARTS.reduce((sum, part) => sum + part.ms, 0);
    const LAST_MS = SHOW_MS - 1;
    const IDLE_MS = 2000;
    // The keys the show steers with (src/app/Transport.h): after one, the address follows once the show
    // has taken it.
    const STEERING_KEYS = new Set(['Space', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home',
                                   'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5',
                                   'Numpad4', 'Numpad6', 'Numpad7', 'Numpad9', 'Numpad3']);
    const partStarts = PARTS.map((_, i) => PARTS.slice(0, i).reduce((sum, part) => sum + part.ms, 0));

    function clock(ms) {
        const seconds = Math.max(0, Math.floor(ms / 1000));
        return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
    }
    const totalText = clock(Math.round(SHOW_MS / 1000) * 1000);
    function partAt(ms) {
        let index = 0;
        while (index < PARTS.length - 1 && partStarts[index + 1] <= ms) index++;
        return index;
    }

    // The page's address with start=MS in place of its start word (later ones dropped: the first counts),
    // or at the end when it had none; null takes it out. The other words stay as typed, in their order.
    function addressWithStart(ms) {
        const words = location.search.replace(/^\?/, '').split('&').filter((word) => word !== '');
        const out = [];
        let placed = false;
        for (const word of words) {
            const key = word.split('=')[0];
            let decoded = key;
            try { decoded = decodeURIComponent(key.replace(/\+/g, ' ')); } catch (e) { /* kept as typed */ }
            if (decoded !== 'start') {
                out.push(word);
            } else if (!placed) {
                placed = true;
                if (ms !== null) out.push('start=' + ms);
            }
        }
        if (!placed && ms !== null) out.push('start=' + ms);
        return location.pathname + (out.length ? '?' + out.join('&') : '') + location.hash;
    }

    let transport = null;     // Module.ruloTransport once the show reports
    let writtenMs = null;     // the start= this page last wrote
    let addressDue = -1;      // after a steer: the report from which the address may follow (-1: none due)
    let asked = null;         // a seek the page asked for and the show has not reported yet: {ms, frames}
    let dragMs = null;        // where a drag on the timeline is, before its release
    let lastActivity = -Infinity;
    let overBar = false;
    let swallowClick = false;
    let shownSecond = -1;
    let barShown = null;

    function writeAddress(ms) {
        if (ms === writtenMs) return;
        writtenMs = ms;
        try {
            history.replaceState(history.state, '', addressWithStart(ms));
        } catch (e) {
            console.warn('rulo_p: the address could not follow the show (' + e.message + ')');
        }
    }

    function steered() {
        addressDue = transport ? transport.frames + 2 : 0;
    }

    function ask(name, ...args) {
        const call = module && module['_rulo_host_' + name];
        if (typeof call !== 'function' || !transport || ended) return;
        call(...args);
        steered();
    }

    function seekTo(ms) {
        const target = Math.round(Math.min(LAST_MS, Math.max(0, ms)));
        asked = { ms: target, frames: transport ? transport.frames : 0 };
        ask('seek', target);
    }

    function msAt(clientX) {
        const rect = timeline.getBoundingClientRect();
        return rect.width > 0 ? Math.min(1, Math.max(0, (clientX - rect.left) / rect.width)) * SHOW_MS : 0;
    }

    function showTip(ms) {
        const rect = timeline.getBoundingClientRect();
        tip.innerHTML = '';
        const name = document.createElement('b');
        name.textContent = PARTS[partAt(ms)].name;
        tip.append(name, clock(ms));
        tip.hidden = false;
        const half = tip.offsetWidth / 2;
        const x = (ms / SHOW_MS) * rect.width;
        // Kept inside the page at both ends.
        const left = Math.min(innerWidth - rect.left - half - 4, Math.max(half + 4 - rect.left, x));
        tip.style.left = left + 'px';
    }

    function active() {
        lastActivity = performance.now();
    }

    // Where the bar shows the show: a drag's place, then a seek asked for and not yet reported, then the show's.
    function shownMs() {
        if (dragMs !== null) return dragMs;
        if (asked && transport.frames <= asked.frames) return asked.ms;
        asked = null;
        return transport.positionMs;
    }

    function drawBar() {
        const ms = Math.min(SHOW_MS, Math.max(0, shownMs()));
        const share = (ms / SHOW_MS) * 100 + '%';
        played.style.width = share;
        thumb.style.left = share;
        const second = Math.floor(ms / 1000);
        if (second !== shownSecond) {
            shownSecond = second;
            timeText.textContent = clock(ms) + ' / ' + totalText;
            timeline.setAttribute('aria-valuenow', String(second));
            timeline.setAttribute('aria-valuetext', clock(ms) + ', ' + PARTS[partAt(ms)].name);
        }
        const paused = transport.paused ? 'true' : 'false';
        if (bar.dataset.paused !== paused) {
            bar.dataset.paused = paused;
            const label = transport.paused ? 'Play' : 'Pause';
            playPause.setAttribute('aria-label', label);
            playPause.title = label + ' (Space)';
        }
    }

    function followAddress() {
        // A seek's place, a paused show's moment, and where a steer left it once the show has taken it;
        // a show playing on is left alone.
        if (transport.seeking && addressDue >= 0) addressDue = Math.max(addressDue, transport.frames + 2);
        let ms = null;
        if (transport.seeking || transport.paused) {
            ms = transport.positionMs;
        } else if (addressDue >= 0 && transport.frames >= addressDue) {
            ms = transport.positionMs;
            addressDue = -1;
        }
        if (ms !== null) writeAddress(Math.round(Math.min(LAST_MS, Math.max(0, ms))));
    }

    function firstReport() {
        bar.hidden = false;
        // The full-screen button joins the bar: one unit at the bottom, not a corner of its own.
        bar.appendChild(fullscreenButton);
        for (const start of partStarts.slice(1)) {
            const mark = document.createElement('div');
            mark.className = 'part-mark';
            mark.style.left = (start / SHOW_MS) * 100 + '%';
            document.getElementById('track').appendChild(mark);
        }
    }

    function barFrame() {
        if (ended) return;
        requestAnimationFrame(barFrame);
        const reported = module && module.ruloTransport;
        if (!reported) return;
        if (!transport) {
            transport = reported;
            firstReport();
        }
        followAddress();
        const show = transport.paused || dragMs !== null || overBar || performance.now() - lastActivity < IDLE_MS;
        if (show !== barShown) {
            barShown = show;
            stage.dataset.bar = show ? 'shown' : 'hidden';
            if (!show) tip.hidden = true;
        }
        if (show) drawBar();
    }

    function watchTransport() {
        requestAnimationFrame(barFrame);
    }

    function barEnded() {
        bar.hidden = true;
        // The pointer shows again (a bar out of sight hides it over the stage).
        delete stage.dataset.bar;
        // A show the bar or the keys moved, ended at its own end: Play again, and the address, begin at
        // the start again, not in the credits.
        if (writtenMs !== null && transport && transport.positionMs >= LAST_MS - 1500) writeAddress(null);
    }

    stage.addEventListener('pointermove', active);
    stage.addEventListener('pointerdown', active);
    bar.addEventListener('pointerenter', (event) => { if (event.pointerType === 'mouse') overBar = true; });
    bar.addEventListener('pointerleave', () => { overBar = false; });
    // A touch on a bar out of sight brings it, and does nothing else.
    bar.addEventListener('pointerdown', (event) => {
        swallowClick = event.pointerType !== 'mouse' && barShown === false;
        if (!swallowClick) return;
        event.stopPropagation();
        active();
    }, true);
    bar.addEventListener('click', (event) => {
        if (!swallowClick) return;
        swallowClick = false;
        event.stopPropagation();
        event.preventDefault();
    }, true);
    // Space is the show's key: on a focused bar button it steers the show once, not the button too.
    for (const button of [playPause, fullscreenButton]) {
        for (const kind of ['keydown', 'keyup']) {
            button.addEventListener(kind, (event) => { if (event.code === 'Space') event.preventDefault(); });
        }
    }
    window.addEventListener('keydown', (event) => {
        if (!transport || event.repeat || !STEERING_KEYS.has(event.code)) return;
        steered();
        // The bar is what the keys did, as the desktop's overlay is: it shows for its idle time.
        active();
    });

    playPause.addEventListener('click', () => {
        ask('toggle');
        canvas.focus();
    });

    timeline.addEventListener('pointerdown', (event) => {
        if (!transport || swallowClick || event.button !== 0) return;
        event.preventDefault();
        timeline.setPointerCapture(event.pointerId);
        timeline.classList.add('dragging');
        dragMs = msAt(event.clientX);
        showTip(dragMs);
        canvas.focus();
    });
    timeline.addEventListener('pointermove', (event) => {
        if (!transport) return;
        const ms = msAt(event.clientX);
        if (dragMs !== null) dragMs = ms;
        showTip(ms);
    });
    // A drag seeks once, where it is let go: the show never gets a queue of seeks.
    // A capture lost without a release (the element's capture taken away) seeks where the drag last was.
    const endDrag = (how) => (event) => {
        if (dragMs === null) return;
        const ms = how === 'release' ? msAt(event.clientX) : dragMs;
        dragMs = null;
        timeline.classList.remove('dragging');
        if (how !== 'cancel') seekTo(ms);
        if (event.pointerType !== 'mouse') tip.hidden = true;
    };
    timeline.addEventListener('pointerup', endDrag('release'));
    timeline.addEventListener('pointercancel', endDrag('cancel'));
    timeline.addEventListener('lostpointercapture', endDrag('lost'));
    timeline.addEventListener('pointerleave', () => { if (dragMs === null) tip.hidden = true; });

    // --- Playing. The sound may be resumed only within the click; the show starts at the next animation
    // frame, a task of its own: in WebKit resuming the sound alone holds the thread some 40 ms.
    // Module.ruloPlayMs keeps the longer of the two tasks.
    function play() {
        if (ended) {
            location.reload();
            return;
        }
        if (!module || body.dataset.state !== 'ready') return;
        const began = performance.now();
        playButton.disabled = true;
        setState('playing');
        fullscreenButton.hidden = false;
        canvas.focus();
        audioContext.resume().catch(() => {});
        watchSound();
        watchTransport();
        module.ruloPlayMs = performance.now() - began;
        requestAnimationFrame(startShow);
    }
    playButton.addEventListener('click', play);

    function startShow() {
        const began = performance.now();
        try {
            module.callMain(withPageDefaults(showArguments(location.search)));
        } catch (e) {
            // A normal end arrives through ruloEnded; anything thrown here is a fault of the module.
            if (e && e.name === 'ExitStatus') return;
            console.error(e);
            showMessage('The show stopped with an internal error:\n' + (e && e.message ? e.message : e),
                        'rulo_p', true);
            onEnded(-2);
        } finally {
            // The show's start-up runs in the frames after this one.
            module.ruloPlayMs = Math.max(module.ruloPlayMs, performance.now() - began);
        }
    }

    function toggleFullscreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(() => {});
        } else if (stage.requestFullscreen) {
            stage.requestFullscreen().then(() => {
                // Escape is the show's key: where the browser allows it, a press goes to the show and
                // holding it leaves full screen.
                if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
            }).catch((e) => console.warn('full screen refused: ' + e.message));
        }
        // The show keeps the keys, not the button.
        canvas.focus();
    }
    fullscreenButton.addEventListener('click', toggleFullscreen);
    if (!document.fullscreenEnabled) fullscreenButton.title = 'Full screen (not allowed here)';
})();

// The show's benchmark in a browser at 1024 x 768: plays the whole show from the site with bench=true and
// prints the "bench:" lines it ends with, the browser's version and the WebGL renderer it ran on.
//   node bench.mjs SITE_DIR [HOW]     HOW: swiftshader (headless Chromium, the default), gl (Chromium on the
//                                     system's OpenGL, see launchBrowser), firefox or webkit (in a window)
import path from 'node:path';
import { startServer, launchBrowser, openPage, waitForState, play, message, injectedScript } from './lib.mjs';

const [site, how = 'swiftshader'] = process.argv.slice(2);
if (!site || !['swiftshader', 'gl', 'firefox', 'webkit'].includes(how)) {
    console.error('usage: node bench.mjs SITE_DIR [swiftshader|gl|firefox|webkit]');
    process.exit(2);
}
const engine = ['firefox', 'webkit'].includes(how) ? how : 'chromium';
let status = 1;
let server = null, browser = null;
try {
    // When the first frame is drawn after the click: the first clear or draw call the show makes.
    const firstDraw = () => {
        window.benchTimes = {};
        document.addEventListener('click', () => { window.benchTimes.click ??= performance.now(); }, true);
        for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
            for (const name of ['clear', 'drawElements', 'drawArrays']) {
                const original = type?.prototype?.[name];
                if (!original) continue;
                type.prototype[name] = function (...args) {
                    if (window.benchTimes.click !== undefined) window.benchTimes.draw ??= performance.now();
                    return original.apply(this, args);
                };
            }
        }
    };
    server = await startServer(path.resolve(site), {}, { isolated: true, inject: engine === 'webkit' ? injectedScript(firstDraw) : null });
    browser = await launchBrowser({ engine, width: 1024, height: 768, angle: how === 'gl' ? 'gl' : 'swiftshader' });
    const { page, lines } = await openPage(browser, server.url, '?bench=true&xres=1024&yres=768&credits=false', firstDraw);
    console.log(`browser: ${await browser.version()}`);
    await play(page);
    const end = await waitForState(page, ['ended', 'failed'], 900);
    const bench = lines.filter((l) => /^bench: /.test(l.text)).map((l) => l.text);
    if (end !== 'ended') console.error(`bench.mjs: the show ended ${end}: ${JSON.stringify(await message(page))}`);
    else if (bench.length === 0) console.error('bench.mjs: the show printed no "bench:" lines');
    else status = 0;
    for (const line of bench) console.log(line);
    const renderer = await page.evaluate(() => {
        const gl = document.createElement('canvas').getContext('webgl');
        const info = gl?.getExtension('WEBGL_debug_renderer_info');
        return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
    });
    console.log(`renderer: ${renderer}`);
    const times = await page.evaluate(() => window.benchTimes);
    if (times.draw !== undefined) console.log(`first frame: ${((times.draw - times.click) / 1000).toFixed(2)} s after the click`);
} catch (e) {
    console.error(`bench.mjs: ${e?.message ?? e}`);
} finally {
    await browser?.close();
    await server?.close();
}
process.exit(status);

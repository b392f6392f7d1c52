// The show's benchmark in headless Chromium at 1024 x 768: plays the whole show from the site with
// bench=true and prints the "bench:" lines it ends with.
//   node bench.mjs SITE_DIR
import path from 'node:path';
import { startServer, launchBrowser, openPage, waitForState, play, message } from './lib.mjs';

const site = process.argv[2];
if (!site) {
    console.error('usage: node bench.mjs SITE_DIR');
    process.exit(2);
}
const server = await startServer(path.resolve(site));
const browser = await launchBrowser({ width: 1024, height: 768 });
let status = 1;
try {
    const { page, lines } = await openPage(browser, server.url, '?bench=true&xres=1024&yres=768&credits=false');
    await play(page);
    const end = await waitForState(page, ['ended', 'failed'], 900);
    const bench = lines.filter((l) => /^bench: /.test(l.text)).map((l) => l.text);
    if (end !== 'ended') console.error(`bench.mjs: the show ended ${end}: ${JSON.stringify(await message(page))}`);
    else if (bench.length === 0) console.error('bench.mjs: the show printed no "bench:" lines');
    else status = 0;
    for (const line of bench) console.log(line);
} catch (e) {
    console.error(`bench.mjs: ${e?.message ?? e}`);
} finally {
    await browser.close();
    await server.close();
}
process.exit(status);

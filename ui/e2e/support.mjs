// Runs the built page in Debian's chromium against the fake program: builds dist/ as shipped and the
// fake bridge as an init script, serves them on 127.0.0.1, and blocks every request to another address.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { build } from 'vite';

const uiRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const CHROMIUM = process.env.LUMENHAVEN_CHROMIUM ?? '/usr/bin/chromium';
// Runs side by side each name a folder of their own, so that one's screenshots do not overwrite another's.
export const artifactsDir = resolve(process.env.LUMENHAVEN_E2E_ARTIFACTS || join(uiRoot, 'e2e-artifacts'));

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

async function buildAll(outRoot) {
  const dist = join(outRoot, 'dist');
  const bridge = join(outRoot, 'bridge');
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({ root: uiRoot, mode: 'production', logLevel: 'silent', build: { outDir: dist, emptyOutDir: true } });
    await build({
      root: uiRoot,
      configFile: false,
      logLevel: 'silent',
      build: {
        outDir: bridge,
        emptyOutDir: true,
        target: 'chrome102',
        lib: {
          entry: join(uiRoot, 'src/testing/e2eBridge.ts'),
          formats: ['iife'],
          name: 'LumenhavenFakeBridge',
          fileName: () => 'fake-bridge.js',
        },
      },
    });
    // The tests' game library, lighting house and group scenarios, built from the sources the unit tests use,
    // for Node to import.
    await build({
      root: uiRoot,
      configFile: false,
      logLevel: 'silent',
      build: {
        outDir: join(outRoot, 'fixtures'),
        emptyOutDir: true,
        target: 'node20',
        lib: {
          entry: {
            library: join(uiRoot, 'src/testing/library.ts'),
            lighting: join(uiRoot, 'src/testing/fakeLighting.ts'),
            group: join(uiRoot, 'src/testing/groupFixtures.ts'),
            libraryModel: join(uiRoot, 'src/testing/libraryModel.ts'),
          },
          formats: ['es'],
          fileName: (_format, name) => `${name}.mjs`,
        },
      },
    });
  } finally {
    process.env.NODE_ENV = nodeEnv;
  }
  return {
    dist,
    bridgeScript: join(bridge, 'fake-bridge.js'),
    fixtures: ['library', 'lighting', 'libraryModel'].map((name) => join(outRoot, 'fixtures', `${name}.mjs`)),
    groupFixtures: join(outRoot, 'fixtures', 'group.mjs'),
  };
}

function serve(dist) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://127.0.0.1').pathname));
    let file = join(dist, path);
    // Unknown paths get the page, as the program's own file table does.
    if (!file.startsWith(dist) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      file = join(dist, 'index.html');
    }
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

/** Everything a page test needs; `close` stops it all. */
export async function startHarness() {
  const outRoot = mkdtempSync(join(tmpdir(), 'lh-e2e-'));
  const { dist, bridgeScript, fixtures: fixturePaths, groupFixtures: groupPath } = await buildAll(outRoot);
  /**
   * makeLibrary and lightingScenario with their constants, as in src/testing/library.ts and fakeLighting.ts,
   * and shownNames of src/testing/libraryModel.ts.
   */
  const modules = await Promise.all(fixturePaths.map((path) => import(pathToFileURL(path).href)));
  const fixtures = Object.assign({}, ...modules);
  /** The group, friends-playing and poll builders of src/testing/groupFixtures.ts. */
  const group = await import(pathToFileURL(groupPath).href);
  const server = await serve(dist);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
  mkdirSync(artifactsDir, { recursive: true });
  const blocked = [];

  /**
   * A fresh context with the scenario installed. `clipboard` grants clipboard reading and writing;
   * `hold` lists commands the fake program holds until the page calls release; `initScripts` run before the
   * page's own script, after the fake program (stubs of browser APIs).
   */
  async function openPage(
    scenario,
    { fakeClock = true, clipboard = false, hold = [], viewport, initScripts = [] } = {},
  ) {
    const context = await browser.newContext({
      locale: 'en-US',
      timezoneId: 'Europe/Berlin',
      ...(viewport ? { viewport } : {}),
    });
    if (clipboard) await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url });
    await context.route(
      (u) => !/^https?:\/\/(127\.0\.0\.1|localhost)(:|\/)/.test(u.href),
      (route) => {
        blocked.push(route.request().url());
        return route.abort();
      },
    );
    await context.addInitScript((s) => {
      window.__LH_SCENARIO__ = s;
    }, scenario);
    await context.addInitScript({ path: bridgeScript });
    if (hold.length > 0) {
      await context.addInitScript((names) => {
        for (const name of names) window.__LUMENHAVEN_IPC__.hold(name);
      }, hold);
    }
    for (const script of initScripts) await context.addInitScript(script);
    const page = await context.newPage();
    // The page's own scripts that have arrived, by path: the start-up script and the chunks fetched later.
    const scripts = new Set();
    page.on('requestfinished', (request) => {
      const path = new URL(request.url()).pathname;
      if (path.startsWith('/assets/') && path.endsWith('.js')) scripts.add(path);
    });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    if (fakeClock) await page.clock.install();
    await page.goto(url);
    return { page, context, errors, scripts };
  }

  return {
    url,
    blocked,
    fixtures,
    group,
    openPage,
    async close() {
      await browser.close();
      server.close();
      rmSync(outRoot, { recursive: true, force: true });
    },
  };
}

/** The fake program's call log, read from the page. */
export function calls(page, cmd) {
  return page.evaluate((c) => window.__LUMENHAVEN_IPC__.calls.filter((x) => x.cmd === c), cmd);
}

export async function screenshot(page, name) {
  await page.screenshot({ path: join(artifactsDir, `${name}.png`) });
}

/**
 * Waits until the frame's idle-time fetch has loaded every later screen's chunk (the Lounge's is the last it
 * asks for), so that opening one renders at once: React reveals a screen that waited for its chunk on a
 * timer, which a paused page clock would hold back.
 */
export async function laterChunksLoaded({ page, scripts }) {
  const arrived = () => Array.from(scripts).some((path) => path.startsWith('/assets/LoungeScreen-'));
  for (let waited = 0; !arrived(); waited += 50) {
    if (waited > 30_000) throw new Error('the later chunks did not arrive');
    await new Promise((r) => setTimeout(r, 50));
  }
  // The chunk has arrived; its module and the chain's last step run on the page's next turns.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
}

/**
 * Waits for `locator` under a paused page clock, stepping the clock a millisecond at a time. An answer that
 * arrives after the test's last step reaches the view only through the query library's zero-delay timer,
 * which a paused clock holds: on a loaded machine the answer can come that late. At most `limitMs` of page
 * time passes.
 */
export async function stepUntilShown(page, locator, limitMs = 500) {
  for (let stepped = 0; !(await locator.isVisible()); stepped += 1) {
    if (stepped >= limitMs) throw new Error(`not shown within ${limitMs} ms of page time: ${locator}`);
    await page.clock.runFor(1);
  }
}

/**
 * Stops the page clock a moment ahead of the page's own time, so that from here on it moves only when a test
 * steps it. On a loaded machine the page's time can pass the chosen moment before the pause lands; then the
 * pause is tried again from the newer time.
 */
export async function pauseClock(page) {
  for (let attempt = 0; ; attempt++) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + 500);
      return;
    } catch (error) {
      if (attempt >= 5 || !String(error).includes('past')) throw error;
    }
  }
}

/**
 * Presses `key` until `done()` holds, and gives the number of presses. A screen takes keys only once its handler
 * has registered, in an effect after its first paint; a press before then is lost, and on a busy machine that
 * effect can come late. A handled key is rendered before the press returns, so a press is repeated only when the
 * one before it changed nothing. Fails after `limitMs` saying that `what` never happened.
 */
export async function pressUntil(page, key, done, what, limitMs = 60_000) {
  const deadline = Date.now() + limitMs;
  for (let presses = 1; ; presses++) {
    await page.keyboard.press(key);
    if (await done()) return presses;
    if (Date.now() > deadline) throw new Error(`${what}: not seen after ${presses} presses of ${key} in ${limitMs} ms`);
    // The page's next frame, so that its effects get their turn before the next press.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
}

// Lounge theme figures in headless chromium against the fake program, 5,000 games: each theme's first paint
// after the menu switches to it, a focus step to the painted frame in every theme (p50/p95), one ribbon frame
// at 1920 × 1080 and at 3840 × 2160 with pixel ratio 2, and cloth extraction per cover. Beside the wall time
// of a step, the engine's thread time per step (script, style, layout and paint, compositing, raster and
// drawing the frame, from a trace), which a loaded machine stretches far less. Prints figures; asserts nothing.
import { loadavg } from 'node:os';
import { moduleScript } from './moduleScript.mjs';
import { signedInWithLibrary } from './scenarios.mjs';
import { startHarness } from './support.mjs';

const steps = Number(process.env.STEPS ?? 40);
const quantile = (xs, q) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const THEMES = [
  ['grid', 'Grid', '.grid-theme', '.grid-tile.focused'],
  ['mediabar', 'Media bar', '.mediabar-theme', '.mediabar-entry.focused'],
  ['shelf', 'Game shelf', '.shelf-theme', '.shelf-case.focused'],
  ['bookshelf', 'Bookshelf', '.bookshelf-theme', '.book.pulled'],
];

/** Presses a key and resolves with the time until the frame after the focus moved. */
function stepToFrame(page, key, focusedSelector) {
  return page.evaluate(
    ([k, selector]) =>
      new Promise((resolve) => {
        const before = document.querySelector(selector);
        const t0 = performance.now();
        const seen = new MutationObserver(() => {
          if (document.querySelector(selector) === before) return;
          seen.disconnect();
          requestAnimationFrame(() => resolve(performance.now() - t0));
        });
        seen.observe(document.body, { attributes: true, childList: true, subtree: true });
        document.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
      }),
    [key, focusedSelector],
  );
}

/**
 * Runs `steps` under a trace and gives the thread time per step by thread kind: the top-level tasks' CPU
 * time on the page's main thread, its compositor, the raster workers and the display compositor.
 */
async function threadTimePerStep(page, steps) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { categories: 'toplevel,__metadata', transferMode: 'ReportEvents' });
  const wall = await steps();
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const names = new Map();
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
  const kinds = { CrRendererMain: 'main', Compositor: 'compositor', VizCompositorThread: 'display' };
  const totals = { main: 0, compositor: 0, raster: 0, display: 0 };
  const ends = new Map();
  for (const e of events.filter((e) => e.ph === 'X' && e.tdur).sort((a, b) => a.ts - b.ts)) {
    const thread = `${e.pid}:${e.tid}`;
    // Only the outermost task of a thread counts; a nested one is inside its time already.
    if (e.ts < (ends.get(thread) ?? 0)) continue;
    ends.set(thread, e.ts + e.dur);
    const name = names.get(thread) ?? '';
    const kind = kinds[name] ?? (/^(ThreadPoolForegroundWorker|CompositorTileWorker)/.test(name) ? 'raster' : null);
    if (kind) totals[kind] += e.tdur / 1000;
  }
  return { wall, totals };
}

const harness = await startHarness();
const ribbon = await moduleScript('../src/features/lounge/themes/mediabar/ribbon.ts', 'LoungeRibbon');
const cloth = await moduleScript('../src/features/lounge/themes/bookshelf/clothColour.ts', 'LoungeCloth');
try {
  console.log(`load average at start: ${loadavg()[0].toFixed(1)}`);
  const scenario = signedInWithLibrary(harness.fixtures.makeLibrary(5000), {
    settings: {
      onboarding_completed: true,
      auto_update_check: false,
      big_screen_on_start: true,
      big_screen_theme: 'bookshelf',
    },
  });
  const { page, context } = await harness.openPage(scenario, {
    fakeClock: false,
    viewport: { width: 1920, height: 1080 },
  });
  await page.locator('.bookshelf-theme').waitFor({ timeout: 180_000 });
  for (const [, label, root, focused] of THEMES) {
    await page.keyboard.press('m');
    const item = page.getByRole('menu').getByRole('menuitem', { name: /^Theme: / });
    await item.waitFor({ timeout: 60_000 });
    // The menu item shows the current theme; choosing it writes the next one in the cycle. It is clicked in
    // the page, so the figure holds no wait of the driver's own (its checks that the item stands still).
    const painted = page.evaluate(
      (selector) =>
        new Promise((resolve) => {
          const seen = new MutationObserver(() => {
            if (!document.querySelector(selector)) return;
            seen.disconnect();
            requestAnimationFrame(() => resolve(performance.now() - t0));
          });
          seen.observe(document.body, { childList: true, subtree: true });
          const button = [...document.querySelectorAll('[role=menuitem]')].find((b) => /^Theme: /.test(b.textContent));
          const t0 = performance.now();
          button.click();
        }),
      root,
    );
    console.log(`${label}: first paint after the switch ${(await painted).toFixed(0)} ms`);
    await page.keyboard.press('Escape');
    await page.getByRole('menu').waitFor({ state: 'detached' });
    await page.waitForTimeout(500);
    // The media bar and the bookshelf move along lists and shelves; right and down cover the others.
    const key = label === 'Media bar' ? 'ArrowDown' : 'ArrowRight';
    const { wall: times, totals } = await threadTimePerStep(page, async () => {
      const out = [];
      for (let i = 0; i < steps; i++) out.push(await stepToFrame(page, key, focused));
      return out;
    });
    console.log(
      `${label}: focus step to painted frame p50 ${quantile(times, 0.5).toFixed(1)} ms, p95 ${quantile(times, 0.95).toFixed(1)} ms over ${steps} steps`,
    );
    const perStep = Object.entries(totals).map(([kind, ms]) => `${kind} ${(ms / steps).toFixed(1)}`);
    const all = Object.values(totals).reduce((a, b) => a + b, 0) / steps;
    console.log(`${label}: thread time per step ${all.toFixed(1)} ms (${perStep.join(', ')})`);
  }
  await context.close();

  const bare = await harness.openPage({}, { fakeClock: false, initScripts: [ribbon, cloth] });
  for (const [w, h, ratio] of [
    [1920, 1080, 1],
    [3840, 2160, 2],
  ]) {
    const times = await bare.page.evaluate(
      ([width, height, dpr]) => {
        const canvas = document.createElement('canvas');
        canvas.width = width * dpr;
        canvas.height = height * dpr;
        const ctx = canvas.getContext('2d');
        const colours = { top: '#075985', bottom: '#0c4a6e', accent: '#bae6fd' };
        // Two seconds of frames; the first few, which set the canvas up, are left out as the running loop
        // pays them once.
        const out = [];
        for (let i = 0; i < 125; i++) {
          const t0 = performance.now();
          ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
          window.LoungeRibbon.paintRibbons(ctx, width, height, i / 60, colours);
          ctx.getImageData(0, 0, 1, 1);
          out.push(performance.now() - t0);
        }
        return out.slice(5);
      },
      [w, h, ratio],
    );
    console.log(
      `ribbon frame ${w} × ${h} at DPR ${ratio}: p50 ${quantile(times, 0.5).toFixed(2)} ms, p95 ${quantile(times, 0.95).toFixed(2)} ms`,
    );
  }
  const clothTimes = await bare.page.evaluate(async () => {
    const out = [];
    for (let i = 0; i < 20; i++) {
      const source = document.createElement('canvas');
      source.width = 600;
      source.height = 900;
      const ctx = source.getContext('2d');
      const gradient = ctx.createLinearGradient(0, 0, 600, 900);
      gradient.addColorStop(0, `hsl(${i * 17} 70% 40%)`);
      gradient.addColorStop(1, '#222');
      ctx.fillStyle = gradient;
      ctx.fillRect(0, 0, 600, 900);
      const url = source.toDataURL('image/png');
      const t0 = performance.now();
      await window.LoungeCloth.clothFor(url);
      out.push(performance.now() - t0);
    }
    return out;
  });
  console.log(
    `cloth extraction per 600 × 900 cover (load, draw at 24 × 36, extract): p50 ${quantile(clothTimes, 0.5).toFixed(2)} ms, p95 ${quantile(clothTimes, 0.95).toFixed(2)} ms`,
  );
  await bare.context.close();
} finally {
  await harness.close();
}

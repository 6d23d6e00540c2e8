// Figures of the Updates overlay in headless chromium against the fake program, with 200 pending entries and
// 50 of them in Steam's download queue, changing every second: the main-thread time of one 1-second tick
// (the downloads answer merged and drawn) and the overlay's first paint. Prints figures; asserts nothing.
import { loadavg } from 'node:os';
import { startHarness } from './support.mjs';
import { ada } from './scenarios.mjs';

const GIB = 1073741824;
const ENTRIES = 200;
const ITEMS = 50;
const TICKS = Number(process.env.TICKS ?? 60);
const runs = Number(process.env.RUNS ?? 5);

function installed() {
  const games = [];
  for (let i = 0; i < ENTRIES; i++) {
    games.push({
      app_id: 1000 + i,
      name: `Game ${String(i).padStart(3, '0')}`,
      size_bytes: 1,
      state_flags: 6,
      last_updated: null,
      fully_installed: true,
      build_id: null,
      last_played: null,
      bytes_to_download: (1 + (i % 7)) * GIB,
      bytes_downloaded: null,
    });
  }
  return games;
}

/** Tick t of the queue: item 0 downloads, the rest wait in line; every item's progress moves by one percent. */
function downloadsAt(t) {
  const items = [];
  for (let i = 0; i < ITEMS; i++) {
    const percent = (t + i) % 100;
    items.push({
      appId: 1000 + i,
      active: i === 0,
      paused: false,
      completed: false,
      queueIndex: i,
      downloadedBytes: Math.round((GIB * percent) / 100),
      totalBytes: GIB,
      percent,
      etaSeconds: null,
    });
  }
  return {
    overview: {
      appId: 1000,
      phase: 'Downloading',
      paused: false,
      networkBytesPerSecond: 10_000_000 + t,
      discBytesPerSecond: 0,
      percent: t % 100,
      etaSeconds: 100 + t,
    },
    items,
  };
}

const scenario = {
  apiKeyPresent: true,
  user: ada,
  settings: { onboarding_completed: true, auto_update_check: false },
  installed: installed(),
  directStatus: [{ enabled: true, marker: true, connected: true, steamRunning: true }],
  downloads: Array.from({ length: TICKS + 10 }, (_, t) => downloadsAt(t)),
  speedLatest: { mbps: 100, measured_at: 1 },
};

// The page's own timers stand still under the paused clock; the settling wait is this script's.
const settle = () => new Promise((r) => setTimeout(r, 30));

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

async function firstPaint(harness) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const { page, context } = await harness.openPage(scenario, { fakeClock: false });
    await page.getByRole('button', { name: /^Updates, 200 pending/ }).waitFor();
    // From the click to the frame after the first rows are in the document (only those near the view are).
    times.push(
      await page.evaluate(
        (n) =>
          new Promise((resolve) => {
            const start = performance.now();
            document.querySelector('button[aria-label^="Updates"]').click();
            const check = () => {
              if (document.querySelector(`.update-row[aria-setsize="${n}"]`) !== null)
                requestAnimationFrame(() => resolve(performance.now() - start));
              else requestAnimationFrame(check);
            };
            requestAnimationFrame(check);
          }),
        ENTRIES,
      ),
    );
    await context.close();
  }
  return times.sort((a, b) => a - b);
}

/** Main-thread figures in ms: wall time inside tasks, and the thread's CPU time (steadier on a busy machine). */
async function mainThread(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const ms = (name) => metrics.find((m) => m.name === name).value * 1000;
  return {
    task: ms('TaskDuration'),
    cpu: ms('ThreadTime'),
    script: ms('ScriptDuration'),
    layout: ms('LayoutDuration'),
    style: ms('RecalcStyleDuration'),
  };
}

const minus = (a, b) => Object.fromEntries(Object.keys(a).map((k) => [k, a[k] - b[k]]));

/** One tick: the page clock moves a second, the downloads answer arrives, and the rows are redrawn. */
async function tick(page, cdp, asked) {
  const before = await mainThread(cdp);
  await page.clock.runFor(1000);
  await settle();
  // Polled slowly so that the waiting adds little to the figure.
  await page.waitForFunction(
    (n) =>
      window.__LUMENHAVEN_IPC__.calls.filter((c) => c.cmd === 'steam_downloads_get').length > n &&
      window.__touched.size > 0,
    asked,
    { polling: 50 },
  );
  await settle();
  return minus(await mainThread(cdp), before);
}

async function ticks(harness) {
  const { page, context } = await harness.openPage(scenario);
  await page.getByRole('button', { name: /^Updates, 200 pending/ }).waitFor();
  await page.clock.pauseAt(Date.now() + 60_000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  // The same second of page clock and the same waiting, with the overlay closed: the cost of the harness and
  // of the frame's own watches, to be read beside the figure.
  const baseline = [];
  for (let t = 0; t < 10; t++) {
    const before = await mainThread(cdp);
    await page.clock.runFor(1000);
    await settle();
    await page.evaluate(() => window.__LUMENHAVEN_IPC__.calls.filter((c) => c.cmd === 'steam_downloads_get').length);
    await settle();
    baseline.push(minus(await mainThread(cdp), before));
  }
  await page.getByRole('button', { name: /^Updates, 200 pending/ }).click();
  await page.locator(`.update-row[aria-setsize="${ENTRIES}"]`).first().waitFor();
  const mounted = await page.locator('.update-row').count();
  // Count the rows touched per tick: a row whose entry did not change must not be redrawn.
  await page.evaluate(() => {
    window.__touched = new Set();
    new MutationObserver((records) => {
      for (const r of records) {
        const row = (r.target.nodeType === 1 ? r.target : r.target.parentElement)?.closest('.update-row');
        if (row) window.__touched.add(row);
      }
    }).observe(document.querySelector('.updates-list'), {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
    });
  });
  const calls = () =>
    page.evaluate(() => window.__LUMENHAVEN_IPC__.calls.filter((c) => c.cmd === 'steam_downloads_get').length);
  const tickTimes = [];
  const touched = [];
  for (let t = 0; t < TICKS + 1; t++) {
    const asked = await calls();
    await page.evaluate(() => window.__touched.clear());
    const figures = await tick(page, cdp, asked);
    const rows = await page.evaluate(() => window.__touched.size);
    // The first tick also sees the art tiles of the first paint give up on their blocked images.
    if (t === 0) continue;
    tickTimes.push(figures);
    touched.push(rows);
  }
  await context.close();
  return { tickTimes, baseline, touched, mounted };
}

const harness = await startHarness();
try {
  const paint = await firstPaint(harness);
  console.log(
    `overlay first paint, ${ENTRIES} entries: median ${quantile(paint, 0.5).toFixed(1)} ms, min ${paint[0].toFixed(1)} ms over ${runs} runs`,
  );
  const { tickTimes, baseline, touched, mounted } = await ticks(harness);
  const line = (samples, key) => {
    const sorted = samples.map((x) => x[key]).sort((a, b) => a - b);
    return `p50 ${quantile(sorted, 0.5).toFixed(2)} ms, p95 ${quantile(sorted, 0.95).toFixed(2)} ms`;
  };
  console.log(`one 1-second tick, ${ENTRIES} entries, ${ITEMS} items changing, over ${TICKS} ticks:`);
  console.log(`  main-thread CPU ${line(tickTimes, 'cpu')}; time in tasks ${line(tickTimes, 'task')}`);
  console.log(
    `  of which script ${line(tickTimes, 'script')}; style ${line(tickTimes, 'style')}; layout ${line(tickTimes, 'layout')}`,
  );
  console.log(
    `  the same second with the overlay closed: CPU ${line(baseline, 'cpu')}; time in tasks ${line(baseline, 'task')}`,
  );
  console.log(`  rows in the document: ${mounted} of ${ENTRIES}; rows redrawn per tick: ${touched.join(' ')}`);
  console.log(
    `load average: ${loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')}`,
  );
} finally {
  await harness.close();
}

// Library figures of the built page in headless chromium against the fake program, with 5,000 owned games
// (metadata for each) and 400 store tags. Every time is taken inside the page, from the event to the
// frame after the change is painted. Then a quiet minute (IDLE_SECONDS) in the list and covers views: the
// renderer's main-thread time, how often the games' list changed and the calls the page made. Only the
// entries near the view are in the document; the figures also give how many.
// Prints figures; asserts nothing.
import { loadavg } from 'node:os';
import { startHarness } from './support.mjs';
import { ada } from './scenarios.mjs';

const runs = Number(process.env.RUNS ?? 5);
const idleSeconds = Number(process.env.IDLE_SECONDS ?? 60);
const harness = await startHarness();

/** In the page: resolves with the time after the frame that follows `ready()` turning true. */
const PAINT_HELPER = () => {
  window.__afterPaint = (ready) =>
    new Promise((resolve) => {
      const check = () => {
        if (!ready()) return requestAnimationFrame(check);
        // The frame after the DOM change has painted once the next task after rAF runs.
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
      };
      check();
    });
};

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * 0.95) - 1)];
const show = (name, xs) =>
  console.log(
    `${name}: p50 ${median(xs).toFixed(1)} ms, p95 ${p95(xs).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms over ${xs.length}`,
  );

const fixture = harness.fixtures.makeLibrary(5000, { tagCount: 400, now: Math.floor(Date.now() / 1000) });
const TOTAL = fixture.library.games.length + fixture.battlenet.length;
const base = {
  apiKeyPresent: true,
  user: ada,
  settings: { onboarding_completed: true, auto_update_check: false, play_sync_enabled: true },
  ...fixture,
};

async function openLibrary(settings = {}, hold = ['library_get']) {
  const opened = await harness.openPage(
    { ...base, settings: { ...base.settings, ...settings } },
    { fakeClock: false, hold },
  );
  await opened.page.evaluate(PAINT_HELPER);
  return opened;
}

/** Data answered → first paint of the tab's games in the given view. */
async function firstPaint(view, selector) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const { page, context } = await openLibrary({ library_view_mode: view });
    await page.getByRole('status', { name: 'Loading library' }).waitFor();
    times.push(
      await page.evaluate(async (sel) => {
        const t0 = performance.now();
        window.__LUMENHAVEN_IPC__.release('library_get');
        return (await window.__afterPaint(() => document.querySelector(sel) !== null)) - t0;
      }, selector),
    );
    await context.close();
  }
  return times;
}

const BUSY_METRICS = ['TaskDuration', 'ScriptDuration', 'LayoutDuration', 'RecalcStyleDuration'];

/**
 * The Library left alone for `idleSeconds` with real timers, every game mounted and the fake program
 * answering the page's polls: the renderer's main-thread time from Performance.getMetrics, how often the
 * games' container changed (MutationObserver callbacks, one per commit that touched it, and their records)
 * and the calls the page made meanwhile.
 */
async function idleFigures(view, selector) {
  const { page, context } = await openLibrary({ library_view_mode: view }, []);
  await page.waitForFunction(
    ([sel, total]) =>
      document.querySelector(sel) !== null &&
      document.querySelector('.library-count')?.textContent === `${total} of ${total}`,
    [selector, TOTAL],
    { timeout: 60_000 },
  );
  // Let the metadata, tags and estimates settle before the quiet minute starts.
  await page.waitForTimeout(3000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.evaluate((sel) => {
    window.__listChanges = { callbacks: 0, records: 0 };
    const list = document.querySelector(sel).closest('[role="list"]');
    new MutationObserver((records) => {
      window.__listChanges.callbacks += 1;
      window.__listChanges.records += records.length;
    }).observe(list, { subtree: true, childList: true, attributes: true, characterData: true });
  }, selector);
  const read = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.filter((m) => BUSY_METRICS.includes(m.name)).map((m) => [m.name, m.value]));
  };
  const callsBefore = await page.evaluate(() => window.__LUMENHAVEN_IPC__.calls.length);
  const before = await read();
  await page.waitForTimeout(idleSeconds * 1000);
  const after = await read();
  const mounted = await page.evaluate((sel) => document.querySelectorAll(sel).length, selector);
  console.log(`${view}: ${mounted} of ${TOTAL} entries in the document`);
  const { changes, calls } = await page.evaluate((from) => {
    const counted = {};
    for (const call of window.__LUMENHAVEN_IPC__.calls.slice(from)) counted[call.cmd] = (counted[call.cmd] ?? 0) + 1;
    return { changes: window.__listChanges, calls: counted };
  }, callsBefore);
  const busy = BUSY_METRICS.map((name) => `${name} ${((after[name] - before[name]) * 1000).toFixed(1)} ms`).join(', ');
  const share = (((after.TaskDuration - before.TaskDuration) / idleSeconds) * 100).toFixed(2);
  console.log(`idle ${idleSeconds} s, ${view}: ${busy} (${share} % of one core)`);
  console.log(
    `idle ${idleSeconds} s, ${view}: list changed in ${changes.callbacks} callbacks, ${changes.records} records; calls ${Object.entries(
      calls,
    )
      .map(([cmd, n]) => `${cmd} ×${n}`)
      .join(', ')}`,
  );
  await context.close();
}

try {
  show('data → list first paint', await firstPaint('list', '.game-row'));
  show('data → covers first paint', await firstPaint('covers', '.cover-tile'));

  const { page, context } = await openLibrary({}, []);
  await page.locator('.game-row').first().waitFor();
  // Let the metadata, tags and estimates settle before measuring interactions.
  await page.waitForTimeout(1500);

  const keystrokes = [];
  for (const text of [
    'p',
    'po',
    'por',
    'port',
    'porta',
    'portal',
    'porta',
    'port',
    'por',
    'po',
    'p',
    '',
    'q',
    'qu',
    'que',
    'ques',
    'quest',
    'ques',
    'qu',
    '',
  ]) {
    keystrokes.push(
      await page.evaluate(async (value) => {
        const input = document.querySelector('input[type="search"]');
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
        const t0 = performance.now();
        setter.call(input, value);
        // React handles the input event as a discrete update: the list is in the document when this returns.
        input.dispatchEvent(new Event('input', { bubbles: true }));
        return (await window.__afterPaint(() => true)) - t0;
      }, text),
    );
  }
  show('search keystroke → list painted', keystrokes);

  await page.getByRole('button', { name: 'Filters' }).click();
  const toggles = [];
  for (let i = 0; i < 20; i++) {
    toggles.push(
      await page.evaluate(
        async (index) => {
          const boxes = document.querySelectorAll('.filter-panel input[type="checkbox"]');
          const box = boxes[index % 4];
          const t0 = performance.now();
          box.click();
          return (await window.__afterPaint(() => true)) - t0;
        },
        Math.floor(i / 2),
      ),
    );
  }
  show('filter toggle → list painted', toggles);
  await page.keyboard.press('Escape');

  const sorts = [];
  const order = ['Last played', 'Playtime', 'Name'];
  for (let i = 0; i < 20; i++) {
    const next = order[i % 3];
    await page.locator('.library-toolbar button[aria-label^="Sort by "]').click();
    sorts.push(
      await page.evaluate(async (label) => {
        const item = Array.from(document.querySelectorAll('[role="menuitemradio"]')).find((n) =>
          n.textContent.startsWith(label),
        );
        const t0 = performance.now();
        item.click();
        return (
          (await window.__afterPaint(() => document.querySelector(`button[aria-label="Sort by ${label}"]`) !== null)) -
          t0
        );
      }, next),
    );
  }
  show('sort change → list painted', sorts);

  const opens = [];
  for (let i = 0; i < 20; i++) {
    opens.push(
      await page.evaluate(async (index) => {
        const rows = document.querySelectorAll('.game-row');
        const t0 = performance.now();
        rows[index % rows.length].click();
        return (await window.__afterPaint(() => document.querySelector('[role="dialog"]') !== null)) - t0;
      }, i),
    );
    await page.keyboard.press('Escape');
    await page.locator('[role="dialog"]').waitFor({ state: 'detached' });
  }
  show('row click → dialog painted', opens);
  await context.close();

  // Stats: 500 installed games (from a 1,500-game library) and 10 machines.
  const statsFixture = harness.fixtures.makeLibrary(1500, { tagCount: 400, now: Math.floor(Date.now() / 1000) });
  const machines = {
    this_client_id: 'client-0',
    machines: Array.from({ length: 10 }, (_, m) => ({
      client_id: `client-${m}`,
      machine_name: `Machine ${m}`,
      platform: ['windows', 'macos', 'steamos', 'linux'][m % 4],
      updated_at: Math.floor(Date.now() / 1000) - m * 4000,
      games: statsFixture.library.games
        .slice(m * 20, m * 20 + 20)
        .map((g) => ({ app_id: g.app_id, last_played: g.last_played ?? 0 })),
    })),
  };
  const statsTimes = [];
  for (let i = 0; i < runs; i++) {
    const opened = await harness.openPage(
      { ...base, ...statsFixture, machines, settings: { ...base.settings, home_active_tab: 'stats' } },
      { fakeClock: false, hold: ['installed_games_get'] },
    );
    await opened.page.evaluate(PAINT_HELPER);
    await opened.page.getByRole('status', { name: 'Loading library' }).waitFor();
    statsTimes.push(
      await opened.page.evaluate(async () => {
        const t0 = performance.now();
        window.__LUMENHAVEN_IPC__.release('installed_games_get');
        return (await window.__afterPaint(() => document.querySelector('.machine-card') !== null)) - t0;
      }),
    );
    await opened.context.close();
  }
  show(`Stats, ${statsFixture.installed.length} installed and 10 machines: data → first paint`, statsTimes);
  if (idleSeconds > 0) {
    await idleFigures('list', '.game-row');
    await idleFigures('covers', '.cover-tile');
  }
  console.log(
    `load average at the end: ${loadavg()
      .map((x) => x.toFixed(2))
      .join(' ')}`,
  );
} finally {
  await harness.close();
}

// Figures of the settings overlay in headless chromium against the fake program: the time from the
// "Settings" click to the Account section painted with every query cached, and the main-thread time of one
// 3-second Remote poll round with 20 paired devices. Prints figures; asserts nothing.
import { startHarness } from './support.mjs';
import { ada } from './scenarios.mjs';

const runs = Number(process.env.RUNS ?? 15);
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const devices = (round) =>
  Array.from({ length: 20 }, (_, i) => ({
    id: `d${i}`,
    name: `Phone ${i}`,
    platform: i % 2 ? 'ios' : 'android',
    pairedAt: 1_700_000_000,
    lastSeenAt: 1_700_000_000 + round,
  }));

const scenario = {
  apiKeyPresent: true,
  user: ada,
  settings: { onboarding_completed: true, auto_update_check: false },
  library: { games: [], fetched_at: 1_700_000_000, source: 'cache' },
  remote: {
    status: { enabled: true, running: true, port: 47990, addresses: ['192.168.1.20'], connected: 2, error: null },
    devices: devices(0),
  },
};

async function openTime(harness) {
  const { page, context } = await harness.openPage(scenario, { fakeClock: false });
  await page.getByRole('tab', { name: 'Library' }).waitFor();
  const times = [];
  // The first opening fills the cache; the measured ones find every query there.
  for (let i = 0; i <= runs; i++) {
    await page.getByRole('button', { name: /Ada/ }).click();
    const ms = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const item = [...document.querySelectorAll('[role="menuitem"]')].find((e) => e.textContent === 'Settings');
          const start = performance.now();
          item.click();
          const painted = () => {
            const about = document.querySelector('[role="tabpanel"]')?.textContent ?? '';
            if (about.includes('v0.6.0') && about.includes('Updated')) {
              requestAnimationFrame(() => resolve(performance.now() - start));
            } else requestAnimationFrame(painted);
          };
          painted();
        }),
    );
    if (i > 0) times.push(ms);
    await page.keyboard.press('Escape');
    await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor({ state: 'detached' });
  }
  await context.close();
  console.log(
    `settings open to Account painted, cached: median ${median(times).toFixed(1)} ms, min ${Math.min(...times).toFixed(1)} ms over ${runs} openings`,
  );
}

async function pollRound(harness, section, changing) {
  const { page, context } = await harness.openPage(scenario);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.getByRole('tab', { name: 'Library' }).waitFor();
  await page.getByRole('button', { name: /Ada/ }).click();
  await page.getByRole('menuitem', { name: 'Settings' }).click();
  await page.getByRole('tablist', { name: 'Settings sections' }).getByRole('tab', { name: section }).click();
  if (section === 'Remote') await page.getByText('Phone 19', { exact: true }).waitFor();
  await page.clock.pauseAt(Date.now() + 60_000);
  const taskSeconds = async () =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const pollCalls = () =>
    page.evaluate(() => window.__LUMENHAVEN_IPC__.calls.filter((c) => c.cmd.startsWith('remote_')).length);
  const callsBefore = await pollCalls();
  const rounds = [];
  for (let i = 1; i <= runs; i++) {
    if (changing) {
      await page.evaluate((list) => {
        window.__LUMENHAVEN_IPC__.state.remote.nextDevices = [list];
      }, devices(i));
    }
    const before = await taskSeconds();
    await page.clock.runFor(3000);
    // The paused clock also holds the cache's notification timers and animation frames: step past them.
    for (let k = 0; k < 3; k++) await page.clock.runFor(20);
    rounds.push((await taskSeconds()) - before);
  }
  const callsPerRound = ((await pollCalls()) - callsBefore) / runs;
  await context.close();
  return { ms: rounds.map((s) => s * 1000), callsPerRound };
}

const harness = await startHarness();
try {
  await openTime(harness);
  const idle = await pollRound(harness, 'Privacy', false);
  const same = await pollRound(harness, 'Remote', false);
  const changed = await pollRound(harness, 'Remote', true);
  const line = (name, { ms, callsPerRound }) =>
    `${name}: median ${median(ms).toFixed(2)} ms, max ${Math.max(...ms).toFixed(2)} ms, ${callsPerRound} remote calls a round`;
  console.log(`main-thread task time per 3 s round (${runs} rounds, 20 paired devices, includes the clock step):`);
  console.log(`  ${line('Privacy shown, no Remote polls (baseline)', idle)}`);
  console.log(`  ${line('Remote shown, equal answers', same)}`);
  console.log(`  ${line('Remote shown, every device list changed', changed)}`);
} finally {
  await harness.close();
}

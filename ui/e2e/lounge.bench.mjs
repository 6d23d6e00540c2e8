// Lounge figures in headless chromium against the fake program: preparing each sound set (rendering and
// copying into Web Audio buffers), the time from F11 to the Lounge layer painted over a 5,000-game library
// with its lists computed, and the main thread's CPU time over a quiet minute of the desktop frame with and
// without a Gamepad API for the poller. Prints figures; asserts nothing.
import { loadavg } from 'node:os';
import { moduleScript } from './moduleScript.mjs';
import { signedInWithLibrary } from './scenarios.mjs';
import { startHarness } from './support.mjs';

const runs = Number(process.env.RUNS ?? 5);
const idleSeconds = Number(process.env.IDLE_SECONDS ?? 60);
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const harness = await startHarness();
// The page's sound module as a script of its own, so the benchmark calls the real prepareSounds.
const sound = await moduleScript('../src/sound/playback.ts', 'LoungeSound');
try {
  console.log(`load average at start: ${loadavg()[0].toFixed(1)}`);
  {
    const { page, context } = await harness.openPage({}, { fakeClock: false, initScripts: [sound] });
    for (const set of ['wood', 'glass', 'air']) {
      const times = [];
      for (let i = 0; i < runs; i++) {
        times.push(
          await page.evaluate((s) => {
            window.LoungeSound.resetSounds();
            const t0 = performance.now();
            window.LoungeSound.prepareSounds(s);
            return performance.now() - t0;
          }, set),
        );
      }
      console.log(
        `prepareSounds ${set}: median ${median(times).toFixed(1)} ms, min ${Math.min(...times).toFixed(1)} ms over ${runs} runs`,
      );
    }
    await context.close();
  }

  {
    const times = [];
    for (let i = 0; i < runs; i++) {
      const { page, context } = await harness.openPage(signedInWithLibrary(harness.fixtures.makeLibrary(5000)), {
        fakeClock: false,
      });
      await page.getByRole('tab', { name: 'Library' }).waitFor();
      await page.evaluate(() => new Promise((r) => setTimeout(r, 500)));
      const opened = page.evaluate(
        () =>
          new Promise((resolve) => {
            const seen = new MutationObserver(() => {
              if (!document.querySelector('.lounge-layer')) return;
              seen.disconnect();
              requestAnimationFrame(() => resolve(performance.now()));
            });
            seen.observe(document.body, { childList: true, subtree: true });
            window.__f11At = performance.now();
            document.dispatchEvent(new KeyboardEvent('keydown', { key: 'F11', bubbles: true, cancelable: true }));
          }),
      );
      const paintedAt = await opened;
      times.push(paintedAt - (await page.evaluate(() => window.__f11At)));
      await context.close();
    }
    console.log(
      `F11 to the Lounge painted, 5,000 games: median ${median(times).toFixed(0)} ms, min ${Math.min(...times).toFixed(0)} ms over ${runs} runs`,
    );
  }

  const idle = async (name, initScripts) => {
    const { page, context } = await harness.openPage(signedInWithLibrary(harness.fixtures.makeLibrary(200)), {
      fakeClock: false,
      initScripts,
    });
    await page.getByRole('tab', { name: 'Library' }).waitFor();
    await page.evaluate(() => new Promise((r) => setTimeout(r, 2000)));
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const cpu = async () =>
      (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value;
    const before = await cpu();
    await page.evaluate((s) => new Promise((r) => setTimeout(r, s * 1000)), idleSeconds);
    const share = ((await cpu()) - before) / idleSeconds;
    console.log(`${name}: main thread CPU ${(share * 100).toFixed(2)} % of one core over ${idleSeconds} s`);
    await context.close();
    return share;
  };
  const withPoller = await idle('desktop frame, gamepad poller running', []);
  const withoutPoller = await idle('desktop frame, no Gamepad API', [
    () => {
      delete Navigator.prototype.getGamepads;
    },
  ]);
  console.log(`the poller adds ${((withPoller - withoutPoller) * 100).toFixed(2)} % of one core`);
} finally {
  await harness.close();
}

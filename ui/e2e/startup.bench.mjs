// Start-up figures of the built page in headless chromium against the fake program: time from navigation
// to the first gate painted, and to the frame with a 5,000-game library. Prints figures; asserts nothing.
import { signedInWithLibrary } from './scenarios.mjs';
import { startHarness } from './support.mjs';

const runs = Number(process.env.RUNS ?? 5);
const harness = await startHarness();
try {
  const measure = async (name, scenario, ready) => {
    const times = [];
    for (let i = 0; i < runs; i++) {
      const { page, context } = await harness.openPage(scenario, { fakeClock: false });
      await ready(page).waitFor();
      // The page's own clock starts at navigation; the next animation frame is when it has painted.
      times.push(await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(performance.now())))));
      await context.close();
    }
    times.sort((a, b) => a - b);
    console.log(
      `${name}: median ${times[Math.floor(runs / 2)].toFixed(0)} ms, min ${times[0].toFixed(0)} ms over ${runs} runs`,
    );
  };
  await measure('navigation to first gate', {}, (page) => page.getByRole('heading', { name: 'Welcome to Lumenhaven' }));
  await measure('navigation to frame, 5,000 games', signedInWithLibrary(harness.fixtures.makeLibrary(5000)), (page) =>
    page.getByRole('tab', { name: 'Library' }),
  );
} finally {
  await harness.close();
}

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, laterChunksLoaded, pauseClock, screenshot, startHarness, stepUntilShown } from './support.mjs';
import { adaWithAvatar } from './scenarios.mjs';

const GIB = 1073741824;
const steamGame = (app_id, name, extra = {}) => ({
  app_id,
  name,
  size_bytes: 1,
  state_flags: 6,
  last_updated: null,
  fully_installed: true,
  build_id: null,
  last_played: null,
  bytes_to_download: 2 * GIB,
  bytes_downloaded: null,
  ...extra,
});

const overview = (extra = {}) => ({
  appId: 0,
  phase: 'None',
  paused: false,
  networkBytesPerSecond: 0,
  discBytesPerSecond: 0,
  percent: 0,
  etaSeconds: null,
  ...extra,
});

/** Charlie downloading at `percent`, Alpha queued behind it. */
const queueAt = (percent) => ({
  overview: overview({
    appId: 30,
    phase: 'Downloading',
    percent,
    networkBytesPerSecond: 12 * 1048576,
    etaSeconds: 120,
  }),
  items: [
    {
      appId: 30,
      active: true,
      paused: false,
      completed: false,
      queueIndex: 0,
      downloadedBytes: (GIB * percent) / 100,
      totalBytes: GIB,
      percent,
      etaSeconds: null,
    },
    {
      appId: 10,
      active: false,
      paused: false,
      completed: false,
      queueIndex: 1,
      downloadedBytes: 0,
      totalBytes: 2 * GIB,
      percent: 0,
      etaSeconds: null,
    },
  ],
});

function scenario(extra) {
  return {
    apiKeyPresent: true,
    user: adaWithAvatar,
    settings: { onboarding_completed: true, auto_update_check: false },
    library: { games: [], fetched_at: 1, source: 'cache' },
    installed: [
      steamGame(10, 'Alpha'),
      steamGame(20, 'Bravo', { bytes_to_download: 3 * GIB, bytes_downloaded: GIB }),
      steamGame(30, 'Charlie', { bytes_to_download: GIB }),
      steamGame(40, 'Current', { state_flags: 4 }),
    ],
    battlenet: [
      {
        uid: 'ow',
        name: 'Overwatch',
        version: '1',
        install_dir: '/ow',
        last_played: null,
        cover_url: null,
        multiplayer: true,
        update_pending: true,
      },
    ],
    speedLatest: { mbps: 100, measured_at: 1 },
    ...extra,
  };
}

const connected = { enabled: true, marker: true, connected: true, steamRunning: true };

describe('Updates overlay in chromium against the fake program', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  /** With `paused`, the page clock stops once the pending count shows, so polls move only when the test steps it. */
  async function openUpdates(extra, { paused = false } = {}) {
    const opened = await harness.openPage(scenario(extra));
    const button = opened.page.getByRole('button', { name: /^Updates/ });
    await button.waitFor();
    if (paused) {
      await opened.page.getByRole('button', { name: /^Updates, \d+ pending/ }).waitFor();
      await laterChunksLoaded(opened);
      await pauseClock(opened.page);
    }
    await button.click();
    if (paused) await opened.page.clock.runFor(100);
    await opened.page.getByRole('heading', { name: 'Updates', exact: true }).waitFor();
    return opened;
  }

  it('follows the download queue, pauses, updates all and shows a failed action in the error box', async () => {
    const { page, context, errors } = await openUpdates(
      { directStatus: [connected], downloads: [queueAt(20), queueAt(50), queueAt(80)] },
      { paused: true },
    );
    try {
      const rows = page.getByRole('listitem');
      const badge = page.locator('.topbar .badge');
      assert.equal(await page.getByRole('button', { name: 'Updates, 4 pending' }).count(), 1);
      assert.equal(await badge.textContent(), '4');
      await page.getByRole('heading', { name: '4 pending updates' }).waitFor();
      assert.equal(await rows.count(), 4);

      await stepUntilShown(page, page.getByText('Steam · Downloading · 819 MB left · 12 MB/s · ~2m · 20%'));
      // Two polls of a second each reach the last answer, which stays.
      await page.clock.runFor(2_100);
      await stepUntilShown(page, page.getByText('Steam · Downloading · 205 MB left · 12 MB/s · ~2m · 80%'));
      await page.clock.resume();
      const bar = page.getByRole('progressbar', { name: 'Charlie download progress' });
      assert.equal(await bar.getAttribute('aria-valuenow'), '80');
      assert.deepEqual(await rows.locator('.update-name').allTextContents(), [
        'Charlie',
        'Alpha',
        'Bravo',
        'Overwatch',
      ]);
      assert.equal(await page.getByText('Steam · Queued · 2.0 GB · ~3m').count(), 1);
      assert.equal(await page.getByText('Steam · Paused · 2.0 GB left · ~3m · 33%').count(), 1);
      // The fill's width animates over a second; once settled it spans 80 % of the row.
      await page.waitForFunction(() => {
        const fill = document.querySelector('[aria-label="Charlie download progress"]');
        const ratio = fill.getBoundingClientRect().width / fill.parentElement.getBoundingClientRect().width;
        return Math.abs(ratio - 0.8) < 0.01;
      });
      await screenshot(page, 'updates-downloading');

      await page.getByRole('button', { name: 'Pause Charlie' }).click();
      await page.getByRole('button', { name: 'Update all' }).click();
      await page.waitForFunction(() => window.__LUMENHAVEN_IPC__.calls.some((c) => c.cmd === 'steam_update_start'));
      assert.deepEqual(
        (await calls(page, 'steam_update_pause')).map((c) => c.args),
        [{ appId: 30 }],
      );
      assert.deepEqual(
        (await calls(page, 'steam_update_start')).map((c) => c.args),
        [{ appIds: [20] }],
      );

      await page.evaluate(() => window.__LUMENHAVEN_IPC__.fail('steam_update_start', 'steam_not_connected'));
      await page.getByRole('button', { name: 'Update Bravo' }).click();
      await page
        .getByRole('alert')
        .getByText("Couldn't reach Steam. Check that Steam is running with direct updates connected.")
        .waitFor();
      assert.equal(await rows.count(), 4);
      assert.equal(await page.getByRole('button', { name: 'Update Bravo' }).isEnabled(), true);
      await screenshot(page, 'updates-error');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('offers to turn direct updates on, with Steam entries opening Steam meanwhile', async () => {
    const { page, context, errors } = await openUpdates({});
    try {
      await page.getByText('Start Steam updates from here').waitFor();
      await screenshot(page, 'updates-direct-off');
      await page.getByRole('button', { name: 'Open in Steam Alpha' }).click();
      await page.getByRole('button', { name: 'Turn on' }).click();
      await page.getByText('Start Steam to use direct updates.').waitFor();
      assert.deepEqual(
        (await calls(page, 'open_steam_game')).map((c) => c.args),
        [{ appId: 10, action: 'downloads' }],
      );
      assert.deepEqual(
        (await calls(page, 'steam_direct_set')).map((c) => c.args),
        [{ enabled: true }],
      );
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('restarts Steam from the confirmation when direct updates are on but not connected', async () => {
    const { page, context, errors } = await openUpdates({ directStatus: [{ ...connected, connected: false }] });
    try {
      await page.getByText('Restart Steam to finish turning on direct updates.').waitFor();
      await page.getByRole('button', { name: 'Restart Steam' }).click();
      const dialog = page.getByRole('dialog', { name: 'Restart Steam?' });
      await dialog.waitFor();
      await screenshot(page, 'updates-restart-confirmation');
      assert.equal((await calls(page, 'steam_restart')).length, 0);
      await dialog.getByRole('button', { name: 'Restart Steam' }).click();
      await dialog.waitFor({ state: 'detached' });
      await page.waitForFunction(() => window.__LUMENHAVEN_IPC__.calls.some((c) => c.cmd === 'steam_restart'));
      assert.equal((await calls(page, 'steam_restart')).length, 1);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, pauseClock, screenshot, startHarness } from './support.mjs';
import { adaWithAvatar } from './scenarios.mjs';

describe('built page in chromium against the fake program', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('leads a new user from Loading through the key form, Steam sign-in and the sharing question to the frame', async () => {
    const { page, context, errors } = await harness.openPage({ validKeys: ['GOODKEY'] });
    try {
      await page.getByRole('heading', { name: 'Welcome to Lumenhaven' }).waitFor();
      await screenshot(page, 'gate-welcome');

      const input = page.getByPlaceholder('Paste your Steam Web API key');
      await input.fill('WRONG');
      await page.getByRole('button', { name: 'Validate & save' }).click();
      await page.getByText('Steam rejected that key. Double-check you copied the entire string.').waitFor();
      await screenshot(page, 'gate-welcome-invalid-key');

      await input.fill('GOODKEY');
      await input.press('Enter');
      await page.getByRole('button', { name: 'Sign in with Steam' }).waitFor();
      await screenshot(page, 'gate-sign-in');

      await page.getByRole('button', { name: 'Sign in with Steam' }).click();
      await page.waitForFunction(() => window.__LUMENHAVEN_IPC__.calls.some((c) => c.cmd === 'open_external'));
      await page.evaluate(() => window.__LUMENHAVEN_IPC__.emit('auth://error', 'openid_invalid'));
      await page.getByText('Sign-in failed (openid_invalid). Please try again.').waitFor();
      await screenshot(page, 'gate-sign-in-error');

      await page.evaluate((user) => {
        window.__LUMENHAVEN_IPC__.state.user = user;
        window.__LUMENHAVEN_IPC__.emit('auth://signed-in', user);
      }, adaWithAvatar);
      await page.getByRole('heading', { name: 'Help others estimate download times?' }).waitFor();
      await screenshot(page, 'gate-sharing');

      await page.getByRole('button', { name: 'Share install sizes' }).click();
      await page.getByRole('tab', { name: 'Library' }).waitFor();
      await screenshot(page, 'frame');

      assert.deepEqual(
        (await calls(page, 'api_key_set')).map((c) => c.args.key),
        ['WRONG', 'GOODKEY'],
      );
      assert.deepEqual(
        (await calls(page, 'installation_sizes_opt_out')).map((c) => c.args),
        [{ optOut: false }],
      );
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('shows the running game in the chip and tray, clears it 6 s after it ends, and submits sizes 5 s after the library loads', async () => {
    const { page, context, errors } = await harness.openPage({
      apiKeyPresent: true,
      user: adaWithAvatar,
      settings: { onboarding_completed: true, auto_update_check: false },
      library: {
        games: [
          { app_id: 570, name: 'Dota 2', playtime_minutes: 10, icon_url: null, fetched_at: 1, last_played: null },
        ],
        fetched_at: 1,
        source: 'cache',
      },
      runningSteamApp: 570,
    });
    try {
      const chip = page.getByRole('button', { name: 'Playing Dota 2. Show details' });
      await chip.waitFor();
      // From here the page clock moves only when stepped: a loaded machine's real seconds must not count
      // towards the grace.
      await pauseClock(page);
      await screenshot(page, 'frame-playing');
      assert.deepEqual(
        (await calls(page, 'tray_playing_set')).map((c) => c.args.name),
        [null, 'Dota 2'],
      );

      await page.clock.runFor(5100);
      assert.equal((await calls(page, 'installation_sizes_submit')).length, 1);
      await page.clock.runFor(20_000);
      assert.equal((await calls(page, 'installation_sizes_submit')).length, 1);

      await page.evaluate(() => {
        window.__LUMENHAVEN_IPC__.state.runningSteamApp = null;
      });
      const polls = (await calls(page, 'steam_running_app_get')).length;
      // Step the page clock up to the next poll, which answers null; the grace starts there.
      for (let i = 0; i < 60 && (await calls(page, 'steam_running_app_get')).length === polls; i++) {
        await page.clock.runFor(100);
      }
      assert.equal((await calls(page, 'steam_running_app_get')).length, polls + 1);
      await page.clock.runFor(5800);
      assert.equal(await chip.count(), 1, 'still shown within the grace');
      await page.clock.runFor(300);
      await chip.waitFor({ state: 'detached' });
      assert.deepEqual(
        (await calls(page, 'tray_playing_set')).map((c) => c.args.name),
        [null, 'Dota 2', null],
      );
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('asked nothing outside loopback but the avatar and art images, which were blocked', () => {
    for (const url of harness.blocked) {
      assert.match(url, /^https:\/\/(avatars\.example|media\.steam\.example)\//);
    }
  });
});

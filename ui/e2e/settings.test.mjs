import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, screenshot, startHarness } from './support.mjs';
import { ada } from './scenarios.mjs';

const signedIn = (extra = {}) => ({
  apiKeyPresent: true,
  user: ada,
  library: { games: [], fetched_at: 1_700_000_000, source: 'cache' },
  ...extra,
  settings: { onboarding_completed: true, auto_update_check: false, ...extra.settings },
});

async function openSettings(page) {
  await page.getByRole('button', { name: /Ada/ }).click();
  await page.getByRole('menuitem', { name: 'Settings' }).click();
  await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor();
}

const section = (page, name) => page.getByRole('tablist', { name: 'Settings sections' }).getByRole('tab', { name });

async function chooseSection(page, name) {
  await section(page, name).click();
  await page.waitForFunction(
    (n) => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === n,
    name,
  );
}

describe('settings overlay in chromium against the fake program', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('opens on Account, closes on Escape, opens on Account again; themes, backgrounds, speed and region', async () => {
    const { page, context, errors } = await harness.openPage(
      signedIn({
        settings: { store_region: 'DE' },
        dialogResult: '/home/ada/Pictures/dusk.png',
        connection: { nextMbps: 250.4 },
      }),
    );
    try {
      await page.getByRole('tab', { name: 'Library' }).waitFor();
      await openSettings(page);
      assert.equal(await section(page, 'Account').getAttribute('aria-selected'), 'true');
      await page.getByRole('tabpanel', { name: 'Account' }).getByText('v0.6.0').waitFor();
      await screenshot(page, 'settings-account');
      await chooseSection(page, 'Privacy');
      await page.keyboard.press('Escape');
      await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor({ state: 'detached' });
      await openSettings(page);
      assert.equal(await section(page, 'Account').getAttribute('aria-selected'), 'true');

      // "Automatic" stores no region: settings_set gets the empty text.
      await page.getByRole('button', { name: 'Store region' }).click();
      await page.getByRole('menuitemradio', { name: 'Automatic' }).click();
      await page.waitForFunction(() => window.__LUMENHAVEN_IPC__.state.settings.store_region === null);
      const regionWrites = (await calls(page, 'settings_set')).filter((c) => c.args.key === 'store_region');
      assert.deepEqual(
        regionWrites.map((c) => c.args.value),
        [''],
      );

      await chooseSection(page, 'Appearance');
      await page.getByRole('button', { name: 'Violet' }).click();
      await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'violet');
      await page.getByRole('button', { name: 'Upload image' }).click();
      await page.getByRole('button', { name: 'Replace image' }).waitFor();
      await page.getByRole('slider', { name: 'Background overlay darkness' }).waitFor();
      assert.deepEqual(
        (await calls(page, 'theme_background_set_custom')).map((c) => c.args),
        [{ path: '/home/ada/Pictures/dusk.png' }],
      );
      await page.waitForFunction(() => document.documentElement.hasAttribute('data-custom-bg'));
      await screenshot(page, 'settings-appearance');

      await chooseSection(page, 'Notifications');
      await screenshot(page, 'settings-notifications');

      await chooseSection(page, 'Connection');
      await page.getByText('Not measured yet.').waitFor();
      await page.getByRole('button', { name: 'Test Connection' }).click();
      await page.getByText('250 Mbps').waitFor();
      await page.getByText('Measured just now').waitFor();
      await screenshot(page, 'settings-connection');

      await chooseSection(page, 'Privacy');
      await screenshot(page, 'settings-privacy');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('signs the product account in by device code', async () => {
    const { page, context, errors } = await harness.openPage(
      signedIn({
        signIn: {
          code: {
            deviceCode: 'dc',
            userCode: 'QRST-6789',
            verifyUrl: 'lumenhaven.app/device',
            verifyUrlComplete: 'https://lumenhaven.app/device?code=QRST-6789',
            interval: 2,
            expiresIn: 600,
          },
          polls: ['pending', 'approved'],
          approvedAccount: {
            signedIn: true,
            steamId: '76561197960287930',
            deviceName: 'Den',
            features: ['lighting'],
            enabledFeatures: [],
            channel: 'live',
          },
        },
      }),
    );
    try {
      await page.getByRole('tab', { name: 'Library' }).waitFor();
      await openSettings(page);
      await page.getByRole('button', { name: 'Sign in', exact: true }).click();
      await page.getByText('QRST-6789').waitFor();
      await page.getByRole('img', { name: 'QR code for the sign-in link' }).waitFor();
      await screenshot(page, 'settings-account-device-code');
      await page.clock.runFor(4500);
      await page.getByText('Beta features are off in this build.').waitFor();
      await page.getByText('Game lighting').waitFor();
      await page.getByRole('button', { name: 'Sign out of this device' }).waitFor();
      assert.equal((await calls(page, 'account_sign_in_poll')).length, 2);
      await screenshot(page, 'settings-account-signed-in');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('turns the remote on, pairs a phone, and reports a television that refuses control', async () => {
    const { page, context, errors } = await harness.openPage(
      signedIn({
        remote: {
          tvs: [{ ip: '192.168.1.50', name: 'Living Room', model: 'Roku Ultra', serial: 'S1', hasChannel: true }],
          tvSendError: 'tv_control_off',
        },
      }),
    );
    try {
      await page.getByRole('tab', { name: 'Library' }).waitFor();
      await openSettings(page);
      await chooseSection(page, 'Remote');
      // The box shows what the program says, so it turns checked when the status answers, not at the click.
      await page.getByRole('checkbox', { name: /Allow Lumenhaven Remote/ }).click();
      await page.getByRole('checkbox', { name: /Allow Lumenhaven Remote/, checked: true }).waitFor();
      await page.getByRole('button', { name: 'Pair a phone' }).click();
      await page.getByRole('img', { name: 'QR code for pairing a phone' }).waitFor();
      await screenshot(page, 'settings-remote-pairing');

      await page.evaluate(() => {
        window.__LUMENHAVEN_IPC__.state.remote.nextDevices = [
          [{ id: 'p1', name: "Ada's phone", platform: 'ios', pairedAt: 1_700_000_000, lastSeenAt: null }],
        ];
      });
      await page.clock.runFor(3100);
      await page.getByText("Paired Ada's phone.").waitFor();
      await page.getByText('iPhone \u00b7 last seen never').waitFor();

      await page.getByRole('button', { name: 'Find TVs' }).click();
      await page.getByRole('button', { name: 'Send to Living Room' }).click();
      await page
        .getByText(
          'The TV refused. On the TV, turn on Settings \u2192 System \u2192 Advanced system settings \u2192 Control by mobile apps.',
        )
        .waitFor();
      await screenshot(page, 'settings-remote');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { ada } from './scenarios.mjs';
import { calls, pauseClock, screenshot, startHarness } from './support.mjs';

const game = (app_id, name) => ({
  app_id,
  name,
  playtime_minutes: 60,
  icon_url: null,
  fetched_at: 1,
  last_played: null,
});

describe('game lighting in chromium against the fake program, with the feature on', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('lists sources, ticks one, opens and closes calibration, and saves a game theme from the details', async () => {
    const { THEMED_APP, lightingScenario } = harness.fixtures;
    const lighting = lightingScenario({ lighting_sources: ['icue', 'aura'], library_view_mode: 'covers' });
    const { page, context, errors } = await harness.openPage({
      ...lighting,
      apiKeyPresent: true,
      user: ada,
      library: { games: [game(THEMED_APP, 'Portal 2'), game(440, 'Team Fortress 2')], fetched_at: 1, source: 'cache' },
    });
    try {
      await page.getByRole('button', { name: /Ada/ }).click();
      await page.getByRole('menuitem', { name: 'Settings' }).click();
      await page.getByRole('tablist', { name: 'Settings sections' }).getByRole('tab', { name: 'Lighting' }).click();
      await page.getByRole('checkbox', { name: 'Corsair iCUE' }).waitFor();
      assert.equal(await page.getByRole('checkbox', { name: 'DualSense lightbar' }).isDisabled(), true);
      await page.getByText('K70 Keyboard, H150i Cooler (3 fans)').waitFor();
      await screenshot(page, 'lighting-section');

      // Ticked once the settings cache takes the new list, on the page's next turn rather than in the click.
      await page.getByRole('checkbox', { name: 'Govee' }).click();
      await page.getByRole('checkbox', { name: 'Govee', checked: true }).waitFor();
      await page.getByRole('group', { name: 'Govee groups' }).waitFor();
      const sourceWrites = (await calls(page, 'settings_set')).filter((c) => c.args.key === 'lighting_sources');
      assert.deepEqual(
        sourceWrites.map((c) => c.args.value),
        ['["icue","aura","govee"]'],
      );

      // The calibration view goes out at opening and every 30 s on the page clock, and null once at closing.
      await pauseClock(page);
      await page.getByRole('button', { name: 'Match colours' }).click();
      await page.getByRole('radiogroup', { name: 'Reference colour' }).waitFor();
      await page.getByRole('button', { name: 'H150i Cooler, fan 1' }).click();
      await page.getByRole('slider', { name: 'Red strength' }).waitFor();
      assert.equal(await page.getByRole('slider', { name: 'Red strength' }).inputValue(), '80');
      await screenshot(page, 'lighting-calibration');
      await page.clock.runFor(30_000);
      await page.getByRole('button', { name: 'Close', exact: true }).last().click();
      await page.getByRole('radiogroup', { name: 'Reference colour' }).waitFor({ state: 'detached' });
      const views = (await calls(page, 'lighting_calibrate')).map((c) => c.args.view);
      assert.equal(views.length, 3);
      assert.deepEqual(views[0], views[1]);
      assert.equal(views[0].color, '#ff00ff');
      assert.equal(views[2], null);
      await page.clock.resume();

      await page.keyboard.press('Escape');
      await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor({ state: 'detached' });
      await page.getByRole('button', { name: 'Portal 2', exact: true }).click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Lighting…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Portal 2' });
      const effect = dialog.getByRole('radiogroup', { name: 'Lighting effect' });
      await effect.waitFor();
      await effect.getByRole('radio', { name: 'Breathing' }).click();
      await dialog.getByRole('slider', { name: 'Brightness' }).fill('45');
      await screenshot(page, 'lighting-details-editor');
      await dialog.getByRole('button', { name: 'Save', exact: true }).click();
      await effect.waitFor({ state: 'detached' });
      await dialog.locator('.lighting-summary').getByText('Breathing').waitFor();
      assert.deepEqual(
        (await calls(page, 'lighting_theme_set')).map((c) => c.args),
        [{ appId: THEMED_APP, theme: { effect: 'breathing', colors: ['#ff8800', '#00ff88'], brightness: 45 } }],
      );
      await screenshot(page, 'lighting-details');
      assert.deepEqual(errors, []);
      assert.deepEqual(
        harness.blocked.filter((u) => !u.includes('/steam/apps/')),
        [],
      );
    } finally {
      await context.close();
    }
  });
});

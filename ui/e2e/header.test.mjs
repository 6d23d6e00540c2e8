import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { screenshot, startHarness } from './support.mjs';
import { gordon } from './scenarios.mjs';

// The harness blocks every address but loopback, so this avatar never loads: as offline, or with the image
// host down.
const scenario = {
  apiKeyPresent: true,
  user: gordon,
  library: { games: [], fetched_at: 1_700_000_000, source: 'cache' },
  settings: { onboarding_completed: true, auto_update_check: false },
};

/** Whether the element at the centre of `name`'s button is that button or inside it. */
function topmostAtCentre(page, name) {
  return page.getByRole('button', { name, exact: true }).evaluate((button) => {
    const box = button.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && button.contains(hit);
  });
}

describe('the header with the avatar host unreachable', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('shows the initial in the avatar box, overflows nothing, and leaves the overlays\u2019 Close on top', async () => {
    const { page, context, errors } = await harness.openPage(scenario, { fakeClock: false });
    try {
      const userButton = page.getByRole('button', { name: /Gordon/ });
      await userButton.waitFor();
      await page.getByRole('button', { name: /^Updates/ }).click();
      await page.getByRole('heading', { name: 'Updates', exact: true }).waitFor();
      assert.equal(await topmostAtCentre(page, 'Close updates'), true);
      await page.getByRole('button', { name: 'Close updates', exact: true }).click();
      await page.getByRole('tab', { name: 'Library' }).waitFor();

      await userButton.click();
      await page.getByRole('menuitem', { name: 'Settings' }).click();
      await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor();
      assert.equal(await topmostAtCentre(page, 'Close settings'), true);
      await screenshot(page, 'header-avatar-failed');
      await page.getByRole('button', { name: 'Close settings', exact: true }).click();
      await page.getByRole('tab', { name: 'Library' }).waitFor();
      await page.waitForFunction(() => document.querySelector('.topbar .avatar')?.textContent === 'G');
      const avatar = await page.locator('.topbar .avatar').evaluate((box) => {
        const r = box.getBoundingClientRect();
        return { width: r.width, height: r.height, images: box.querySelectorAll('img').length };
      });
      assert.deepEqual(avatar, { width: 32, height: 32, images: 0 });
      const header = await page.locator('.topbar').evaluate((bar) => ({
        overflowing: bar.scrollWidth > bar.clientWidth || bar.scrollHeight > bar.clientHeight,
        inside: Array.from(bar.querySelectorAll('*')).every((el) => {
          const outer = bar.getBoundingClientRect();
          const r = el.getBoundingClientRect();
          return r.bottom <= outer.bottom + 0.5 && r.right <= outer.right + 0.5;
        }),
      }));
      assert.deepEqual(header, { overflowing: false, inside: true });

      assert.deepEqual(errors, []);
      assert.ok(harness.blocked.includes(gordon.avatar_url));
    } finally {
      await context.close();
    }
  });
});

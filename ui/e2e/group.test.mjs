import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { ada } from './scenarios.mjs';
import { calls, screenshot, startHarness } from './support.mjs';

describe('Group tab, friends sections and game-night polls in chromium against the fake program', () => {
  let harness;
  let g;
  before(async () => {
    harness = await startHarness();
    g = harness.group;
  });
  after(async () => {
    await harness?.close();
  });

  /** A signed-in user on the Group tab with `memberCount` members, the second of them private. */
  function groupScenario(memberCount, extra = {}) {
    const members = Array.from({ length: memberCount }, (_, i) => g.makeMember(i));
    const privateIds = memberCount > 1 ? [members[1].steam_id] : [];
    const fixture = harness.fixtures.makeLibrary(12);
    const cards = [
      g.playingGame(570, 'Dota 2', [g.playingFriend(0), g.playingFriend(2, { minutes_2weeks: 200 })], {
        owned: true,
        installed: true,
      }),
      g.playingGame(730, 'Counter-Strike 2', [
        g.playingFriend(3),
        g.playingFriend(4),
        g.playingFriend(5),
        g.playingFriend(6),
        g.playingFriend(7),
      ]),
    ];
    return {
      apiKeyPresent: true,
      user: { ...ada, avatar_url: '' },
      settings: { onboarding_completed: true, auto_update_check: false, home_active_tab: 'group' },
      library: fixture.library,
      installed: fixture.installed,
      metadata: fixture.metadata,
      members,
      friends: g.makeFriends(memberCount + 5, memberCount),
      shared: g.makeSharedReport(members, privateIds),
      friendsReports: { group: g.friendsReport(cards, { hidden_friends: { count: 1, names: ['Zed'] } }) },
      // Dana (friend 2) plays Dota 2; Bea (friend 0) is in another game.
      presence: {
        group: [
          { steam_id: g.steamIdOf(2), app_id: 570 },
          { steam_id: g.steamIdOf(0), app_id: 999 },
        ],
      },
      ...extra,
    };
  }

  it('lists a full group, refuses a 16th member, removes one, and shows the private member and the "some" filter', async () => {
    const { page, context, errors } = await harness.openPage(groupScenario(15), { fakeClock: false });
    try {
      const side = page.getByRole('complementary', { name: 'Group filters and members' });
      await side.getByRole('heading', { name: 'Your group (16 / 16)' }).waitFor();
      await page.getByRole('table').waitFor();
      await screenshot(page, 'group-tab');

      const field = side.getByPlaceholder('76561197960287930 or gabelogannewell');
      await field.fill(' 76561198999999999 ');
      await side.getByRole('button', { name: 'Add', exact: true }).click();
      await side.getByRole('alert').filter({ hasText: 'Your group is already at 16 members.' }).waitFor();
      assert.equal(await field.inputValue(), ' 76561198999999999 ');
      assert.deepEqual(
        (await calls(page, 'friend_add')).map((c) => c.args),
        [{ input: '76561198999999999' }],
      );

      // The second member's library is private: marked in the list, warned about, and absent from Owners.
      assert.equal(await side.getByText('Private profile \u2014 library unavailable').count(), 1);
      await page.getByRole('note').filter({ hasText: "can't bypass other users' privacy" }).waitFor();
      await side.getByRole('button', { name: 'Some members' }).click();
      await page.getByRole('columnheader', { name: 'Owners' }).waitFor();
      const someRows = await page.locator('.shared-row .row-name').allTextContents();
      assert.deepEqual(someRows, ['Counter-Strike 2', 'Valheim']);
      const ownerLabels = await page
        .locator('.shared-row')
        .first()
        .getByRole('img')
        .evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')));
      assert.equal(ownerLabels.length, 15);
      assert.ok(!ownerLabels.some((l) => l.startsWith('cyrus')), ownerLabels.join());
      assert.equal(await side.locator('.shared-count').textContent(), '2 of 6 shared');
      assert.deepEqual(
        (await calls(page, 'settings_set')).map((c) => c.args),
        [{ key: 'group_ownership_filter', value: 'some' }],
      );

      await side.getByRole('button', { name: 'Remove Bea' }).click();
      await side.getByRole('heading', { name: 'Your group (15 / 16)' }).waitFor();
      const order = (await calls(page, 'group_members_list')).length;
      assert.ok(order >= 2);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it("marks a friend whom presence puts in the card's game and joins them", async () => {
    const { page, context, errors } = await harness.openPage(groupScenario(3), { fakeClock: false });
    try {
      const section = page.getByRole('region', { name: 'Friends are playing' });
      await section.getByRole('button', { name: /^Dota 2: 2 friends/ }).waitFor();
      const join = section.getByRole('button', { name: 'Join Dana in Dota 2' });
      await join.waitFor();
      // Bea is in another game: no Join line on the card, no green ring.
      assert.equal(await section.getByRole('button', { name: /^Join Bea/ }).count(), 0);
      assert.equal(await section.locator('.card-avatar.now').count(), 1);
      assert.match(
        await section.getByRole('note').textContent(),
        /^1 friend isn\u2019t shown because their game details are private \(Zed\)/,
      );
      await join.click();
      await page.waitForFunction(() => window.__LUMENHAVEN_IPC__.calls.some((c) => c.cmd === 'open_steam_friend_game'));
      assert.deepEqual(
        (await calls(page, 'open_steam_friend_game')).map((c) => c.args),
        [{ steamId: g.steamIdOf(2) }],
      );
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('collapses the Library strip, and hides it when its report fails', async () => {
    const library = {
      ...groupScenario(3),
      settings: { onboarding_completed: true, auto_update_check: false, home_active_tab: 'library' },
    };
    const { page, context, errors } = await harness.openPage(library, { fakeClock: false });
    try {
      const strip = page
        .getByRole('tabpanel', { name: 'Library' })
        .getByRole('region', { name: 'Friends are playing' });
      const header = strip.getByRole('button', { name: 'Friends are playing' });
      await strip.getByRole('button', { name: /^Counter-Strike 2: 5 friends/ }).waitFor();
      assert.equal(await header.getAttribute('aria-expanded'), 'true');
      await screenshot(page, 'group-library-strip');
      await header.click();
      await strip.locator('.friend-card').first().waitFor({ state: 'detached' });
      assert.equal(await header.getAttribute('aria-expanded'), 'false');
      assert.deepEqual(
        (await calls(page, 'settings_set')).map((c) => c.args),
        [{ key: 'friends_playing_library_collapsed', value: '1' }],
      );
      // The strip never asks for presence.
      assert.equal((await calls(page, 'friends_playing_presence')).length, 0);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }

    const failing = await harness.openPage(library, {
      fakeClock: false,
      initScripts: [() => window.__LUMENHAVEN_IPC__.fail('friends_playing_get', 'network_error', 5)],
    });
    try {
      await failing.page.getByRole('button', { name: 'Filters' }).waitFor();
      await failing.page.waitForFunction(
        () => window.__LUMENHAVEN_IPC__.calls.filter((c) => c.cmd === 'friends_playing_get').length >= 2,
      );
      assert.equal(await failing.page.getByRole('region', { name: 'Friends are playing' }).count(), 0);
    } finally {
      await failing.context.close();
    }
  });

  it('keeps the friend picker in place when the shared games arrive', async () => {
    const { page, context, errors } = await harness.openPage(groupScenario(3), {
      fakeClock: false,
      hold: ['group_shared_games'],
    });
    try {
      const side = page.getByRole('complementary', { name: 'Group filters and members' });
      await side.getByRole('heading', { name: 'Your group (4 / 16)' }).waitFor();
      await side.getByText('Sign in to your Lumenhaven account', { exact: false }).waitFor();
      const add = side.getByRole('button', { name: 'Add Émile' });
      await add.waitFor();
      const before = await add.boundingBox();
      await page.evaluate(() => window.__LUMENHAVEN_IPC__.release('group_shared_games'));
      await side.locator('.shared-count').filter({ hasText: 'of 6 shared' }).waitFor();
      // A press aimed at the button as the report lands must still find it there.
      assert.deepEqual(await add.boundingBox(), before);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('turns the left panel into a drawer in a narrow window', async () => {
    const { page, context, errors } = await harness.openPage(groupScenario(3), {
      fakeClock: false,
      viewport: { width: 800, height: 700 },
    });
    try {
      const opener = page.getByRole('button', { name: /^Filters & group/ });
      await opener.waitFor();
      const side = page.getByRole('complementary', { name: 'Group filters and members' });
      await page.waitForFunction(() => document.querySelector('.group-drawer-button')?.textContent?.includes('shared'));
      assert.equal(await side.isVisible(), false);
      await opener.click();
      await side.getByRole('heading', { name: 'Your group (4 / 16)' }).waitFor({ state: 'visible' });
      await page.waitForTimeout(300);
      await screenshot(page, 'group-drawer');
      await page.keyboard.press('Escape');
      await side.waitFor({ state: 'hidden' });
      await opener.click();
      await side.getByRole('button', { name: 'Close panel' }).click();
      await side.waitFor({ state: 'hidden' });
      await page.setViewportSize({ width: 1400, height: 800 });
      await side.waitFor({ state: 'visible' });
      assert.equal(await opener.isVisible(), false);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('shows only the sign-in note without the product account', async () => {
    const { page, context } = await harness.openPage(groupScenario(2), { fakeClock: false });
    try {
      const region = page.getByRole('region', { name: 'Game night polls' });
      await region
        .getByText(
          'Sign in to your Lumenhaven account (Settings \u2192 Account) to start polls and vote on what to play.',
        )
        .waitFor();
      assert.equal(await region.getByRole('button').count(), 0);
      assert.equal((await calls(page, 'polls_list')).length, 0);
    } finally {
      await context.close();
    }
  });

  it('starts a poll for tomorrow, opens it from the cache, ticks, reports once and copies its link', async () => {
    const account = {
      signedIn: true,
      steamId: ada.steam_id,
      deviceName: 'Desk',
      features: [],
      enabledFeatures: [],
      channel: null,
    };
    const foreign = g.makePoll(7, {
      title: 'Their night',
      creatorSteamId: g.steamIdOf(0),
      people: { [g.steamIdOf(0)]: { name: 'Bea' } },
    });
    const scenario = groupScenario(3, {
      account,
      polls: [foreign],
      storeHits: g.storeHits([4000, 'Garry\u2019s Mod']),
    });
    const { page, context, errors } = await harness.openPage(scenario, { clipboard: true });
    try {
      const region = page.getByRole('region', { name: 'Game night polls' });
      await region.getByRole('button', { name: /Their night/ }).click();
      const theirs = page.getByRole('dialog', { name: 'Their night' });
      await theirs.getByText('Started by Bea').waitFor();
      assert.equal(await theirs.getByRole('button', { name: 'Close poll now' }).count(), 0);
      await theirs.getByRole('button', { name: 'Close' }).click();

      await region.getByRole('button', { name: 'Start a poll' }).click();
      const start = page.getByRole('dialog', { name: 'Start a poll' });
      await start.getByRole('button', { name: 'Tomorrow' }).click();
      // All three members start ticked; Dana leaves, and Bea, unticked and ticked again, moves behind cyrus.
      await start.getByRole('checkbox', { name: 'Dana' }).uncheck();
      await start.getByRole('checkbox', { name: 'Bea' }).uncheck();
      await start.getByRole('checkbox', { name: 'Bea' }).check();
      await start.getByRole('searchbox', { name: 'Search for a game to suggest' }).fill('garry');
      await start.getByRole('list', { name: 'Search results' }).getByRole('button', { name: /Garry/ }).click();
      await screenshot(page, 'group-start-poll');
      await start.getByRole('button', { name: 'Start poll' }).click();

      const dialog = page.getByRole('dialog', { name: 'Game night' });
      await dialog.getByRole('checkbox', { name: "I'd play Garry\u2019s Mod" }).waitFor();
      const [created] = await calls(page, 'poll_create');
      const tomorrow = await page.evaluate(() => {
        const d = new Date();
        d.setDate(d.getDate() + 1);
        d.setHours(19, 0, 0, 0);
        return d.getTime();
      });
      assert.deepEqual(created.args.input, {
        title: 'Game night',
        sessionAt: tomorrow,
        invitees: [g.steamIdOf(1), g.steamIdOf(0)],
        options: [{ appId: 4000, name: 'Garry\u2019s Mod' }],
      });

      await dialog.getByRole('checkbox', { name: "I'd play Garry\u2019s Mod" }).click();
      await dialog.getByText('1 vote \u00b7 Ada').waitFor();
      assert.deepEqual(
        (await calls(page, 'poll_ballot')).map((c) => c.args.appIds),
        [[4000]],
      );
      assert.deepEqual(
        (await calls(page, 'poll_report')).map((c) => c.args.appIds),
        [[4000]],
      );

      await dialog.getByRole('button', { name: 'Copy link' }).click();
      await dialog.getByRole('button', { name: 'Link copied' }).waitFor();
      const pollId = await page.evaluate(() => window.__LUMENHAVEN_IPC__.state.polls[0].pollId);
      assert.equal(
        await page.evaluate(() => navigator.clipboard.readText()),
        `https://lumenhaven.app/lumenhaven/polls/${encodeURIComponent(pollId)}`,
      );
      await dialog.getByRole('button', { name: 'Close poll now' }).waitFor();
      await screenshot(page, 'group-poll');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

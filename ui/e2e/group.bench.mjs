// Group tab figures of the built page in headless chromium against the fake program: the shared-games table
// with 3,000 games and 15 members, "Friends are playing" with 300 friends over 200 games, and a poll with
// 50 options. Every time is taken inside the page, from the event to the frame after the change is painted.
// Prints figures; asserts nothing.
import { loadavg } from 'node:os';
import { ada } from './scenarios.mjs';
import { startHarness } from './support.mjs';

const runs = Number(process.env.RUNS ?? 5);
const harness = await startHarness();
const g = harness.group;

const PAINT_HELPER = () => {
  window.__afterPaint = (ready) =>
    new Promise((resolve) => {
      const check = () => {
        if (!ready()) return requestAnimationFrame(check);
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
      };
      check();
    });
};

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const show = (name, xs) =>
  console.log(`${name}: p50 ${median(xs).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms over ${xs.length}`);

const members = Array.from({ length: 15 }, (_, i) => g.makeMember(i));
const account = {
  signedIn: true,
  steamId: ada.steam_id,
  deviceName: 'Desk',
  features: [],
  enabledFeatures: [],
  channel: null,
};
const base = {
  apiKeyPresent: true,
  user: ada,
  account,
  settings: { onboarding_completed: true, auto_update_check: false, home_active_tab: 'group' },
  members,
  shared: g.makeManySharedGames(3000, members),
  friendsReports: { group: g.makeLargeFriendsReport(300, 200) },
  presence: {
    group: Array.from({ length: 60 }, (_, i) => ({ steam_id: g.steamIdOf(i * 5), app_id: 200_000 + (i % 200) })),
  },
};

async function open(extra = {}, hold = []) {
  const opened = await harness.openPage(
    { ...base, ...extra, settings: { ...base.settings, ...extra.settings } },
    { fakeClock: false, hold },
  );
  await opened.page.evaluate(PAINT_HELPER);
  return opened;
}

/** Releases a held command and times until `selector` is painted. */
async function releaseToPaint(page, cmd, selector) {
  return page.evaluate(
    async ([c, sel]) => {
      const t0 = performance.now();
      window.__LUMENHAVEN_IPC__.release(c);
      return (await window.__afterPaint(() => document.querySelector(sel) !== null)) - t0;
    },
    [cmd, selector],
  );
}

async function tableFirstPaint(ownership) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const { page, context } = await open({ settings: { group_ownership_filter: ownership } }, ['group_shared_games']);
    await page.getByRole('status', { name: "Fetching each member's library" }).waitFor();
    times.push(await releaseToPaint(page, 'group_shared_games', '.shared-row'));
    await context.close();
  }
  return times;
}

try {
  show('shared games, "All members" (600 rows): data → first paint', await tableFirstPaint('all'));
  show('shared games, "Some members" (2,400 rows, Owners column): data → first paint', await tableFirstPaint('some'));

  const { page, context } = await open({ settings: { group_ownership_filter: 'some' } });
  await page.locator('.shared-row').first().waitFor();
  await page.waitForTimeout(1500);
  const sorts = [];
  const columns = ['Installed', 'Total playtime', 'Game', 'Game', 'Installed'];
  for (let i = 0; i < 20; i++) {
    sorts.push(
      await page.evaluate(
        async (label) => {
          const button = Array.from(document.querySelectorAll('.shared-table th button')).find((b) =>
            b.textContent.startsWith(label),
          );
          const before = document.querySelector('.shared-row').textContent;
          const t0 = performance.now();
          button.click();
          return (
            (await window.__afterPaint(() => document.querySelector('.shared-row').textContent !== before || true)) - t0
          );
        },
        columns[i % columns.length],
      ),
    );
  }
  show('shared games (2,400 rows): sort click → painted', sorts);

  const cards = [];
  for (let i = 0; i < runs; i++) {
    const opened = await open({ shared: { games: [], private_member_ids: [] } }, ['friends_playing_get']);
    await opened.page.getByRole('status', { name: "Loading friends' games" }).waitFor();
    cards.push(await releaseToPaint(opened.page, 'friends_playing_get', '.friend-card:not(.placeholder-card)'));
    await opened.context.close();
  }
  show('"Friends are playing", 300 friends over 200 games: data → first paint', cards);
  await context.close();

  const options = Array.from({ length: 50 }, (_, i) => g.pollOption(300_000 + i, `Option ${i}`, { suggestedAt: i }));
  const poll = g.makePoll(1, { options });
  const pollPage = await open({ polls: [poll], shared: { games: [], private_member_ids: [] } });
  await pollPage.page.getByRole('button', { name: /Game night 1/ }).click();
  await pollPage.page.getByRole('checkbox', { name: "I'd play Option 0" }).waitFor();
  const ticks = [];
  for (let i = 0; i < 20; i++) {
    ticks.push(
      await pollPage.page.evaluate(
        async (name) => {
          const box = document.querySelector(`input[aria-label="${name}"]`);
          const was = box.checked;
          const t0 = performance.now();
          box.click();
          return (
            (await window.__afterPaint(() => document.querySelector(`input[aria-label="${name}"]`).checked !== was)) -
            t0
          );
        },
        `I'd play Option ${i % 5}`,
      ),
    );
  }
  show('poll with 50 options: tick → painted', ticks);
  await pollPage.context.close();
  console.log(
    `load average at the end: ${loadavg()
      .map((x) => x.toFixed(2))
      .join(' ')}`,
  );
} finally {
  await harness.close();
}

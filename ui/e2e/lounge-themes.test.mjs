import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { padStub, soundSpy } from './padStub.mjs';
import { signedInWithLibrary } from './scenarios.mjs';
import { calls, pressUntil, screenshot, startHarness } from './support.mjs';

const VIEWPORT = { width: 1600, height: 900 };
const THEME_ROOT = {
  grid: '.grid-theme',
  mediabar: '.mediabar-theme',
  shelf: '.shelf-theme',
  bookshelf: '.bookshelf-theme',
};

/** The fake program with 60 games, a store text for the first one, and the Lounge on `theme`. */
function scenarioFor(fixtures, theme, extra = {}) {
  const fixture = fixtures.makeLibrary(60);
  const [first] = fixture.library.games;
  return signedInWithLibrary(fixture, {
    storeTags: fixture.storeTags,
    firstSeen: fixture.library.games.map((g, i) => ({
      app_id: g.app_id,
      first_seen: i === 3 ? fixtures.FIXTURE_NOW - 86400 : 1,
    })),
    storeAbout: {
      [first.app_id]: {
        description: 'A tale of towers and drift.',
        developers: ['North Studio'],
        publishers: ['South Press'],
      },
    },
    ...extra,
    settings: undefined,
  });
}

async function openLounge(harness, theme, extra = {}, options = {}) {
  const scenario = scenarioFor(harness.fixtures, theme, extra);
  scenario.settings = {
    onboarding_completed: true,
    auto_update_check: false,
    big_screen_theme: theme,
    big_screen_on_start: true,
    ...(extra.settings ?? {}),
  };
  const opened = await harness.openPage(scenario, { viewport: VIEWPORT, initScripts: [padStub, soundSpy], ...options });
  await opened.page.locator(THEME_ROOT[theme]).waitFor();
  // The theme takes keys only from an effect after its first paint: each test's first press is pressed until
  // it shows (pressUntil).
  return opened;
}

/** Presses `key` until the text of `locator` matches `pattern`. */
function pressUntilText(page, key, locator, pattern) {
  return pressUntil(page, key, async () => pattern.test(await locator.innerText()), `${locator} showing ${pattern}`);
}

describe('Lounge themes in chromium against the fake program', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('grid: tabs, focus moves by keys, details open and the theme menu cycles all four', async () => {
    const { page, context, errors } = await openLounge(harness, 'grid');
    try {
      const tabs = page.getByRole('tablist', { name: 'Categories' });
      await tabs.getByRole('tab', { name: /Installed/ }).waitFor();
      assert.match(await tabs.getByRole('tab', { selected: true }).innerText(), /^Installed\s*20$/);
      const focusedName = () => page.locator('.grid-focused-name').innerText();
      const first = await focusedName();
      await pressUntil(page, 'ArrowRight', async () => (await focusedName()) !== first, 'the focus moving right');
      await page.keyboard.press('Escape');
      assert.equal(await focusedName(), first);
      await page.keyboard.press('e');
      assert.match(await tabs.getByRole('tab', { selected: true }).innerText(), /^Recently played/);
      await screenshot(page, 'lounge-theme-grid');
      await page.keyboard.press('Enter');
      const details = page.getByRole('region', { name: await focusedName() });
      await details.waitFor();
      await page.keyboard.press('Escape');
      await details.waitFor({ state: 'detached' });

      const menu = page.getByRole('menu', { name: 'Menu' });
      await page.keyboard.press('m');
      // Each choice writes the next theme; the item's label follows once the settings are read again.
      for (const label of ['Grid', 'Media bar', 'Game shelf', 'Bookshelf']) {
        await menu.getByRole('menuitem', { name: `Theme: ${label}` }).click();
      }
      await menu.getByRole('menuitem', { name: 'Theme: Grid' }).waitFor();
      assert.deepEqual(
        (await calls(page, 'settings_set')).map((c) => c.args.value),
        ['mediabar', 'shelf', 'bookshelf', 'grid'],
      );
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  // Key-downs that queue up while the page is busy (a held key on a slow machine) are handled one after
  // another in one task, with only microtasks between them; every one of them moves the focus and reports it.
  // A held key on a busy machine: its key-downs reach the page ahead of the work that each move queues. A theme
  // that queues an urgent update of its own after each move chains the moves' renders until React stops them
  // as an endless update loop (more than 50), and the focus stays where it was.
  const HELD_KEYS = {
    grid: { name: ['.grid-focused-name', false], keys: ['ArrowRight', 'ArrowLeft'] },
    mediabar: {
      name: ['.mediabar-current .mediabar-entry.focused .mediabar-title', false],
      keys: ['ArrowDown', 'ArrowUp'],
    },
    shelf: { name: ['.shelf-case.focused', true], keys: ['ArrowRight', 'ArrowLeft'] },
    bookshelf: { name: ['.book.pulled', true], keys: ['ArrowRight', 'ArrowLeft'] },
  };
  for (const [theme, { name, keys }] of Object.entries(HELD_KEYS)) {
    it(`${theme}: a run of key-downs handled back to back moves the focus at each one`, async () => {
      const { page, context, errors } = await openLounge(harness, theme);
      try {
        const focusedName = () =>
          page.evaluate(([selector, byLabel]) => {
            const e = document.querySelector(selector);
            return byLabel ? e?.getAttribute('aria-label') : e?.textContent;
          }, name);
        await page.locator(name[0]).waitFor();
        const first = await focusedName();
        await pressUntil(page, keys[0], async () => (await focusedName()) !== first, `the focus leaving ${first}`);
        const second = await focusedName();
        await page.keyboard.press(keys[1]);
        const run = await page.evaluate(
          async ([[selector, byLabel], keys]) => {
            const name = () => {
              const e = document.querySelector(selector);
              return byLabel ? e?.getAttribute('aria-label') : e?.textContent;
            };
            const thrown = [];
            const onError = (event) => thrown.push(String(event.message));
            window.addEventListener('error', onError);
            let moves = 0;
            let stopped = null;
            for (let i = 0; i < 101; i++) {
              const before = name();
              document.dispatchEvent(
                new KeyboardEvent('keydown', { key: keys[i % 2], bubbles: true, cancelable: true }),
              );
              await Promise.resolve();
              if (name() !== before) moves += 1;
              else stopped ??= { press: i + 1, on: before };
            }
            window.removeEventListener('error', onError);
            return { moves, stopped, thrown };
          },
          [name, keys],
        );
        assert.equal(run.moves, 101, `the focus stayed put: ${JSON.stringify(run)}`);
        assert.deepEqual(errors, []);
        assert.equal(await focusedName(), second);
      } finally {
        await context.close();
      }
    });
  }

  it('media bar: categories, a genre folder, the options panel and its information view', async () => {
    const { page, context, errors } = await openLounge(harness, 'mediabar');
    try {
      const current = page.locator('.mediabar-category.current');
      await current.waitFor();
      const ribbons = () => page.locator('.mediabar-ribbons').evaluate((c) => c.toDataURL());
      const frame = await ribbons();
      await page.waitForFunction((before) => document.querySelector('.mediabar-ribbons').toDataURL() !== before, frame);
      assert.equal(await current.innerText(), 'Installed');
      await pressUntilText(page, 'ArrowLeft', current, /^Recently played$/);
      const sounds = await page.evaluate(() => window.__soundStarts);
      await page.keyboard.press('q');
      assert.equal(await current.innerText(), 'Recently played');
      assert.equal(
        await page.evaluate(() => window.__soundStarts),
        sounds,
        'prevTab on the first category plays nothing',
      );
      for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
      assert.equal(await current.innerText(), 'Genres');
      const focused = page.locator('.mediabar-current .mediabar-entry.focused');
      assert.match(await focused.locator('.mediabar-detail').innerText(), /^\d+ games$/);
      await page.keyboard.press('Enter');
      await page.getByRole('button', { name: 'Back to Genres' }).waitFor();
      await screenshot(page, 'lounge-theme-mediabar-folder');
      await page.keyboard.press('Enter');
      const panel = page.getByRole('complementary', { name: /options$/ });
      await panel.waitFor();
      assert.deepEqual((await panel.getByRole('menuitem').allInnerTexts()).slice(-1), ['Information']);
      await screenshot(page, 'lounge-theme-mediabar');
      await page.keyboard.press('ArrowUp');
      for (let i = 0; i < 6; i++) await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await panel.getByText('Status').waitFor();
      await page.keyboard.press('Escape');
      await panel.getByRole('menuitem', { name: 'Information' }).waitFor();
      await page.keyboard.press('Escape');
      await panel.waitFor({ state: 'detached' });
      await page.keyboard.press('ArrowLeft');
      await page.getByRole('button', { name: 'Back to Genres' }).waitFor({ state: 'detached' });
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  for (const look of ['metal', 'wood', 'neon']) {
    it(`game shelf (${look}): aisle sign, scrolling focus, stickers and the turning case`, async () => {
      const installedIds = harness.fixtures.makeLibrary(60).installed.map((g) => g.app_id);
      const lighting =
        look === 'neon'
          ? {
              account: {
                signedIn: true,
                steamId: null,
                deviceName: 'Desk',
                features: ['lighting'],
                enabledFeatures: ['lighting'],
                channel: 'live',
              },
              lighting: {
                themes: Object.fromEntries(
                  installedIds.map((id) => [id, { effect: 'static', colors: ['#ff00aa'], brightness: 80 }]),
                ),
              },
            }
          : {};
      const { page, context, errors } = await openLounge(harness, 'shelf', {
        settings: { big_screen_shelf_style: look },
        ...lighting,
      });
      try {
        const sign = page.locator('.shelf-sign');
        await sign.waitFor();
        assert.match(await sign.innerText(), /Aisle 1 · INSTALLED/);
        assert.match(await page.locator('.shelf-theme').getAttribute('class'), new RegExp(`look-${look}`));
        if (look === 'neon') {
          // The lighting feature is on here: the glow takes the focused game's theme colour.
          await page.waitForFunction(
            () =>
              getComputedStyle(document.querySelector('.shelf-theme')).getPropertyValue('--glow').trim() ===
              'rgb(255, 0, 170)',
          );
          assert.ok((await calls(page, 'lighting_theme_get')).length >= 1);
        }
        if (look !== 'metal') {
          await screenshot(page, `lounge-theme-shelf-${look}`);
          assert.deepEqual(errors, []);
          return;
        }
        await pressUntilText(page, 'e', sign, /ALL GAMES/);
        assert.match(await sign.innerText(), /Aisle 3 · ALL GAMES/);
        const focusedLeft = () =>
          page.locator('.shelf-case.focused').evaluate((e) => Math.round(e.getBoundingClientRect().left));
        const start = await focusedLeft();
        for (let i = 0; i < 12; i++) await page.keyboard.press('ArrowRight');
        // Twelve columns along, the track has scrolled so the focused case stands inside the screen.
        await page.waitForFunction((width) => {
          const box = document.querySelector('.shelf-case.focused')?.getBoundingClientRect();
          return box !== undefined && box.left > 0 && box.right < width;
        }, VIEWPORT.width);
        const columnWidth = await page
          .locator('.shelf-case.focused')
          .evaluate((e) => e.getBoundingClientRect().width * 1.14);
        assert.ok((await focusedLeft()) - start < 12 * columnWidth - 1, 'the shelf scrolled with the focus');
        assert.ok(
          (await page.locator('.case-sticker.new').count()) + (await page.locator('.case-sticker.staff').count()) > 0,
        );
        await page.keyboard.press('Escape');
        await page.waitForTimeout(400);
        await screenshot(page, `lounge-theme-shelf-${look}`);
        await page.keyboard.press('Enter');
        await page.locator('.turning-case').waitFor();
        const hints = await page.locator('.lounge-hints .glyph').allInnerTexts();
        assert.deepEqual(hints.slice(-2), ['LT', 'RT']);
        await page.locator('.lounge-hints').getByText('Turn').waitFor();
        await page.waitForTimeout(300);
        await screenshot(page, 'lounge-theme-shelf-details');
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  /**
   * In the page: the name of the `index`th item that `selector` matches (a case names its game, a tile holds
   * the named cover), or null when there is none or it is `except`.
   */
  function itemName({ selector, index = 0, except = null }) {
    const e = document.querySelectorAll(selector)[index];
    const named =
      e &&
      (e.getAttribute('aria-label') ??
        e.querySelector('[aria-label]')?.getAttribute('aria-label') ??
        e.querySelector('img:not([alt=""])')?.alt);
    return named && named !== except ? named : null;
  }
  // A scene that scrolls under a resting pointer puts other items under it; only a moving pointer hovers.
  const RESTING_POINTER = {
    grid: { focused: '.grid-tile.focused', item: '.grid-tile', key: 'ArrowDown', list: '.grid-tab.current' },
    shelf: { focused: '.shelf-case.focused', item: '.shelf-case', key: 'ArrowRight', list: '.shelf-sign' },
  };
  for (const [theme, t] of Object.entries(RESTING_POINTER)) {
    it(`${theme}: a moving pointer focuses an item, a resting one leaves the keys' focus alone`, async () => {
      const { page, context, errors } = await openLounge(harness, theme);
      try {
        await pressUntilText(page, 'e', page.locator(t.list), /all games/i);
        const name = (selector, index = 0) => page.evaluate(itemName, { selector, index });
        const box = await page.locator(t.item).nth(1).boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 3 });
        const pointed = await name(t.item, 1);
        assert.ok(pointed, 'the pointer rests on an item');
        assert.equal(await name(t.focused), pointed);
        for (let i = 0; i < 12; i++) await page.keyboard.press(t.key);
        const keyed = await name(t.focused);
        // Once the scene has moved, the engine hovers the item now below the pointer; how soon depends on the
        // machine's load, so the test waits for that hover, and then for a frame in which the page could
        // have taken it for a move.
        await page.waitForFunction(itemName, { selector: `${t.item}:hover`, except: pointed });
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        assert.notEqual(await name(`${t.item}:hover`), keyed, 'another item came to rest under the pointer');
        assert.equal(await name(t.focused), keyed);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  it('under reduced motion the ribbons are drawn once and stay still', async () => {
    const { page, context, errors } = await openLounge(harness, 'mediabar');
    try {
      await page.emulateMedia({ reducedMotion: 'reduce' });
      await page.reload();
      const canvas = page.locator('.mediabar-ribbons');
      await canvas.waitFor();
      // The one still frame is drawn with the canvas sized to the scene, in the same step.
      await page.waitForFunction(
        ([width, height]) => {
          const c = document.querySelector('.mediabar-ribbons');
          return c.width === width && c.height === height;
        },
        [VIEWPORT.width, VIEWPORT.height],
      );
      const frame = await canvas.evaluate((c) => c.toDataURL());
      // Time passes: a moving ribbon would have been drawn again by now.
      await page.waitForTimeout(500);
      assert.equal(await canvas.evaluate((c) => c.toDataURL()), frame);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('bookshelf: books on three shelves, the pull, and the open book with its description and credits', async () => {
    const { page, context, errors } = await openLounge(harness, 'bookshelf');
    try {
      const plate = page.locator('.brass-plate');
      await plate.waitFor();
      await pressUntilText(page, 'e', plate, /ALL GAMES/);
      assert.equal(await page.locator('.book.pulled').count(), 1);
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowUp');
      await page.waitForTimeout(800);
      await screenshot(page, 'lounge-theme-bookshelf');
      // The first book stands at the screen's left edge: once pulled, its cover and its name tag stay on the
      // screen and below the header.
      await page.waitForFunction(
        () => document.querySelector('.bookshelf-track').getAnimations({ subtree: true }).length === 0,
      );
      const room = await page.evaluate(() => {
        const box = (el) => el.getBoundingClientRect();
        const faces = [...document.querySelectorAll('.book.pulled .book-turn > *')].map(box);
        const header = box(document.querySelector('.bookshelf-theme .theme-header'));
        return {
          screen: { left: 0, top: header.bottom, right: innerWidth, bottom: innerHeight },
          book: {
            left: Math.min(...faces.map((f) => f.left)),
            top: Math.min(...faces.map((f) => f.top)),
            right: Math.max(...faces.map((f) => f.right)),
            bottom: Math.max(...faces.map((f) => f.bottom)),
          },
          tag: box(document.querySelector('.book-name-tag')).toJSON(),
        };
      });
      for (const part of ['book', 'tag']) {
        const { left, top, right, bottom } = room[part];
        const { screen } = room;
        const inside = left >= screen.left && top >= screen.top && right <= screen.right && bottom <= screen.bottom;
        assert.ok(inside, `${part} ${JSON.stringify(room[part])} outside ${JSON.stringify(screen)}`);
      }
      await page.keyboard.press('Enter');
      const contents = page.getByRole('region', { name: 'Contents' });
      await contents.waitFor();
      const about = page.getByRole('region', { name: 'About this game' });
      await about.getByText('A tale of towers and drift.').waitFor();
      await about.getByText('Developed by North Studio · Published by South Press').waitFor();
      assert.deepEqual(await contents.locator('.book-action span:last-child').allInnerTexts(), ['i', 'ii', 'iii']);
      assert.equal(await page.locator('.lounge-hints').getByText('Turn').count(), 0);
      await page.waitForTimeout(1600);
      await screenshot(page, 'lounge-theme-bookshelf-open');
      await page.keyboard.press('e');
      await about.getByText('No store description.').waitFor();
      assert.equal(await about.locator('.book-credits').count(), 0);
      assert.deepEqual((await calls(page, 'store_about_get')).map((c) => c.args.appId).length >= 2, true);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

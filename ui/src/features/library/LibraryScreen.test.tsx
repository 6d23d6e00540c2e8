import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, beforeAll } from 'vitest';
import type { LibraryGame } from '../../data/library/types';
import { detailsRequestStore, requestDetails } from '../../data/state/globals';
import { removeFakeBridge, type FakeBridge, type Scenario } from '../../testing/fakeBridge';
import { ada, installed, mountFrame, loadLaterParts } from '../../testing/frame';
import { defaultSettings } from '../../testing/settingsDefaults';
import { loungeStore } from '../../data/state/lounge';
import { appMetadata, battlenetGame } from '../../testing/builders';

const owned = (app_id: number, name: string, extra: Partial<LibraryGame> = {}): LibraryGame => ({
  app_id,
  name,
  playtime_minutes: 0,
  icon_url: null,
  fetched_at: 1,
  last_played: null,
  ...extra,
});
const meta = (app_id: number, categories: number[], tags: number[], multiplayer: boolean | null) =>
  appMetadata(app_id, {
    is_multiplayer: multiplayer,
    category_ids: JSON.stringify(categories),
    tag_ids: JSON.stringify(tags),
  });
const wow = battlenetGame('wow', 'World of Warcraft', { multiplayer: true });

/** Five Steam games (one without metadata, one with an empty name) and one Battle.net game. */
const scenario: Partial<Scenario> = {
  library: {
    games: [
      owned(620, 'Portal 2', { playtime_minutes: 300 }),
      owned(400, 'Portal'),
      owned(730, 'Counter-Strike 2', { playtime_minutes: 9000 }),
      owned(42, ''),
      owned(8, 'Zed'),
    ],
    fetched_at: 1,
    source: 'cache',
  },
  installed: [installed(620, { name: 'Portal 2' }), installed(730, { name: 'Counter-Strike 2', state_flags: 6 })],
  battlenet: [wow],
  metadata: [
    meta(620, [1, 9], [19, 5001], true),
    meta(400, [2], [21, 5001, 5002], false),
    meta(730, [1, 49], [19, 1774, 5002], true),
    meta(42, [2], [], false),
  ],
  storeTags: [
    { tagid: 5001, name: 'Puzzle-ish' },
    { tagid: 5002, name: 'Classic' },
    { tagid: 19, name: 'Action' },
  ],
};

function mount(extra: Partial<Scenario> = {}) {
  return mountFrame({
    ...scenario,
    ...extra,
    settings: { ...defaultSettings(), onboarding_completed: true, auto_update_check: false, ...extra.settings },
  });
}

const rowNames = () =>
  within(screen.getByRole('tabpanel', { name: 'Library' }))
    .queryAllByRole('button')
    .filter((b) => b.classList.contains('game-row') || b.classList.contains('cover-tile'))
    .map((b) => b.getAttribute('aria-label'));
const pressed = (group: string) =>
  within(screen.getByRole('group', { name: group }))
    .getAllByRole('button')
    .find((b) => b.getAttribute('aria-pressed') === 'true')?.textContent;

async function loaded() {
  await screen.findByRole('button', { name: 'Portal 2' });
  await waitFor(() => expect(screen.getByRole('button', { name: 'Filters' })).toBeInTheDocument());
}

beforeEach(() => {
  loungeStore.reset();
  detailsRequestStore.reset();
});

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

beforeAll(() => loadLaterParts());

describe('tab states', () => {
  it('loading, then the list sorted by name with Battle.net games among them', async () => {
    const fake = mount();
    fake.hold('library_get');
    expect(await screen.findByRole('status', { name: 'Loading library' })).toBeInTheDocument();
    expect(screen.getByRole('status', { name: 'Loading library' }).children).toHaveLength(6);
    fake.release('library_get');
    await loaded();
    expect(rowNames()).toEqual(['App 42', 'Counter-Strike 2', 'Portal', 'Portal 2', 'World of Warcraft', 'Zed']);
    expect(screen.getByText('6 of 6')).toBeInTheDocument();
  });

  it('failed: shows the code, and "Try again" spins while it refreshes', async () => {
    const fake = mount();
    fake.fail('library_get', 'no_api_key', 2);
    expect(await screen.findByText('Could not load your Steam library.', {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByText('no_api_key')).toBeInTheDocument();
    fake.hold('library_get');
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Try again' }).querySelector('[data-spinning="true"]')).not.toBeNull(),
    );
    expect(fake.callsOf('library_get').at(-1)?.args).toEqual({ forceRefresh: true });
    fake.release('library_get');
    await loaded();
  });

  it('empty (as with a private profile): "Refresh" reads "Refreshing…" while it runs', async () => {
    const fake = mount({
      user: { ...ada, game_details_private: true },
      library: { games: [], fetched_at: 1, source: 'fresh' },
      battlenet: [],
    });
    expect(
      await screen.findByText(
        'Your library has no games yet. If you just made your Steam profile public, refresh below.',
      ),
    ).toBeInTheDocument();
    expect(screen.getByText("Lumenhaven can't read your Steam library.")).toBeInTheDocument();
    fake.hold('library_get');
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(await screen.findByRole('button', { name: 'Refreshing…' })).toBeDisabled();
  });
});

describe('rows', () => {
  it('show badges, detail lines and states', async () => {
    act(() => loungeStore.set({ runningAppId: 620 }));
    mount({ runningSteamApp: 620 });
    await loaded();
    const row = (name: string) => screen.getByRole('button', { name });
    expect(row('Portal 2')).toHaveTextContent('Portal 2Multi');
    expect(row('Portal 2')).toHaveTextContent('Steam · 5.0h played');
    expect(within(row('Portal 2')).getByText('Playing')).toBeInTheDocument();
    expect(within(row('Counter-Strike 2')).getByText('Update pending')).toHaveAttribute(
      'title',
      'Steam reports an update is available',
    );
    expect(within(row('Counter-Strike 2')).getByText('Installed')).toBeInTheDocument();
    expect(within(row('Zed')).getByText('?')).toHaveAttribute('title', 'Multiplayer support not known yet');
    expect(within(row('Zed')).getByText('Not installed')).toBeInTheDocument();
    expect(within(row('World of Warcraft')).getByText('Multi')).toBeInTheDocument();
    expect(row('Portal').querySelector('.mp-badge')).toBeNull();
  });
});

describe('entries far from the viewport', () => {
  it('are not in the document, and only the mounted ones ask for art and estimates', async () => {
    // Forty uninstalled games; jsdom lays nothing out, so the list's window is the 768 px window itself.
    const games = Array.from({ length: 40 }, (_, i) => owned(1000 + i, `Game ${String(i).padStart(2, '0')}`));
    const fake = mount({
      library: { games, fetched_at: 1, source: 'cache' },
      installed: [],
      battlenet: [],
      metadata: [],
    });
    await screen.findByRole('button', { name: 'Game 00' });
    const mounted = () =>
      Array.from(document.querySelectorAll('.game-row')).map(
        (row) => games.find((g) => g.name === row.getAttribute('aria-label'))!.app_id,
      );
    const withArt = () =>
      Array.from(document.querySelectorAll('.game-row'))
        .filter((row) => row.querySelector('img') !== null)
        .map((row) => games.find((g) => g.name === row.getAttribute('aria-label'))!.app_id);
    // Only this library's games: a chip of the previous test's page may still send its call here.
    const estimated = () =>
      new Set(
        fake
          .callsOf('download_estimate_get')
          .map((c) => c.args.appId)
          .filter((id) => games.some((g) => g.app_id === id)),
      );

    const shown = mounted();
    expect(shown.length).toBeGreaterThan(5);
    expect(shown.length).toBeLessThan(25);
    expect(shown).toEqual(games.slice(0, shown.length).map((g) => g.app_id));
    expect(withArt()).toEqual(shown);
    await waitFor(() => expect(estimated()).toEqual(new Set(shown)));

    // Each entry tells its place in the whole list.
    const items = within(screen.getByRole('list', { name: 'Games' })).getAllByRole('listitem');
    expect(items[0]).toHaveAttribute('aria-setsize', '40');
    expect(items.map((item) => item.getAttribute('aria-posinset'))).toEqual(shown.map((_, i) => String(i + 1)));
  });
});

describe('filters and choices', () => {
  it("the frame's search filters the list, trimmed, and the count follows", async () => {
    mount();
    await loaded();
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search library' }), { target: { value: '  PORTAL ' } });
    expect(rowNames()).toEqual(['Portal', 'Portal 2']);
    expect(screen.getByText('2 of 6')).toBeInTheDocument();
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search library' }), { target: { value: 'nothing' } });
    expect(screen.getByText('No games match your filters.')).toBeInTheDocument();
    expect(screen.getByText('0 of 6')).toBeInTheDocument();
  });

  it('Filters: groups by count, any genre, all categories; Battle.net out once anything is chosen', async () => {
    mount();
    await loaded();
    fireEvent.click(screen.getByRole('button', { name: 'Filters' }));
    const panel = screen.getByRole('dialog', { name: 'Filters' });
    expect(Array.from(panel.querySelectorAll('legend')).map((l) => l.textContent)).toEqual(['Genre', 'Players']);
    expect(
      within(panel)
        .getAllByRole('checkbox')
        .map((c) => c.closest('label')!.textContent),
    ).toEqual(['Action2', 'Adventure1', 'Shooter1', 'Single-player2', 'Multi-player2', 'Co-op1', 'PvP1']);
    fireEvent.click(within(panel).getByRole('checkbox', { name: /Adventure/ }));
    fireEvent.click(within(panel).getByRole('checkbox', { name: /Shooter/ }));
    expect(rowNames()).toEqual(['Counter-Strike 2', 'Portal']);
    expect(screen.getByRole('button', { name: 'Filters, 2 active' })).toBeInTheDocument();
    fireEvent.click(within(panel).getByRole('checkbox', { name: /Multi-player/ }));
    expect(rowNames()).toEqual(['Counter-Strike 2']);
    fireEvent.click(within(panel).getByRole('button', { name: 'Clear' }));
    expect(rowNames()).toHaveLength(6);
    expect(within(panel).getByRole('button', { name: 'Clear' })).toBeDisabled();
    fireEvent.keyDown(within(panel).getAllByRole('checkbox')[0]!, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Filters' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Filters' }));
  });

  it('Tags: no genres, count then name, searched; all must match', async () => {
    mount();
    await loaded();
    fireEvent.click(screen.getByRole('button', { name: 'Tags' }));
    const search = screen.getByRole('searchbox', { name: 'Search tags' });
    expect(document.activeElement).toBe(search);
    const panel = screen.getByRole('dialog', { name: 'Tags' });
    expect(
      within(panel)
        .getAllByRole('checkbox')
        .map((c) => c.closest('label')!.textContent),
    ).toEqual(['Classic2', 'Puzzle-ish2']);
    fireEvent.click(within(panel).getByRole('checkbox', { name: /Classic/ }));
    fireEvent.click(within(panel).getByRole('checkbox', { name: /Puzzle/ }));
    expect(rowNames()).toEqual(['Portal']);
    expect(screen.getByRole('button', { name: 'Tags, 2 active' })).toBeInTheDocument();
    fireEvent.change(search, { target: { value: ' PUZZ ' } });
    expect(
      within(panel)
        .getAllByRole('checkbox')
        .map((c) => c.closest('label')!.textContent),
    ).toEqual(['Puzzle-ish2']);
    fireEvent.change(search, { target: { value: 'xq' } });
    expect(within(panel).getByText('No matching tags.')).toBeInTheDocument();
  });

  it('drop-downs show their loading texts while no metadata or tags are cached', async () => {
    mount({ metadata: [], storeTags: [] });
    await loaded();
    fireEvent.click(screen.getByRole('button', { name: 'Filters' }));
    expect(screen.getByText('Category data is still loading.')).toBeInTheDocument();
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Tags' }));
    fireEvent.click(screen.getByRole('button', { name: 'Tags' }));
    expect(screen.queryByText('Category data is still loading.')).toBeNull();
    expect(screen.getByText('Tag data is still loading.')).toBeInTheDocument();
  });

  it('saved choices write their settings; a sort change keeps the filters', async () => {
    const fake = mount({ settings: { ...defaultSettings(), library_sort: 'bogus' } });
    await loaded();
    const sortButton = screen.getByRole('button', { name: 'Sort by Name' });
    fireEvent.click(screen.getByRole('button', { name: 'Not installed' }));
    fireEvent.click(screen.getByRole('button', { name: 'Multiplayer' }));
    await waitFor(() => expect(rowNames()).toEqual([]));
    fireEvent.click(screen.getByRole('button', { name: 'All' }));
    await waitFor(() => expect(rowNames()).toEqual(['Counter-Strike 2', 'Portal 2', 'World of Warcraft']));
    fireEvent.click(sortButton);
    expect(screen.getByRole('menu', { name: 'Sort by' })).toBeInTheDocument();
    expect(screen.getByRole('menuitemradio', { name: /Name/ })).toHaveAttribute('aria-checked', 'true');
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Playtime' }));
    expect(screen.queryByRole('menu')).toBeNull();
    await screen.findByRole('button', { name: 'Sort by Playtime' });
    expect(rowNames()).toEqual(['Counter-Strike 2', 'Portal 2', 'World of Warcraft']);
    fireEvent.click(screen.getByRole('button', { name: 'Covers' }));
    await waitFor(() =>
      expect(fake.callsOf('settings_set').map((c) => c.args)).toEqual([
        { key: 'library_installed_filter', value: 'not_installed' },
        { key: 'library_installed_filter', value: 'all' },
        { key: 'library_sort', value: 'playtime' },
        { key: 'library_view_mode', value: 'covers' },
      ]),
    );
    expect(pressed('Mode')).toBe('Multiplayer');
    expect(document.querySelectorAll('.cover-tile:not([hidden])')).toHaveLength(3);
  });

  it('a failed write puts the control back', async () => {
    const fake = mount();
    await loaded();
    fake.fail('settings_set', 'db_error');
    fake.hold('settings_set');
    fireEvent.click(screen.getByRole('button', { name: 'Installed' }));
    await waitFor(() => expect(pressed('Installed')).toBe('Installed'));
    fake.release('settings_set');
    await waitFor(() => expect(pressed('Installed')).toBe('All'));
  });

  it('unsaved choices survive a tab switch and reset when an overlay replaces the tabs', async () => {
    mount();
    await loaded();
    fireEvent.click(screen.getByRole('button', { name: 'Multiplayer' }));
    fireEvent.click(screen.getByRole('tab', { name: 'Stats' }));
    await waitFor(() => expect(screen.getByRole('tab', { name: 'Stats' })).toHaveAttribute('aria-selected', 'true'));
    fireEvent.click(screen.getByRole('tab', { name: 'Library' }));
    await waitFor(() => expect(pressed('Mode')).toBe('Multiplayer'));
    fireEvent.click(screen.getByRole('button', { name: 'Updates, 1 pending' }));
    fireEvent.click(screen.getByRole('button', { name: 'Updates, 1 pending' }));
    await loaded();
    expect(pressed('Mode')).toBe('All games');
  });
});

describe('opening games', () => {
  it('a click opens the details; Enter on a focused cover tile does too', async () => {
    mount({ settings: { ...defaultSettings(), library_view_mode: 'covers' } });
    await loaded();
    fireEvent.keyDown(screen.getByRole('button', { name: 'Zed' }), { key: 'Enter' });
    expect(screen.getByRole('dialog', { name: 'Zed' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: 'World of Warcraft' }));
    expect(screen.getByRole('dialog', { name: 'World of Warcraft' })).toBeInTheDocument();
  });

  it('a details request opens a known game and only clears an unknown one', async () => {
    mount();
    await loaded();
    act(() => requestDetails(999));
    await waitFor(() => expect(detailsRequestStore.get().detailsRequest).toBeNull());
    expect(screen.queryByRole('dialog')).toBeNull();
    act(() => requestDetails(730));
    expect(await screen.findByRole('dialog', { name: 'Counter-Strike 2' })).toBeInTheDocument();
    expect(detailsRequestStore.get().detailsRequest).toBeNull();
  });

  // Each case reaches a state without games, then brings the games in as the user would.
  it.each<[string, Partial<Scenario>, (fake: FakeBridge) => Promise<void>, (fake: FakeBridge) => void]>([
    [
      'loading',
      {},
      async (fake) => {
        fake.hold('library_get');
        await screen.findByRole('status', { name: 'Loading library' });
      },
      (fake) => fake.release('library_get'),
    ],
    [
      'failed',
      {},
      async (fake) => {
        fake.fail('library_get', 'no_api_key', 2);
        await screen.findByText('Could not load your Steam library.', {}, { timeout: 5000 });
      },
      () => fireEvent.click(screen.getByRole('button', { name: 'Try again' })),
    ],
    [
      'empty',
      { library: { games: [], fetched_at: 1, source: 'fresh' }, battlenet: [] },
      async () => {
        await screen.findByRole('button', { name: 'Refresh' });
      },
      (fake) => {
        fake.state.library = scenario.library!;
        fake.state.battlenet = scenario.battlenet!;
        fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
      },
    ],
  ])(
    'a details request while %s is cleared and opens nothing once the games come',
    async (_state, extra, reach, bring) => {
      const fake = mount(extra);
      await reach(fake);
      act(() => requestDetails(730));
      await waitFor(() => expect(detailsRequestStore.get().detailsRequest).toBeNull());
      bring(fake);
      await loaded();
      expect(screen.queryByRole('dialog')).toBeNull();
    },
  );

  it('the details show the machines that played the game while play sync is on', async () => {
    const now = Math.floor(Date.now() / 1000);
    mount({
      settings: { ...defaultSettings(), play_sync_enabled: true },
      machines: {
        this_client_id: 'me',
        machines: [
          {
            client_id: 'me',
            machine_name: 'Desk',
            platform: 'linux',
            updated_at: now,
            games: [{ app_id: 620, last_played: now }],
          },
        ],
      },
    });
    await loaded();
    fireEvent.click(screen.getByRole('button', { name: 'Portal 2' }));
    expect(await screen.findByText('Desk (this machine)')).toBeInTheDocument();
  });
});

describe('context menu', () => {
  const menuItems = () => screen.getAllByRole('menuitem').map((m) => m.textContent);

  it.each<[string, string, Partial<Scenario>, string[]]>([
    [
      'installed',
      'Counter-Strike 2',
      {},
      ['Open Steam store page', 'Patch notes', 'Copy SteamID', 'Copy store URL', 'Uninstall…'],
    ],
    [
      'running',
      'Portal 2',
      { runningSteamApp: 620 },
      ['Open Steam store page', 'Patch notes', 'Copy SteamID', 'Copy store URL'],
    ],
    ['not installed', 'Zed', {}, ['Open Steam store page', 'Patch notes', 'Copy SteamID', 'Copy store URL']],
    [
      'with lighting on',
      'Zed',
      {
        account: {
          signedIn: true,
          steamId: null,
          deviceName: null,
          features: ['lighting'],
          enabledFeatures: ['lighting'],
          channel: null,
        },
        settings: { ...defaultSettings(), lighting_enabled: true },
      },
      ['Open Steam store page', 'Patch notes', 'Copy SteamID', 'Copy store URL', 'Lighting…'],
    ],
  ])('%s game', async (_case, name, extra, expected) => {
    if (extra.runningSteamApp) act(() => loungeStore.set({ runningAppId: extra.runningSteamApp! }));
    mount(extra);
    await loaded();
    if (extra.account)
      await waitFor(() =>
        expect(screen.getByRole('button', { name: 'Sync lights to the screen' })).toBeInTheDocument(),
      );
    fireEvent.contextMenu(screen.getByRole('button', { name }), { clientX: 30, clientY: 40 });
    expect(screen.getByRole('menu', { name: 'Game actions' })).toBeInTheDocument();
    expect(menuItems()).toEqual(expected);
  });

  it('nothing for a Battle.net game, and the system menu is suppressed', async () => {
    mount();
    await loaded();
    const event = fireEvent.contextMenu(screen.getByRole('button', { name: 'World of Warcraft' }));
    expect(event).toBe(false);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('arrows wrap, Enter copies the id, the store URL, and store page failures pass silently', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const fake = mount();
    await loaded();
    const open = () =>
      fireEvent.contextMenu(screen.getByRole('button', { name: 'Portal' }), { clientX: 5, clientY: 5 });
    open();
    expect(document.activeElement).toHaveTextContent('Open Steam store page');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    expect(document.activeElement).toHaveTextContent('Copy store URL');
    fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
    expect(screen.queryByRole('menu')).toBeNull();
    open();
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    fireEvent.keyDown(document.activeElement!, { key: ' ' });
    expect(writeText.mock.calls).toEqual([['https://store.steam.example/app/400/'], ['400']]);

    fake.fail('open_steam_store_page', 'open_steam_store_page_error');
    open();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Open Steam store page' }));
    await waitFor(() => expect(fake.callsOf('open_steam_store_page').map((c) => c.args)).toEqual([{ appId: 400 }]));
    expect(screen.queryByRole('alert')).toBeNull();
    open();
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Library' }));
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

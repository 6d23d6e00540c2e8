import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LibraryGame } from '../../data/library/types';
import { dispatch, useActionHandler, type LoungeAction } from '../../input/actions';
import { resetSounds } from '../../sound/playback';
import { removeFakeBridge, type FakeBridge, type Scenario } from '../../testing/fakeBridge';
import { flush } from '../../testing/frame';
import { freshPage, renderPage } from '../../testing/render';
import { defaultSettings } from '../../testing/settingsDefaults';
import { LoungeScreen } from './LoungeScreen';
import { loungeActions, loungeStore } from '../../data/state/lounge';
import type { ThemeProps } from './themes/contract';
import { POINTER_SHOWN_CLASS } from './usePointer';
import { battlenetGame, installedGame } from '../../testing/builders';

/** A theme with the contract and nothing else: it lists "All games" and opens its first game on confirm. */
let themeSeen: ThemeProps | null = null;
function TestTheme(props: ThemeProps) {
  themeSeen = props;
  const all = props.pivots.find((p) => p.key === 'all')!.games;
  useActionHandler((action: LoungeAction) => {
    if (action === 'confirm' && all[0]) props.onOpenGame(all[0], all);
    if (action === 'menu') props.onOpenMenu();
    if (action === 'sort') props.onCycleSort();
  }, props.inputEnabled);
  return (
    <ul aria-label="test theme">
      {all.map((g) => (
        <li key={g.app_id}>{g.name}</li>
      ))}
    </ul>
  );
}

const libGame = (app_id: number, name: string): LibraryGame => ({
  app_id,
  name,
  playtime_minutes: 0,
  icon_url: null,
  fetched_at: 1,
  last_played: null,
});
const installedAs = (app_id: number, name: string, state_flags = 4) => installedGame(app_id, { name, state_flags });

/** Sources started, counted through a stand-in audio context whose clock moves a second per reading. */
let started = 0;
function countSounds() {
  started = 0;
  let clock = 0;
  resetSounds(
    () =>
      ({
        get currentTime() {
          return (clock += 1);
        },
        state: 'running',
        destination: {},
        createGain: () => ({ gain: { value: 0 }, connect: () => {} }),
        createBuffer: (_c: number, n: number) => ({ getChannelData: () => new Float32Array(n) }),
        createBufferSource: () => ({ connect: () => {}, start: () => (started += 1) }),
      }) as unknown as AudioContext,
  );
}

function mountLounge(scenario: Partial<Scenario> = {}): FakeBridge {
  const page = freshPage({
    library: {
      games: [libGame(10, 'Alpha'), libGame(20, 'Bravo'), libGame(30, 'Charlie')],
      fetched_at: 1,
      source: 'cache',
    },
    installed: [installedAs(10, 'Alpha', 6), installedAs(20, 'Bravo')],
    ...scenario,
    settings: { ...defaultSettings(), ...scenario.settings },
  });
  loungeStore.set({ active: true });
  renderPage(<LoungeScreen themes={{ grid: TestTheme }} />, page.client);
  return page.fake;
}

const send = (action: LoungeAction) => act(() => dispatch(action));
const menuLabels = () => screen.getAllByRole('menuitem').map((b) => b.textContent);

beforeEach(() => {
  vi.useFakeTimers();
  themeSeen = null;
  countSounds();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
  resetSounds();
});

describe('the Lounge menu', () => {
  it('centred: four items with the pending count; the theme item writes the next theme and stays open; Exit leaves', async () => {
    const fake = mountLounge();
    await flush(10);
    expect(themeSeen?.inputEnabled).toBe(true);
    send('menu');
    expect(menuLabels()).toEqual(['Resume', 'Updates (1)', 'Theme: Grid', 'Exit Lounge']);
    expect(themeSeen?.inputEnabled).toBe(false);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Theme: Grid' }));
    await flush(10);
    expect(fake.callsOf('settings_set').map((c) => c.args)).toEqual([{ key: 'big_screen_theme', value: 'mediabar' }]);
    expect(menuLabels()[2]).toBe('Theme: Media bar');
    // The media bar has no screen here: the slot stays empty.
    expect(screen.queryByRole('list', { name: 'test theme' })).toBeNull();
    send('down');
    send('down');
    send('down');
    send('down');
    send('confirm');
    expect(loungeStore.get().active).toBe(false);
  });

  it('a stored theme outside the table shows the grid and offers the media bar next', async () => {
    const fake = mountLounge({ settings: { ...defaultSettings(), big_screen_theme: 'neon' } });
    await flush(10);
    expect(screen.getByRole('list', { name: 'test theme' })).toBeInTheDocument();
    send('menu');
    send('down');
    send('down');
    send('confirm');
    await flush(10);
    expect(fake.callsOf('settings_set').map((c) => c.args.value)).toEqual(['mediabar']);
  });

  it('a right-click opens it at the pointer without "Resume"; a right-click on the backdrop closes it', async () => {
    mountLounge();
    await flush(10);
    fireEvent.contextMenu(screen.getByRole('list', { name: 'test theme' }), { clientX: 40, clientY: 50 });
    expect(menuLabels()).toEqual(['Updates (1)', 'Theme: Grid', 'Exit Lounge']);
    fireEvent.contextMenu(screen.getByRole('menu').parentElement!);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(themeSeen?.inputEnabled).toBe(true);
  });

  it('"Updates" opens the Lounge updates screen, which back closes', async () => {
    mountLounge();
    await flush(10);
    send('menu');
    send('down');
    send('confirm');
    await flush(10);
    expect(screen.getByRole('region', { name: 'Updates' })).toHaveTextContent('1 pending update');
    expect(screen.queryByRole('menu')).toBeNull();
    send('back');
    expect(screen.queryByRole('region', { name: 'Updates' })).toBeNull();
    expect(themeSeen?.inputEnabled).toBe(true);
  });

  it('sort cycles from library_sort without writing it', async () => {
    const fake = mountLounge({ settings: { ...defaultSettings(), library_sort: 'playtime' } });
    await flush(10);
    expect(themeSeen?.sort).toBe('playtime');
    send('sort');
    expect(themeSeen?.sort).toBe('name');
    expect(fake.callsOf('settings_set')).toEqual([]);
  });
});

describe('details', () => {
  it('open from the theme, step through its list, and do nothing past the end', async () => {
    mountLounge();
    await flush(10);
    send('confirm');
    expect(screen.getByRole('region', { name: 'Alpha' })).toBeInTheDocument();
    expect(screen.getByText('Update pending')).toBeInTheDocument();
    expect(themeSeen?.selectedAppId).toBe(10);
    expect(themeSeen?.inputEnabled).toBe(false);
    send('nextTab');
    send('nextTab');
    expect(screen.getByRole('region', { name: 'Charlie' })).toBeInTheDocument();
    const before = started;
    send('nextTab');
    expect(screen.getByRole('region', { name: 'Charlie' })).toBeInTheDocument();
    expect(started).toBe(before);
    send('back');
    expect(screen.queryByRole('region', { name: 'Charlie' })).toBeNull();
    expect(themeSeen?.inputEnabled).toBe(true);
  });

  it('opening while the desktop details show a game opens that game at once', async () => {
    const page = freshPage({
      library: { games: [libGame(10, 'Alpha'), libGame(20, 'Bravo')], fetched_at: 1, source: 'cache' },
    });
    loungeActions.setDesktopDetailsAppId(20);
    loungeActions.setActive(true);
    renderPage(<LoungeScreen themes={{ grid: TestTheme }} />, page.client);
    await flush(10);
    expect(screen.getByRole('region', { name: 'Bravo' })).toBeInTheDocument();
    // Without a stored list, stepping goes through "All games".
    send('prevTab');
    expect(screen.getByRole('region', { name: 'Alpha' })).toBeInTheDocument();
  });

  it('More lists the game\u2019s items and launches the chosen one', async () => {
    const fake = mountLounge();
    await flush(10);
    send('confirm');
    send('right');
    send('confirm');
    expect(menuLabels()).toEqual(['Open in Steam', 'Controller layout', 'Patch notes', 'Uninstall\u2026']);
    send('down');
    send('confirm');
    await flush(10);
    expect(fake.callsOf('open_steam_game').map((c) => c.args)).toEqual([{ appId: 10, action: 'controller' }]);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent('Opening Steam\u2026');
  });
});

describe('launch statuses', () => {
  async function playAlpha(scenario: Partial<Scenario> = {}) {
    const fake = mountLounge(scenario);
    await flush(10);
    send('confirm');
    send('confirm');
    await flush(0);
    return fake;
  }

  it('a pending text clears after 15 s, or as soon as the running game changes', async () => {
    const fake = await playAlpha();
    expect(fake.callsOf('open_steam_game').map((c) => c.args)).toEqual([{ appId: 10, action: 'play' }]);
    expect(screen.getByRole('status')).toHaveTextContent('Starting in Steam\u2026');
    await flush(14_900);
    expect(screen.getByRole('status')).toHaveTextContent('Starting in Steam\u2026');
    await flush(200);
    expect(screen.getByRole('status')).toHaveTextContent('');
    send('confirm');
    await flush(0);
    act(() => loungeStore.set({ runningAppId: 10 }));
    expect(screen.getByRole('status')).toHaveTextContent('');
  });

  it('"Starting Steam…" after an answer of true waits 60 s', async () => {
    const fake = mountLounge();
    fake.answer('open_steam_game', () => true);
    await flush(10);
    send('confirm');
    send('confirm');
    await flush(0);
    expect(screen.getByRole('status')).toHaveTextContent('Starting Steam\u2026');
    await flush(59_000);
    expect(screen.getByRole('status')).toHaveTextContent('Starting Steam\u2026');
    await flush(1_100);
    expect(screen.getByRole('status')).toHaveTextContent('');
  });

  it.each([
    ['steam_not_installed', "Steam isn't installed on this machine."],
    ['spawn_failed', "Couldn't open Steam."],
  ])('a failure %s shows its text and stays', async (code, shown) => {
    await playAlpha({ openSteamError: code });
    expect(screen.getByRole('status')).toHaveTextContent(shown);
    await flush(70_000);
    act(() => loungeStore.set({ runningAppId: 99 }));
    expect(screen.getByRole('status')).toHaveTextContent(shown);
  });

  it.each([
    [null, 'Starting in Battle.net\u2026'],
    ['battlenet_not_installed', "Battle.net isn't installed on this machine."],
    ['io_error', "Couldn't open Battle.net."],
  ])('a Battle.net game, failing with %s, shows %s', async (code, shown) => {
    const bnet = battlenetGame('ow', 'Aardvark Online', { multiplayer: true });
    const fake = await playAlpha({ battlenet: [bnet], openBattlenetError: code });
    expect(fake.callsOf('open_battlenet_game').map((c) => c.args)).toEqual([{ uid: 'ow', action: 'play' }]);
    expect(screen.getByRole('status')).toHaveTextContent(shown);
  });
});

describe('now playing and the pointer', () => {
  it('shows over everything, back dismisses it for that id, and the dismissal ends with the game', async () => {
    mountLounge();
    await flush(10);
    act(() => loungeStore.set({ runningAppId: 20 }));
    const overlay = screen.getByRole('dialog', { name: 'Now playing' });
    expect(overlay).toHaveTextContent('Bravo');
    expect(overlay).toHaveTextContent('Lumenhaven will come back when you quit the game.');
    expect(themeSeen?.inputEnabled).toBe(false);
    send('back');
    expect(screen.queryByRole('dialog', { name: 'Now playing' })).toBeNull();
    act(() => loungeStore.set({ runningAppId: 77 }));
    expect(screen.getByRole('dialog', { name: 'Now playing' })).toHaveTextContent('App 77');
    send('back');
    act(() => loungeStore.set({ runningAppId: null }));
    act(() => loungeStore.set({ runningAppId: 77 }));
    expect(screen.getByRole('dialog', { name: 'Now playing' })).toBeInTheDocument();
  });

  it('the pointer is hidden until a move, then for 2,500 ms after the last one, and at once on an action', async () => {
    const { container } = (() => {
      mountLounge();
      return { container: document.body };
    })();
    await flush(10);
    const layer = container.querySelector('.lounge-layer')!;
    expect(layer).not.toHaveClass(POINTER_SHOWN_CLASS);
    fireEvent.mouseMove(layer);
    expect(layer).toHaveClass(POINTER_SHOWN_CLASS);
    await flush(2000);
    fireEvent.mouseMove(layer);
    await flush(2000);
    expect(layer).toHaveClass(POINTER_SHOWN_CLASS);
    await flush(600);
    expect(layer).not.toHaveClass(POINTER_SHOWN_CLASS);
    fireEvent.mouseMove(layer);
    send('down');
    expect(layer).not.toHaveClass(POINTER_SHOWN_CLASS);
  });
});

describe('sounds of the layer', () => {
  it('prepares the stored set at the stored volume; at "0" nothing plays', async () => {
    mountLounge({ settings: { ...defaultSettings(), big_screen_sound_volume: '0' } });
    await flush(10);
    send('confirm');
    send('right');
    expect(started).toBe(0);
  });

  it('moves play "move" once the focus moved', async () => {
    mountLounge();
    await flush(10);
    send('confirm');
    send('left');
    expect(started).toBe(0);
    send('right');
    expect(started).toBe(1);
  });
});

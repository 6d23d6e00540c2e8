import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, beforeAll } from 'vitest';
import { removeFakeBridge, type FakeBridge, type Scenario } from '../../testing/fakeBridge';
import { flush, mountFrame, loadLaterParts } from '../../testing/frame';
import { freshPage, renderHookIn, renderPage } from '../../testing/render';
import {
  battlenetGame,
  battlenetUpdate,
  connectedStatus,
  downloadItem,
  downloadOverview,
  steamUpdate,
} from '../../testing/builders';
import { loungeActions } from '../../data/state/lounge';
import { UpdatesOverlay } from './UpdatesOverlay';
import { useUpdatesModel } from './useUpdatesModel';

const GIB = 1073741824;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

const threeSteamGames = {
  installed: [
    steamUpdate(10, 'Alpha', { bytes_to_download: 2 * GIB }),
    steamUpdate(20, 'Bravo', { bytes_to_download: 3 * GIB, bytes_downloaded: GIB }),
    steamUpdate(30, 'Charlie', { bytes_to_download: GIB }),
  ],
  battlenet: [battlenetUpdate('ow', 'Overwatch')],
};

function modelPage(scenario: Partial<Scenario>) {
  const page = freshPage(scenario);
  const hook = renderHookIn(() => useUpdatesModel(), page.client);
  return { fake: page.fake, hook };
}

const count = (fake: FakeBridge, cmd: string) => fake.callsOf(cmd).length;

beforeAll(() => loadLaterParts());

describe('polling follows the shown view', () => {
  function openUpdates() {
    fireEvent.click(screen.getByRole('button', { name: /^Updates/ }));
  }

  it('asks for downloads every second while connected and shown, and stops when closed or hidden by the Lounge', async () => {
    const fake = mountFrame({ ...threeSteamGames, directStatus: [connectedStatus] });
    await flush(10);
    expect(count(fake, 'steam_downloads_get')).toBe(0);
    openUpdates();
    await flush(10);
    const first = count(fake, 'steam_downloads_get');
    expect(first).toBe(1);
    await flush(5000);
    expect(count(fake, 'steam_downloads_get')).toBe(first + 5);

    fireEvent.click(screen.getByRole('button', { name: 'Close updates' }));
    await flush(10);
    const closed = count(fake, 'steam_downloads_get');
    await flush(10_000);
    expect(count(fake, 'steam_downloads_get')).toBe(closed);

    openUpdates();
    await flush(1500);
    act(() => loungeActions.setActive(true));
    await flush(10);
    const hidden = count(fake, 'steam_downloads_get');
    const hiddenInstalled = count(fake, 'installed_games_get');
    const hiddenStatus = count(fake, 'steam_direct_status');
    await flush(30_000);
    expect(count(fake, 'steam_downloads_get')).toBe(hidden);
    expect(count(fake, 'installed_games_get')).toBe(hiddenInstalled);
    expect(count(fake, 'steam_direct_status')).toBe(hiddenStatus);

    act(() => loungeActions.setActive(false));
    await flush(3000);
    expect(count(fake, 'steam_downloads_get')).toBeGreaterThan(hidden);
  });

  it('asks for installed games every 10 s and the direct status every 5 s only while the overlay shows', async () => {
    const fake = mountFrame({ ...threeSteamGames });
    await flush(10);
    const before = count(fake, 'installed_games_get');
    await flush(30_000);
    expect(count(fake, 'installed_games_get')).toBe(before);
    expect(count(fake, 'steam_direct_status')).toBe(0);

    openUpdates();
    await flush(10);
    const opened = { installed: count(fake, 'installed_games_get'), status: count(fake, 'steam_direct_status') };
    await flush(30_000);
    expect(count(fake, 'installed_games_get')).toBe(opened.installed + 3);
    expect(count(fake, 'steam_direct_status')).toBe(opened.status + 6);
    expect(count(fake, 'steam_downloads_get')).toBe(0);

    fireEvent.keyDown(document.body, { key: 'Escape' });
    await flush(10);
    expect(screen.queryByRole('heading', { name: 'Updates' })).toBeNull();
    const closed = { installed: count(fake, 'installed_games_get'), status: count(fake, 'steam_direct_status') };
    await flush(30_000);
    expect({ installed: count(fake, 'installed_games_get'), status: count(fake, 'steam_direct_status') }).toEqual(
      closed,
    );
  });

  it('keeps the badge equal to the list length', async () => {
    mountFrame({
      installed: [...threeSteamGames.installed, steamUpdate(40, 'Current', { state_flags: 4 })],
      battlenet: [...threeSteamGames.battlenet, battlenetGame('d4', 'Diablo IV')],
    });
    await flush(10);
    openUpdates();
    await flush(10);
    expect(screen.getByRole('button', { name: 'Updates, 4 pending' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: '4 pending updates' })).toBeInTheDocument();
    expect(screen.getAllByRole('listitem')).toHaveLength(4);
  });
});

describe('model actions', () => {
  it('"Update all" sends one start with every update entry in list order, then reads downloads and installed games again', async () => {
    const { fake, hook } = modelPage({
      ...threeSteamGames,
      directStatus: [connectedStatus],
      downloads: [
        {
          overview: downloadOverview({ appId: 30, phase: 'Downloading' }),
          items: [downloadItem(30, { active: true, queueIndex: 0 })],
        },
      ],
    });
    await flush(10);
    expect(hook.result.current.entries.map((e) => [e.name, hook.result.current.actionOf(e)])).toEqual([
      ['Charlie', 'pause'],
      ['Bravo', 'update'],
      ['Alpha', 'update'],
      ['Overwatch', 'open-battlenet'],
    ]);
    expect(hook.result.current.canUpdateAll).toBe(true);
    fake.hold('steam_update_start');
    act(() => hook.result.current.updateAll());
    expect(hook.result.current.busy).toBe(true);
    const before = { downloads: count(fake, 'steam_downloads_get'), installed: count(fake, 'installed_games_get') };
    fake.release('steam_update_start');
    await flush(10);
    expect(fake.callsOf('steam_update_start').map((c) => c.args)).toEqual([{ appIds: [20, 10] }]);
    expect(hook.result.current.busy).toBe(false);
    expect(count(fake, 'steam_downloads_get')).toBe(before.downloads + 1);
    expect(count(fake, 'installed_games_get')).toBe(before.installed + 1);
  });

  it('keeps the last downloads answer through failures and does not retry them', async () => {
    const { fake, hook } = modelPage({
      installed: [steamUpdate(10, 'Alpha', { bytes_to_download: 2 * GIB })],
      directStatus: [connectedStatus],
      downloads: [
        {
          overview: downloadOverview({ appId: 10, phase: 'Downloading', percent: 40 }),
          items: [downloadItem(10, { active: true, queueIndex: 0 })],
        },
        { fail: 'steam_not_connected' },
      ],
    });
    await flush(10);
    expect(hook.result.current.entries[0]).toMatchObject({ state: 'downloading', percent: 40 });
    const calls = count(fake, 'steam_downloads_get');
    await flush(3000);
    expect(count(fake, 'steam_downloads_get')).toBe(calls + 3);
    expect(hook.result.current.entries[0]).toMatchObject({ state: 'downloading', percent: 40 });
    expect(hook.result.current.lastError).toBeNull();
  });

  it("maps a failed action to the view's own error, clears it on the next action, and leaves the list alone", async () => {
    const page = freshPage({ ...threeSteamGames, directStatus: [connectedStatus] });
    const one = renderHookIn(() => useUpdatesModel(), page.client);
    const other = renderHookIn(() => useUpdatesModel(), page.client);
    await flush(10);
    const entries = one.result.current.entries;
    page.fake.fail('steam_update_start', 'steam_not_connected');
    act(() => one.result.current.run(entries[0]!));
    await flush(10);
    expect(one.result.current.lastError).toBe(
      "Couldn't reach Steam. Check that Steam is running with direct updates connected.",
    );
    expect(other.result.current.lastError).toBeNull();
    expect(one.result.current.busy).toBe(false);
    expect(one.result.current.entries.map((e) => e.appId)).toEqual(entries.map((e) => e.appId));

    page.fake.fail('steam_update_pause', 'steam_script_error');
    act(() => one.result.current.run({ ...entries[0]!, state: 'downloading' }));
    await flush(10);
    expect(one.result.current.lastError).toBe("Couldn't pause the update.");

    page.fake.state.openBattlenetError = 'battlenet_not_installed';
    act(() => one.result.current.run(entries[3]!));
    expect(one.result.current.lastError).toBeNull();
    await flush(10);
    expect(one.result.current.lastError).toBe("Battle.net isn't installed on this machine.");
    expect(page.fake.callsOf('open_battlenet_game').map((c) => c.args)).toEqual([{ uid: 'ow', action: 'details' }]);

    act(() => one.result.current.notes(entries[0]!));
    await flush(10);
    expect(one.result.current.lastError).toBeNull();
    expect(page.fake.callsOf('open_steam_game').map((c) => c.args)).toEqual([{ appId: 20, action: 'news' }]);
  });

  it('opens Steam for Steam entries until the direct status has answered', async () => {
    const { fake, hook } = modelPage({ ...threeSteamGames, directStatus: [connectedStatus] });
    fake.hold('steam_direct_status');
    await flush(10);
    expect(hook.result.current.statusKnown).toBe(false);
    act(() => hook.result.current.run(hook.result.current.entries[0]!));
    await flush(10);
    expect(fake.callsOf('open_steam_game').map((c) => c.args)).toEqual([{ appId: 20, action: 'downloads' }]);
    expect(count(fake, 'steam_downloads_get')).toBe(0);
    fake.release('steam_direct_status');
    await flush(10);
    expect(hook.result.current.actionOf(hook.result.current.entries[0]!)).toBe('update');
  });

  it('keeps the refresh mark for at least 1 s, and until both lists are read again', async () => {
    const { fake, hook } = modelPage({ ...threeSteamGames });
    await flush(10);
    act(() => hook.result.current.refresh());
    expect(hook.result.current.refreshing).toBe(true);
    await flush(900);
    expect(hook.result.current.refreshing).toBe(true);
    await flush(200);
    expect(hook.result.current.refreshing).toBe(false);

    fake.hold('battlenet_games_get');
    const installedBefore = count(fake, 'installed_games_get');
    act(() => hook.result.current.refresh());
    act(() => hook.result.current.refresh());
    await flush(2000);
    expect(count(fake, 'installed_games_get')).toBe(installedBefore + 1);
    expect(hook.result.current.refreshing).toBe(true);
    fake.release('battlenet_games_get');
    await flush(10);
    expect(hook.result.current.refreshing).toBe(false);
  });
});

describe('Updates overlay', () => {
  async function openOverlay(scenario: Partial<Scenario>) {
    const fake = mountFrame(scenario);
    await flush(10);
    fireEvent.click(screen.getByRole('button', { name: /^Updates/ }));
    await flush(10);
    return fake;
  }

  it('shows each entry with its launcher, line, progress and action, and the error box of a failed action', async () => {
    const fake = await openOverlay({
      ...threeSteamGames,
      directStatus: [connectedStatus],
      speedLatest: { mbps: 100, measured_at: 1 },
      downloads: [
        {
          overview: downloadOverview({
            appId: 30,
            phase: 'Downloading',
            networkBytesPerSecond: 12 * 1048576,
            percent: 50,
            etaSeconds: 60,
          }),
          items: [downloadItem(30, { active: true, queueIndex: 0, totalBytes: GIB, downloadedBytes: GIB / 2 })],
        },
      ],
    });
    const rows = screen.getAllByRole('listitem');
    expect(rows.map((r) => within(r).getByText(/^(Steam|Battle\.net) · /).textContent)).toEqual([
      'Steam · Downloading · 512 MB left · 12 MB/s · ~1m · 50%',
      'Steam · Paused · 2.0 GB left · ~3m · 33%',
      'Steam · 2.0 GB · ~3m',
      'Battle.net · size not reported',
    ]);
    expect(screen.getByRole('progressbar', { name: 'Charlie download progress' })).toHaveStyle({
      transform: 'scaleX(0.5)',
    });
    expect(screen.getByText('4.5 GB+ to download · about 6m')).toBeInTheDocument();
    expect(screen.getByText('Direct Steam updates: connected')).toBeInTheDocument();

    fake.fail('steam_update_pause', 'steam_store_missing');
    fireEvent.click(screen.getByRole('button', { name: 'Pause Charlie' }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent(
      "Steam's download list wasn't found. Steam may have changed; try Open in Steam.",
    );
    expect(screen.getByRole('button', { name: 'Update all' })).toBeEnabled();
    fireEvent.click(screen.getByRole('button', { name: 'Update in Battle.net Overwatch' }));
    await flush(10);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('"Check again" reads both lists again and spins its icon for at least a second', async () => {
    const fake = await openOverlay({ ...threeSteamGames });
    const before = { installed: count(fake, 'installed_games_get'), battlenet: count(fake, 'battlenet_games_get') };
    const button = screen.getByRole('button', { name: 'Check again' });
    fireEvent.click(button);
    fireEvent.click(button);
    await flush(10);
    expect({ installed: count(fake, 'installed_games_get'), battlenet: count(fake, 'battlenet_games_get') }).toEqual({
      installed: before.installed + 1,
      battlenet: before.battlenet + 1,
    });
    expect(button.querySelector('.spin')).not.toBeNull();
    await flush(1000);
    expect(button.querySelector('.spin')).toBeNull();
  });

  it('shows placeholders while loading and the empty text for an empty list', async () => {
    const page = freshPage();
    page.fake.hold('battlenet_games_get');
    renderPage(<UpdatesOverlay onClose={() => {}} />, page.client);
    await flush(10);
    expect(screen.getByRole('list', { name: 'Loading library' })).toBeInTheDocument();
    page.fake.release('battlenet_games_get');
    await flush(10);
    expect(screen.getByRole('heading', { name: 'Everything is up to date' })).toBeInTheDocument();
    expect(screen.getByText('No installed game on Steam or Battle.net is waiting for an update.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Update all' })).toBeNull();
  });
});

import { useQuery } from '@tanstack/react-query';
import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, beforeAll } from 'vitest';
import { pseudoAppId } from '../data/library/games';
import { loungeStore } from '../data/state/lounge';
import { call } from '../data/call';
import { invokeCommand } from '../platform/commands';
import { keys } from '../data/keys';
import { appUpdateActions, detailsRequestStore, requestDetails } from '../data/state/globals';
import { removeFakeBridge, type FakeBridge, type Scenario } from '../testing/fakeBridge';
import { ada, flush, installed, mountFrame, trayNames, loadLaterParts } from '../testing/frame';
import { freshPage, lastClient, renderPage } from '../testing/render';
import { defaultSettings } from '../testing/settingsDefaults';
import { battlenetGame } from '../testing/builders';
import { KeptScreen } from '../components/KeptScreen';

/** Advances the page clock until the running-game query has been asked once more. */
async function untilNextPoll(fake: FakeBridge) {
  const before = fake.callsOf('steam_running_app_get').length;
  for (let i = 0; i < 100 && fake.callsOf('steam_running_app_get').length === before; i++) await flush(100);
  expect(fake.callsOf('steam_running_app_get').length).toBe(before + 1);
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

beforeAll(() => loadLaterParts());

describe('running-game watch', () => {
  it('shows the chip and tray text, and clears them 6 s after the game ends unless it comes back', async () => {
    const fake = mountFrame({ runningSteamApp: 570 });
    await flush(10);
    expect(screen.getByRole('button', { name: 'Playing Dota 2. Show details' })).toBeInTheDocument();
    expect(loungeStore.get().runningAppId).toBe(570);
    expect(trayNames(fake)).toEqual([null, 'Dota 2']);

    fake.state.runningSteamApp = null;
    await untilNextPoll(fake);
    await flush(4000);
    expect(loungeStore.get().runningAppId).toBe(570);
    fake.state.runningSteamApp = 570; // back within the grace
    await untilNextPoll(fake);
    await flush(3000);
    expect(loungeStore.get().runningAppId).toBe(570);

    fake.state.runningSteamApp = null;
    await untilNextPoll(fake);
    await flush(5900);
    expect(loungeStore.get().runningAppId).toBe(570);
    await flush(200);
    expect(loungeStore.get().runningAppId).toBeNull();
    expect(screen.queryByRole('button', { name: /^Playing / })).toBeNull();
    expect(trayNames(fake)).toEqual([null, 'Dota 2', null]);
  });

  it.each([
    [
      'a Battle.net game under its pseudo id',
      {
        runningBattlenet: 'wow',
        battlenet: [
          battlenetGame('wow', 'World of Warcraft', { cover_url: 'https://art.example/wow.jpg', multiplayer: true }),
        ],
      },
      pseudoAppId('wow'),
      'World of Warcraft',
    ],
    [
      'an installed game missing from the library',
      { runningSteamApp: 730, installed: [installed(730)] },
      730,
      'Installed 730',
    ],
    ['an unknown app', { runningSteamApp: 99 }, 99, 'App 99'],
  ])('names %s', async (_case, scenario, id, name) => {
    mountFrame(scenario as Partial<Scenario>);
    await flush(10);
    expect(loungeStore.get().runningAppId).toBe(id);
    expect(screen.getByRole('button', { name: `Playing ${name}. Show details` })).toHaveAttribute(
      'title',
      `Playing ${name}`,
    );
  });

  it('a failed Battle.net check counts as nothing running', async () => {
    const fake = mountFrame();
    fake.fail('battlenet_running_get', 'io_error', 5);
    await flush(10);
    expect(loungeStore.get().runningAppId).toBeNull();
  });

  it('the chip opens the game details on the Library tab', async () => {
    const fake = mountFrame({
      runningSteamApp: 570,
      settings: { ...defaultSettings(), onboarding_completed: true, home_active_tab: 'stats' },
    });
    await flush(10);
    fireEvent.click(screen.getByRole('button', { name: 'Playing Dota 2. Show details' }));
    await flush(10);
    expect(fake.callsOf('settings_set').map((c) => c.args)).toEqual([{ key: 'home_active_tab', value: 'library' }]);
    expect(screen.getByRole('tab', { name: 'Library' })).toHaveAttribute('aria-selected', 'true');
    // The Library took the request: the dialog is open and the request cleared.
    expect(screen.getByRole('dialog', { name: 'Dota 2' })).toBeInTheDocument();
    expect(detailsRequestStore.get().detailsRequest).toBeNull();
    expect(loungeStore.get().desktopDetailsAppId).toBe(570);
  });
});

describe('the Lounge over the desktop game details', () => {
  // The watcher looks for the Gamepad API once, at mount: the pad is there from the start, idle.
  let pressed: number[] = [];
  beforeEach(() => {
    pressed = [];
    const pad = () => ({
      index: 0,
      id: 'Xbox Wireless Controller',
      mapping: 'standard',
      axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, (_, i) => ({
        pressed: pressed.includes(i),
        value: pressed.includes(i) ? 1 : 0,
      })),
    });
    Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => [pad()] });
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
  });

  afterEach(() => {
    vi.restoreAllMocks();
    delete (navigator as { getGamepads?: unknown }).getGamepads;
  });

  it.each([
    ['F11', () => fireEvent.keyDown(document, { key: 'F11' })],
    ['the Select+Start hold', () => (pressed = [8, 9])],
  ])('%s opens the Lounge on the game whose dialog is open', async (_how, open) => {
    mountFrame();
    await flush(10);
    act(() => requestDetails(570));
    await flush(10);
    expect(screen.getByRole('dialog', { name: 'Dota 2' })).toBeInTheDocument();
    open();
    await flush(1500);
    expect(loungeStore.get().active).toBe(true);
    expect(screen.getByRole('region', { name: 'Dota 2' })).toBeInTheDocument();
  });
});

describe('installation-size submission', () => {
  it('submits once 5 s after the library loads, again after each refresh, not on redraws', async () => {
    const fake = mountFrame();
    await flush(4900);
    expect(fake.callsOf('installation_sizes_submit')).toHaveLength(0);
    fireEvent.click(screen.getByRole('tab', { name: 'Group' })); // redraws the frame
    await flush(200);
    expect(fake.callsOf('installation_sizes_submit')).toHaveLength(1);
    await flush(20_000);
    expect(fake.callsOf('installation_sizes_submit')).toHaveLength(1);

    // A forced refresh that returns equal data still counts as a new result.
    await act(async () => {
      const result = await call('library_get', { forceRefresh: true });
      const client = lastClient();
      client.setQueryData(keys.library, result);
    });
    await flush(5000);
    expect(fake.callsOf('installation_sizes_submit')).toHaveLength(2);
  });

  it('holds back while opted out', async () => {
    const fake = mountFrame({ crowdsource: { client_id: 'x', opt_out: true, last_submission_at: null } });
    await flush(20_000);
    expect(fake.callsOf('installation_sizes_submit')).toHaveLength(0);
  });
});

describe('top bar', () => {
  it('counts pending updates of Steam and Battle.net games on the Updates button', async () => {
    mountFrame({
      installed: [
        installed(1, { state_flags: 6 }),
        installed(2, { state_flags: 6, fully_installed: false }),
        installed(3),
      ],
      battlenet: [battlenetGame('d3', 'Diablo', { update_pending: true })],
    });
    await flush(10);
    const button = screen.getByRole('button', { name: 'Updates, 2 pending' });
    expect(button).toHaveAttribute('title', 'Updates (2 pending)');
    expect(button).toHaveTextContent('2');
    fireEvent.click(button);
    expect(screen.getByRole('button', { name: 'Updates, 2 pending' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.queryByRole('tablist')).toBeNull();
  });

  it('a second click on Updates before the first one\u2019s opening has rendered takes the opening back', async () => {
    mountFrame();
    await flush(10);
    const button = screen.getByRole('button', { name: 'Updates' });
    // Both clicks land before React renders the opening, which it does in a transition.
    act(() => {
      button.click();
      button.click();
    });
    expect(button).toHaveAttribute('aria-pressed', 'false');
    expect(screen.getByRole('tablist')).toBeInTheDocument();
    fireEvent.click(button);
    expect(button).toHaveAttribute('aria-pressed', 'true');
  });

  it('with nothing pending the button is plain "Updates"', async () => {
    mountFrame();
    await flush(10);
    expect(screen.getByRole('button', { name: 'Updates' })).toHaveAttribute('title', 'Updates');
  });

  it('keeps the search text while another tab hides the box; a failed tab write rolls back', async () => {
    const fake = mountFrame();
    await flush(10);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search library' }), { target: { value: 'dot' } });
    fake.fail('settings_set', 'db_error');
    fake.hold('settings_set');
    fireEvent.click(screen.getByRole('tab', { name: 'Group' }));
    await flush(0);
    expect(screen.getByRole('tab', { name: 'Group' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.queryByRole('searchbox')).toBeNull();
    fake.release('settings_set');
    await flush(10);
    expect(screen.getByRole('tab', { name: 'Library' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByRole('searchbox', { name: 'Search library' })).toHaveValue('dot');
  });

  it.each([
    ['feature and setting on', ['lighting'], true, true],
    ['setting on without the account feature', [], true, false],
    ['feature without the setting', ['lighting'], false, false],
  ])('screen-sync toggle: %s', async (_case, features, enabled, shown) => {
    const fake = mountFrame({
      account: { signedIn: true, steamId: null, deviceName: null, features, enabledFeatures: features, channel: null },
      settings: {
        ...defaultSettings(),
        onboarding_completed: true,
        auto_update_check: false,
        lighting_enabled: enabled,
      },
    });
    await flush(10);
    const toggle = screen.queryByRole('button', { name: 'Sync lights to the screen' });
    expect(toggle !== null).toBe(shown);
    if (!toggle) return;
    expect(toggle).toHaveAttribute('title', 'Screen sync off');
    fireEvent.click(toggle);
    await flush(0);
    expect(toggle).toHaveAttribute('aria-pressed', 'true');
    expect(toggle).toHaveAttribute('title', 'Screen sync on: every game follows the screen');
    expect(fake.callsOf('settings_set').map((c) => c.args)).toEqual([{ key: 'lighting_sync_all', value: '1' }]);
  });

  it('the user menu signs out with the key kept', async () => {
    const fake = mountFrame();
    await flush(10);
    const menuButton = screen.getByRole('button', { name: /Ada/ });
    expect(menuButton).toHaveAttribute('aria-haspopup', 'menu');
    fireEvent.click(menuButton);
    expect(menuButton).toHaveAttribute('aria-expanded', 'true');
    fireEvent.keyDown(screen.getByRole('menuitem', { name: 'Sign out' }), { key: 'Enter' });
    await flush(10);
    expect(fake.callsOf('auth_sign_out').map((c) => c.args)).toEqual([{ forgetApiKey: false }]);
    expect(screen.queryByRole('tablist')).toBeNull();
  });

  it('shows the private-library banner and opens the privacy page', async () => {
    const fake = mountFrame({ user: { ...ada, game_details_private: true } });
    await flush(10);
    expect(screen.getByText("Lumenhaven can't read your Steam library.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Open Steam privacy settings' }));
    await flush(0);
    expect(fake.callsOf('open_external')[0]?.args.url).toBe('https://community.steam.example/my/edit/settings');
  });
});

describe('tray text', () => {
  it('the tray text belongs to the visible frame and is sent again on return', async () => {
    const fake = mountFrame({ runningSteamApp: 570 });
    await flush(10);
    act(() => loungeStore.set({ active: true }));
    await flush(10);
    act(() => loungeStore.set({ active: false }));
    await flush(10);
    expect(trayNames(fake)).toEqual([null, 'Dota 2', 'Dota 2']);
  });
});

describe('update prompt', () => {
  const update = { currentVersion: '0.6.0', version: '0.7.0', date: null, body: 'Line one\nLine two', rawJson: {} };

  it('offers an available update and hides after Later', async () => {
    mountFrame();
    await flush(10);
    act(() => appUpdateActions.setAvailable(update));
    expect(screen.getByRole('dialog', { name: 'Update available' })).toHaveTextContent('v0.6.0 \u2192 v0.7.0');
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a failed check after an available update does not pose as an install failure', async () => {
    mountFrame();
    await flush(10);
    act(() => {
      appUpdateActions.setAvailable(update);
      appUpdateActions.setChecking();
      appUpdateActions.setError('manifest unreachable');
    });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a failed install keeps the prompt open with its message and both buttons usable', async () => {
    const fake = mountFrame();
    fake.state.updater.installError = 'signature mismatch';
    await flush(10);
    act(() => appUpdateActions.setAvailable(update));
    fireEvent.click(screen.getByRole('button', { name: 'Install and restart' }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent('Install failed: signature mismatch');
    expect(screen.getByRole('button', { name: 'Later' })).toBeEnabled();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows download progress while installing and cannot be dismissed then', async () => {
    mountFrame();
    await flush(10);
    act(() => {
      appUpdateActions.setAvailable(update);
      appUpdateActions.setInstalling(true);
      appUpdateActions.setDownloadProgress(1536, 3 * 1048576);
    });
    expect(screen.getByText('Downloading\u2026 0% (1.5 KB / 3.0 MB)')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Dismiss update prompt' })).toBeNull();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    act(() => appUpdateActions.setDownloadProgress(2048, null));
    expect(screen.getByText('Downloading\u2026 2.0 KB')).toBeInTheDocument();
  });
});

describe('hidden screens', () => {
  function Poller() {
    useQuery({ queryKey: ['remote', 'status'], queryFn: () => invokeCommand('remote_status'), refetchInterval: 3000 });
    return null;
  }

  it('a hidden kept screen stops polling and starts again when shown', async () => {
    const page = freshPage();
    page.fake.answer('remote_status', () => ({ enabled: false }));
    const view = renderPage(
      <KeptScreen visible={true}>
        <Poller />
      </KeptScreen>,
      page.client,
    );
    await flush(10);
    await flush(9000);
    const shown = page.fake.callsOf('remote_status').length;
    expect(shown).toBeGreaterThanOrEqual(3);

    view.rerender(
      <KeptScreen visible={false}>
        <Poller />
      </KeptScreen>,
    );
    await flush(60_000);
    expect(page.fake.callsOf('remote_status')).toHaveLength(shown);

    view.rerender(
      <KeptScreen visible={true}>
        <Poller />
      </KeptScreen>,
    );
    await flush(6100);
    expect(page.fake.callsOf('remote_status').length).toBeGreaterThan(shown);
  });
});

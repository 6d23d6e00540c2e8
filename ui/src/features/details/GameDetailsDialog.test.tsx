import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { DirectStatus } from '../../data/updates/types';
import { removeFakeBridge } from '../../testing/fakeBridge';
import { freshPage, renderPage } from '../../testing/render';
import { defaultSteamControlScenario } from '../../testing/fakeSteamControl';
import { loungeStore } from '../../data/state/lounge';
import type { DetailsRecord } from './detailsRecord';
import { GameDetailsDialog } from './GameDetailsDialog';
import { useUpdateMark } from './updateMark';

const GIB = 1073741824;
const portal: DetailsRecord = {
  appId: 620,
  name: 'Portal 2',
  sizeBytes: 12 * GIB,
  isInstalled: true,
  multiplayerStatus: 'multiplayer',
  hasPendingUpdate: false,
  isRunning: false,
  isOwned: true,
  art: { hero_url: 'https://art.example/hero.jpg', header_url: 'https://art.example/header.jpg' },
};
const wow: DetailsRecord = {
  appId: -5,
  name: 'World of Warcraft',
  sizeBytes: null,
  isInstalled: true,
  multiplayerStatus: 'single_player',
  hasPendingUpdate: true,
  isOwned: true,
  battlenet: { uid: 'wow' },
};
const owners = [{ steamId: '7', personaName: 'Grace', avatarUrl: null, playtimeMinutes: 0 }];

/** A calling view: it owns the update mark and can close, reopen and switch the game. */
function View({ initial }: { initial: DetailsRecord }) {
  const mark = useUpdateMark();
  const [record, setRecord] = useState<DetailsRecord | null>(initial);
  return (
    <>
      <button type="button" onClick={() => setRecord(initial)}>
        reopen
      </button>
      <button type="button" onClick={() => setRecord({ ...initial, appId: 730, name: 'Other' })}>
        other
      </button>
      <GameDetailsDialog open={record !== null} record={record} onClose={() => setRecord(null)} updateMark={mark} />
    </>
  );
}

function open(record: DetailsRecord, steamDirect?: Partial<DirectStatus> | 'failed') {
  const page = freshPage();
  if (steamDirect === 'failed') page.fake.fail('steam_direct_status', 'io_error', 10);
  else
    page.fake.state.directStatus = [
      { ...defaultSteamControlScenario().directStatus[0], ...steamDirect } as DirectStatus,
    ];
  renderPage(<View initial={record} />, page.client);
  return page.fake;
}

const dialog = () => screen.getByRole('dialog');
const chips = () => Array.from(dialog().querySelectorAll('.details-chips > *')).map((n) => n.textContent);
const facts = () =>
  Array.from(dialog().querySelectorAll('.fact')).map(
    (n) => `${n.querySelector('dt')!.textContent}=${n.querySelector('dd')!.textContent}`,
  );
const actions = () =>
  Array.from(dialog().querySelectorAll('.details-actions button')).map(
    (b) => `${b.textContent}${(b as HTMLButtonElement).disabled ? ' (disabled)' : ''}`,
  );

function moreItems(): string[] {
  const more = within(dialog()).queryByRole('button', { name: 'More' });
  if (!more) return [];
  fireEvent.click(more);
  const names = screen.getAllByRole('menuitem').map((m) => m.textContent ?? '');
  fireEvent.keyDown(screen.getAllByRole('menuitem')[0]!, { key: 'Escape' });
  return names;
}

afterEach(() => {
  removeFakeBridge();
});

describe('details dialog content by record', () => {
  it.each<
    [string, DetailsRecord, Partial<DirectStatus> | 'failed' | undefined, string[], string[], string[], string[]]
  >([
    [
      'Steam, installed',
      portal,
      undefined,
      ['Installed', 'Multi'],
      ['Install size=12.0 GB'],
      ['Play', 'More'],
      ['Open in Steam', 'Patch notes', 'Uninstall…'],
    ],
    [
      'Steam, not installed, status unknown',
      { ...portal, isInstalled: false, sizeBytes: null, multiplayerStatus: 'unknown' },
      undefined,
      ['Not installed', '?'],
      [],
      ['Install', 'More'],
      ['Open in Steam', 'Patch notes'],
    ],
    [
      'Steam, running',
      { ...portal, isRunning: true },
      undefined,
      ['Playing now', 'Installed', 'Multi'],
      ['Install size=12.0 GB'],
      ['Playing (disabled)', 'More'],
      ['Open in Steam', 'Patch notes'],
    ],
    [
      'Steam, pending, direct updates connected',
      { ...portal, hasPendingUpdate: true },
      { connected: true },
      ['Installed', 'Update pending', 'Multi'],
      ['Install size=12.0 GB'],
      ['Play', 'Update', 'More'],
      ['Open in Steam', 'Patch notes', 'Uninstall…'],
    ],
    [
      'Steam, pending, not connected',
      { ...portal, hasPendingUpdate: true },
      { connected: false },
      ['Installed', 'Update pending', 'Multi'],
      ['Install size=12.0 GB'],
      ['Play', 'Update in Steam', 'More'],
      ['Open in Steam', 'Patch notes', 'Uninstall…'],
    ],
    [
      'Steam, pending, status failed',
      { ...portal, hasPendingUpdate: true },
      'failed',
      ['Installed', 'Update pending', 'Multi'],
      ['Install size=12.0 GB'],
      ['Play', 'Update in Steam', 'More'],
      ['Open in Steam', 'Patch notes', 'Uninstall…'],
    ],
    [
      'Battle.net, pending',
      wow,
      { connected: true },
      ['Installed', 'Update pending'],
      [],
      ['Play', 'Update in Battle.net', 'More'],
      ['Open in Battle.net'],
    ],
    [
      'Battle.net, running',
      { ...wow, hasPendingUpdate: false, isRunning: true },
      undefined,
      ['Playing now', 'Installed'],
      [],
      ['Playing (disabled)', 'More'],
      ['Open in Battle.net'],
    ],
    [
      'not owned, no owners',
      {
        ...portal,
        isOwned: false,
        isInstalled: false,
        sizeBytes: null,
        showSizeWhenNull: true,
        priceStatus: { kind: 'free' },
      },
      undefined,
      ['Not installed', 'Multi', 'Not owned'],
      ['Install size=—', 'Steam price=Free'],
      [],
      [],
    ],
    [
      'not owned, with owners',
      { ...portal, isOwned: false, owners, totalPlaytimeMinutes: 0, priceStatus: { kind: 'loading' } },
      undefined,
      ['Installed', 'Multi'],
      ['Install size=12.0 GB', 'Total playtime=Never played'],
      [],
      [],
    ],
  ])('%s', async (_case, record, steamDirect, expectedChips, expectedFacts, expectedActions, expectedMore) => {
    const fake = open(record, steamDirect);
    if (record.hasPendingUpdate && !record.battlenet) {
      await waitFor(() => expect(fake.callsOf('steam_direct_status').length).toBeGreaterThan(0));
    }
    await waitFor(() => expect(actions()).toEqual(expectedActions));
    expect(chips()).toEqual(expectedChips);
    expect(facts()).toEqual(expectedFacts);
    expect(moreItems()).toEqual(expectedMore);
    expect(within(dialog()).queryByRole('region', { name: 'Owners' }) !== null).toBe((record.owners ?? []).length > 0);
  });

  it('titles a Steam game as a store link and a Battle.net game as plain text', async () => {
    const fake = open(portal);
    fireEvent.click(screen.getByRole('button', { name: 'Portal 2' }));
    expect(screen.getByRole('button', { name: 'Portal 2' })).toHaveAttribute('title', 'Open Steam store page');
    await waitFor(() => expect(fake.callsOf('open_steam_store_page').map((c) => c.args)).toEqual([{ appId: 620 }]));
    removeFakeBridge();
    document.body.innerHTML = '';
    open(wow);
    expect(screen.getByRole('dialog', { name: 'World of Warcraft' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'World of Warcraft' })).toBeNull();
  });

  it('an empty name reads "App " and the id; owners show their playtime', () => {
    open({
      ...portal,
      name: '',
      isOwned: false,
      owners: [...owners, { steamId: '8', personaName: 'Linus', avatarUrl: null, playtimeMinutes: 90 }],
    });
    expect(screen.getByRole('dialog', { name: 'App 620' })).toBeInTheDocument();
    const lines = within(screen.getByRole('region', { name: 'Owners' }))
      .getAllByRole('listitem')
      .map((l) => l.textContent);
    expect(lines).toEqual(['GraceNever played', 'Linus1.5h']);
  });
});

describe('details dialog behaviour', () => {
  it('focuses Close, publishes its app id while open, and clears it on closing', () => {
    open(portal);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
    expect(loungeStore.get().desktopDetailsAppId).toBe(620);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(loungeStore.get().desktopDetailsAppId).toBeNull();
  });

  it('Escape with "More" open closes only the menu; the next Escape closes the dialog', () => {
    open(portal);
    fireEvent.click(screen.getByRole('button', { name: 'More' }));
    fireEvent.keyDown(screen.getByRole('menuitem', { name: 'Open in Steam' }), { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('"More" keeps the keyboard when the game starts and its highlighted "Uninstall…" goes', async () => {
    const page = freshPage();
    const mark = { appId: null, set: () => {} };
    const view = renderPage(
      <GameDetailsDialog open record={portal} onClose={() => {}} updateMark={mark} />,
      page.client,
    );
    fireEvent.click(screen.getByRole('button', { name: 'More' }));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    expect(document.activeElement?.textContent).toBe('Uninstall…');
    view.rerender(
      <GameDetailsDialog open record={{ ...portal, isRunning: true }} onClose={() => {}} updateMark={mark} />,
    );
    expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['Open in Steam', 'Patch notes']);
    expect(document.activeElement?.textContent).toBe('Patch notes');
    fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
    await waitFor(() =>
      expect(page.fake.callsOf('open_steam_game').map((c) => c.args)).toEqual([{ appId: 620, action: 'news' }]),
    );
  });

  it.each<[string, DetailsRecord, string, string, Record<string, unknown>]>([
    ['Play on Steam', portal, 'Play', 'open_steam_game', { appId: 620, action: 'play' }],
    [
      'Install on Steam',
      { ...portal, isInstalled: false },
      'Install',
      'open_steam_game',
      { appId: 620, action: 'install' },
    ],
    ['Play on Battle.net', wow, 'Play', 'open_battlenet_game', { uid: 'wow', action: 'play' }],
    ['Update in Battle.net', wow, 'Update in Battle.net', 'open_battlenet_game', { uid: 'wow', action: 'details' }],
  ])('%s calls its launcher', async (_case, record, button, cmd, args) => {
    const fake = open(record);
    fireEvent.click(within(dialog()).getByRole('button', { name: button }));
    await waitFor(() => expect(fake.callsOf(cmd).map((c) => c.args)).toEqual([args]));
  });

  it('"More" items run their launcher actions after the menu closes', async () => {
    const fake = open(portal);
    for (const item of ['Open in Steam', 'Patch notes', 'Uninstall…']) {
      fireEvent.click(screen.getByRole('button', { name: 'More' }));
      fireEvent.click(screen.getByRole('menuitem', { name: item }));
      expect(screen.queryByRole('menu')).toBeNull();
    }
    await waitFor(() =>
      expect(fake.callsOf('open_steam_game').map((c) => c.args.action)).toEqual(['details', 'news', 'uninstall']),
    );
  });

  it.each<[string, DetailsRecord, string, string]>([
    ['Steam missing', portal, 'steam_not_installed', "Steam isn't installed on this machine."],
    ['Steam opener failing', portal, 'open_steam_game_error', "Couldn't open Steam."],
    ['Battle.net missing', wow, 'battlenet_not_installed', "Battle.net isn't installed on this machine."],
    ['Battle.net opener failing', wow, 'battlenet_open_error', "Couldn't open Battle.net."],
  ])('error line: %s', async (_case, record, code, message) => {
    const fake = open(record);
    const cmd = record.battlenet ? 'open_battlenet_game' : 'open_steam_game';
    fake.fail(cmd, code);
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Play' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    // Starting another action clears the line at once.
    fake.hold(cmd);
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Play' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('the update mark survives closing and reopening, and moves to the next game updated', async () => {
    const fake = open({ ...portal, hasPendingUpdate: true }, { connected: true });
    const update = () => within(dialog()).getByRole('button', { name: /^Update/ });
    await waitFor(() => expect(update()).toHaveTextContent(/^Update$/));
    fireEvent.click(update());
    await waitFor(() => expect(update()).toHaveTextContent('Update started'));
    expect(update()).toBeDisabled();
    expect(fake.callsOf('steam_update_start').map((c) => c.args)).toEqual([{ appIds: [620] }]);

    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: 'reopen' }));
    expect(update()).toHaveTextContent('Update started');

    fireEvent.click(screen.getByRole('button', { name: 'other' }));
    expect(update()).toHaveTextContent(/^Update$/);
    fireEvent.click(update());
    await waitFor(() => expect(update()).toHaveTextContent('Update started'));
    fireEvent.click(screen.getByRole('button', { name: 'reopen' }));
    expect(update()).toHaveTextContent(/^Update$/);
    expect(update()).toBeEnabled();
  });

  it('a failed update start leaves the button enabled and says nothing; unconnected opens the downloads', async () => {
    const fake = open({ ...portal, hasPendingUpdate: true }, { connected: true });
    const update = () => within(dialog()).getByRole('button', { name: /^Update/ });
    await waitFor(() => expect(update()).toHaveTextContent(/^Update$/));
    fake.fail('steam_update_start', 'steam_not_connected');
    fireEvent.click(update());
    await waitFor(() => expect(fake.callsOf('steam_update_start')).toHaveLength(1));
    await waitFor(() => expect(update()).toBeEnabled());
    expect(update()).toHaveTextContent(/^Update$/);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it("without direct updates, the update button opens Steam's downloads", async () => {
    const fake = open({ ...portal, hasPendingUpdate: true }, { connected: false });
    const update = () => within(dialog()).getByRole('button', { name: /^Update/ });
    await waitFor(() => expect(fake.callsOf('steam_direct_status')).toHaveLength(1));
    expect(update()).toHaveTextContent('Update in Steam');
    fake.fail('open_steam_game', 'open_steam_game_error');
    fireEvent.click(update());
    await waitFor(() =>
      expect(fake.callsOf('open_steam_game').map((c) => c.args)).toEqual([{ appId: 620, action: 'downloads' }]),
    );
    expect(screen.queryByRole('alert')).toBeNull();
    expect(fake.callsOf('steam_update_start')).toHaveLength(0);
  });

  it('the background tries the hero, then a different header, then hides', () => {
    open(portal);
    const hero = () => dialog().querySelector('.details-hero img');
    expect(hero()).toHaveAttribute('src', 'https://art.example/hero.jpg');
    fireEvent.error(hero()!);
    expect(hero()).toHaveAttribute('src', 'https://art.example/header.jpg');
    fireEvent.error(hero()!);
    expect(hero()).toBeNull();
  });

  it('shows the machines that played the game, this machine marked', () => {
    const now = Math.floor(Date.now() / 1000);
    open({
      ...portal,
      lastPlayedOn: [
        { clientId: 'a', machineName: 'Desk', isThisMachine: true, lastPlayed: now },
        { clientId: 'b', machineName: 'Deck', isThisMachine: false, lastPlayed: now - 3 * 86400 },
      ],
    });
    const lines = within(screen.getByRole('region', { name: 'Last played on' })).getAllByRole('listitem');
    expect(lines.map((l) => l.textContent)).toEqual(['Desk (this machine)Today', 'Deck3 days ago']);
  });
});

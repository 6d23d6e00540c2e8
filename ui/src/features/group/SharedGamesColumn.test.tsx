import { fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { removeFakeBridge } from '../../testing/fakeBridge';
import { ada, flush } from '../../testing/frame';
import { makeMember, sharedGame } from '../../testing/groupFixtures';
import { freshPage, renderPage } from '../../testing/render';
import { useUpdateMark } from '../details';
import { SharedGamesColumn } from './SharedGamesColumn';
import { useSharedView } from './useSharedView';

const [m0, m1] = [makeMember(0), makeMember(1)];
const host = ada.steam_id;
// Ties on every column, so a re-sort that moved rows wrongly or left stale cells behind shows.
const games = [
  sharedGame(1, 'beta', [host, m0.steam_id], { installed_count: 2, total_playtime_minutes: 5, host_installed: true }),
  sharedGame(2, 'Alpha', [host, m1.steam_id], { installed_count: 1, total_playtime_minutes: 5, host_installed: true }),
  sharedGame(3, 'Game 10', [host, m0.steam_id, m1.steam_id], {
    installed_count: 2,
    total_playtime_minutes: 9,
    host_installed: true,
  }),
  sharedGame(4, 'Game 9', [m0.steam_id, m1.steam_id], {
    installed_count: 1,
    total_playtime_minutes: 1,
    host_installed: true,
  }),
  sharedGame(5, 'ALPHA', [host, m1.steam_id], { installed_count: 2, total_playtime_minutes: 5, host_installed: true }),
];
const personaOf = new Map([
  [host, ada.persona_name],
  [m0.steam_id, m0.persona_name],
  [m1.steam_id, m1.persona_name],
]);

function Column() {
  const view = useSharedView('some', 'all');
  return <SharedGamesColumn view={view} ownership="some" updateMark={useUpdateMark()} />;
}

/** Each row's app name and the members its Owners cell marks as owners, in DOM order. */
function rows() {
  return Array.from(document.querySelectorAll<HTMLElement>('.shared-row')).map((row) => ({
    name: row.querySelector('.row-name')!.textContent,
    owners: within(row)
      .getAllByRole('img')
      .map((avatar) => avatar.getAttribute('aria-label')!)
      .filter((label) => label.endsWith(' owns this game'))
      .map((label) => label.replace(' owns this game', '')),
  }));
}

function expected(ids: number[]) {
  return ids.map((id) => {
    const game = games.find((g) => g.app_id === id)!;
    return { name: game.name, owners: game.owners.map((o) => personaOf.get(o.steam_id)) };
  });
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe('shared-games table re-sorting', () => {
  it('keeps rows and their cells in table order through a run of header clicks, ties in report order', async () => {
    const page = freshPage({ user: ada, members: [m0, m1], shared: { games, private_member_ids: [] } });
    renderPage(<Column />, page.client);
    await flush(50);
    expect(rows()).toEqual(expected([2, 5, 1, 3, 4]));
    const steps: Array<[string, number[]]> = [
      ['Installed', [1, 3, 5, 2, 4]],
      ['Installed', [2, 4, 1, 3, 5]],
      ['Game', [2, 5, 1, 3, 4]],
      ['Game', [4, 3, 1, 2, 5]],
      ['Total playtime', [3, 1, 2, 5, 4]],
      ['Total playtime', [4, 1, 2, 5, 3]],
      ['Game', [2, 5, 1, 3, 4]],
    ];
    for (const [column, ids] of steps) {
      fireEvent.click(screen.getByRole('button', { name: new RegExp(`^${column}`) }));
      await flush(20);
      expect({ column, rows: rows() }).toEqual({ column, rows: expected(ids) });
    }
  });
});

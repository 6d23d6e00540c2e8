import { describe, expect, it } from 'vitest';
import type { MachinesResult } from '../../data/account/types';
import type { GameEntry } from '../../data/library/types';
import { lastPlayedList, libraryDetailsRecord } from './detailsRecord';
import { battlenetGame } from '../../testing/builders';

const machines: MachinesResult = {
  this_client_id: 'me',
  machines: [
    {
      client_id: 'deck',
      machine_name: 'Deck',
      platform: 'steamos',
      updated_at: 1,
      games: [
        { app_id: 620, last_played: 100 },
        { app_id: 1, last_played: 900 },
      ],
    },
    {
      client_id: 'me',
      machine_name: 'Desk',
      platform: 'linux',
      updated_at: 1,
      games: [{ app_id: 620, last_played: 300 }],
    },
    { client_id: 'mac', machine_name: 'Studio', platform: 'macos', updated_at: 1, games: [] },
    {
      client_id: 'pc',
      machine_name: 'Tower',
      platform: 'windows',
      updated_at: 1,
      games: [{ app_id: 620, last_played: 100 }],
    },
  ],
};

describe('last-played list', () => {
  it('takes the machines that played the game, newest first, ties in service order', () => {
    expect(lastPlayedList(machines, 620)).toEqual([
      { clientId: 'me', machineName: 'Desk', isThisMachine: true, lastPlayed: 300 },
      { clientId: 'deck', machineName: 'Deck', isThisMachine: false, lastPlayed: 100 },
      { clientId: 'pc', machineName: 'Tower', isThisMachine: false, lastPlayed: 100 },
    ]);
  });

  it.each([
    ['no machine data', undefined, 620],
    ['a game no machine played', machines, 42],
  ])('is empty with %s', (_case, data, appId) => {
    expect(lastPlayedList(data, appId)).toEqual([]);
  });
});

describe("the Library's details record", () => {
  const steam: GameEntry = {
    app_id: 620,
    name: 'Portal 2',
    playtime_minutes: 5,
    icon_url: null,
    fetched_at: 1,
    last_played: 2,
    installed: true,
    size_bytes: 99,
  };
  const art = { cover_url: 'c', header_url: null };

  it('fills every field it owns from the entry and its facts', () => {
    const lastPlayedOn = lastPlayedList(machines, 620);
    expect(libraryDetailsRecord(steam, { status: 'multiplayer', pendingUpdate: true, art }, 620, lastPlayedOn)).toEqual(
      {
        appId: 620,
        name: 'Portal 2',
        sizeBytes: 99,
        isInstalled: true,
        multiplayerStatus: 'multiplayer',
        hasPendingUpdate: true,
        isRunning: true,
        isOwned: true,
        lastPlayedOn,
        art,
      },
    );
  });

  it('carries the uid of a Battle.net game and leaves out missing art', () => {
    const bnet = battlenetGame('wow', 'WoW');
    const record = libraryDetailsRecord(
      { ...steam, app_id: -3, bnet },
      { status: 'single_player', pendingUpdate: false, art: undefined },
      null,
      [],
    );
    expect(record.battlenet).toEqual({ uid: 'wow' });
    expect(record.isRunning).toBe(false);
    expect('art' in record).toBe(false);
    expect(record).not.toHaveProperty('priceStatus');
    expect(record).not.toHaveProperty('owners');
  });
});

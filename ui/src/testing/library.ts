/**
 * One deterministic game library for tests, benchmarks and browser runs: Steam games (installed, partly
 * installed, with pending updates, played or never), Battle.net games, store metadata for each Steam game
 * (some id texts broken on purpose), a store-tag map and the play-sync machines. Plain data only.
 */
import { GENRES } from '../texts/library';
import type { MachinesResult } from '../data/account/types';
import type {
  AppMetadata,
  BattlenetGame,
  InstalledGame,
  LibraryGame,
  LibraryResult,
  StoreTag,
} from '../data/library/types';

export const FIXTURE_NOW = 1_760_000_000;
export const THIS_CLIENT = 'client-this';

const WORDS = ['Alpha', 'élan', 'Quest', 'tower', 'Saga', 'Ödland', 'Drift', 'zero', 'Portal', 'Nova', 'Hollow'];
/** Store categories the fixture hands out, cycling: multi-player ones, co-op, controller, features. */
const CATEGORY_SETS = [
  [2],
  [1, 9, 38],
  [2, 22, 23],
  [1, 49, 36, 27],
  [2, 28],
  [1, 9, 48, 18],
  [2, 30, 31],
  [1, 20, 44, 62],
];
const FIRST_STORE_TAG = 5000;

export interface LibraryFixture {
  library: LibraryResult;
  installed: InstalledGame[];
  battlenet: BattlenetGame[];
  metadata: AppMetadata[];
  storeTags: StoreTag[];
  machines: MachinesResult;
}

export function fixtureName(i: number): string {
  return `${WORDS[i % WORDS.length]} ${WORDS[(i * 7 + 3) % WORDS.length]} ${i % 97}`;
}

function metadataFor(appId: number, i: number, tagCount: number): AppMetadata {
  const genreA = GENRES[i % GENRES.length]!.id;
  const genreB = GENRES[(i * 5 + 2) % GENRES.length]!.id;
  const storeTags = tagCount > 0 ? [FIRST_STORE_TAG + (i % tagCount), FIRST_STORE_TAG + ((i * 3) % tagCount)] : [];
  let categoryText = JSON.stringify(CATEGORY_SETS[i % CATEGORY_SETS.length]);
  let tagText = JSON.stringify([genreA, genreB, ...storeTags]);
  // Broken texts a real cache can hold: not JSON, not an array, non-numbers inside.
  if (i % 23 === 22) categoryText = '[1, 2';
  if (i % 29 === 28) tagText = '{"tags": [19]}';
  if (i % 31 === 30) tagText = JSON.stringify(['19', genreA, null]);
  return {
    app_id: appId,
    is_multiplayer: i % 4 === 3 ? null : CATEGORY_SETS[i % CATEGORY_SETS.length]![0] === 1,
    category_ids: categoryText,
    fetched_at: FIXTURE_NOW - 3600,
    price_cents: i % 6 === 0 ? 0 : 999 + i,
    price_currency: 'EUR',
    discount_percent: i % 9 === 0 ? 25 : 0,
    price_fetched_at: FIXTURE_NOW - 3600,
    cover_url: null,
    header_url: null,
    hero_url: null,
    tag_ids: tagText,
    price_region: 'de',
  };
}

/**
 * A library of `n` owned Steam games (app ids 10, 11, …) and, from 10 games on, two installed Battle.net
 * games. Every third game is installed; a tenth of those only partly; every seventh installed one has an
 * update pending; every fifth game was never played.
 */
export function makeLibrary(
  n: number,
  { tagCount = 40, now = FIXTURE_NOW }: { tagCount?: number; now?: number } = {},
): LibraryFixture {
  const games: LibraryGame[] = [];
  const installed: InstalledGame[] = [];
  const metadata: AppMetadata[] = [];
  for (let i = 0; i < n; i++) {
    const appId = 10 + i;
    const lastPlayed = i % 5 === 0 ? null : now - i * 7 * 3600;
    games.push({
      app_id: appId,
      name: fixtureName(i),
      playtime_minutes: (i * 37) % 5000,
      icon_url: null,
      fetched_at: now - 60,
      last_played: lastPlayed,
    });
    metadata.push(metadataFor(appId, i, tagCount));
    if (i % 3 !== 0) continue;
    installed.push({
      app_id: appId,
      name: fixtureName(i),
      size_bytes: i % 9 === 0 ? null : (i + 1) * 150 * 1048576,
      state_flags: i % 7 === 0 ? 6 : 4,
      last_updated: now - 86400,
      fully_installed: i % 10 !== 9,
      build_id: String(1000 + i),
      last_played: lastPlayed,
      bytes_to_download: null,
      bytes_downloaded: null,
    });
  }
  const battlenet: BattlenetGame[] =
    n >= 10
      ? [
          {
            uid: 'wow',
            name: 'World of Warcraft',
            version: '11.0',
            install_dir: '/games/wow',
            last_played: now - 86400,
            cover_url: null,
            multiplayer: true,
            update_pending: true,
          },
          {
            uid: 'd2r',
            name: 'Diablo II: Resurrected',
            version: '2.7',
            install_dir: '/games/d2r',
            last_played: null,
            cover_url: null,
            multiplayer: false,
            update_pending: false,
          },
        ]
      : [];
  const storeTags: StoreTag[] = [];
  for (let t = 0; t < tagCount; t++)
    storeTags.push({ tagid: FIRST_STORE_TAG + t, name: `Tag ${WORDS[t % WORDS.length]} ${t}` });
  // Genre ids carry names in the store's map too; the Tags list must still leave them out.
  for (const genre of GENRES) storeTags.push({ tagid: genre.id, name: genre.label });
  const played = games.filter((g) => g.last_played !== null);
  const machines: MachinesResult = {
    this_client_id: THIS_CLIENT,
    machines: [
      {
        client_id: 'client-deck',
        machine_name: 'Deck',
        platform: 'steamos',
        updated_at: now - 5400,
        games: played.slice(1, 4).map((g) => ({ app_id: g.app_id, last_played: (g.last_played ?? 0) + 600 })),
      },
      {
        client_id: THIS_CLIENT,
        machine_name: 'Desk',
        platform: 'linux',
        updated_at: now - 120,
        games: played.slice(0, 6).map((g) => ({ app_id: g.app_id, last_played: g.last_played ?? 0 })),
      },
      { client_id: 'client-mac', machine_name: 'Studio', platform: 'macos', updated_at: now - 50 * 3600, games: [] },
    ],
  };
  return {
    library: { games, fetched_at: now - 60, source: 'cache' },
    installed,
    battlenet,
    metadata,
    storeTags,
    machines,
  };
}

import { bench, describe } from 'vitest';
import { mergeGameList, sortGames } from './games';
import type { BattlenetGame, InstalledGame, LibraryGame } from './types';

// A 5,000-game library with mixed-case names, digits and accents, a third of it installed.
function makeLibrary(n: number): { library: LibraryGame[]; installed: InstalledGame[]; battlenet: BattlenetGame[] } {
  const words = ['Alpha', 'élan', 'Quest', 'tower', 'Saga', 'Ödland', 'Drift', 'zero'];
  const library: LibraryGame[] = [];
  const installed: InstalledGame[] = [];
  for (let i = 0; i < n; i++) {
    const name = `${words[i % words.length]} ${words[(i * 7) % words.length]} ${i % 97}`;
    library.push({ app_id: 10 + i, name, playtime_minutes: (i * 37) % 5000, icon_url: null, fetched_at: 1, last_played: i % 5 === 0 ? null : 1_600_000_000 + i });
    if (i % 3 === 0) {
      installed.push({ app_id: 10 + i, name, size_bytes: i * 1e6, state_flags: 4, last_updated: null, fully_installed: true, build_id: null, last_played: null, bytes_to_download: null, bytes_downloaded: null });
    }
  }
  const battlenet: BattlenetGame[] = [{ uid: 'wow', name: 'World of Warcraft', version: '1', install_dir: '/', last_played: null, cover_url: null, multiplayer: true, update_pending: false }];
  return { library, installed, battlenet };
}

const data = makeLibrary(5000);
const merged = mergeGameList(data.library, data.installed, data.battlenet);

describe('5,000 games', () => {
  bench('merge', () => {
    mergeGameList(data.library, data.installed, data.battlenet);
  });
  bench('sort by name', () => {
    sortGames(merged, 'name');
  });
  bench('sort by last played', () => {
    sortGames(merged, 'last_played');
  });
  bench('sort by playtime', () => {
    sortGames(merged, 'playtime');
  });
});

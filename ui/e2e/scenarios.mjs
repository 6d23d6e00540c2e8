// Scenario builders shared by the Vitest benchmarks, the chromium runs and their benchmarks.

export const ada = { steam_id: '76561197960287930', persona_name: 'Ada', avatar_url: null, game_details_private: false, created_at: 1 };

/**
 * A library of `n` games with mixed-case names, digits and accents, a third of it installed, four in five
 * played, a tag list per game for the genre lists, and one Battle.net game.
 */
export function bigLibrary(n) {
  const words = ['Alpha', 'élan', 'Quest', 'tower', 'Saga', 'Ödland', 'Drift', 'zero'];
  const tags = [19, 21, 122, 9, 599, 1774, 492, 597];
  const library = [];
  const installed = [];
  const metadata = [];
  for (let i = 0; i < n; i++) {
    const app_id = 10 + i;
    const name = `${words[i % words.length]} ${words[(i * 7) % words.length]} ${i % 97}`;
    library.push({ app_id, name, playtime_minutes: (i * 37) % 5000, icon_url: null, fetched_at: 1, last_played: i % 5 === 0 ? null : 1_600_000_000 + i });
    if (i % 3 === 0) {
      installed.push({ app_id, name, size_bytes: i * 1e6, state_flags: 4, last_updated: null, fully_installed: true, build_id: null, last_played: null, bytes_to_download: null, bytes_downloaded: null });
    }
    metadata.push({
      app_id,
      is_multiplayer: null,
      category_ids: null,
      fetched_at: 1_700_000_000,
      price_cents: null,
      price_currency: null,
      discount_percent: null,
      price_fetched_at: null,
      cover_url: null,
      header_url: null,
      hero_url: null,
      tag_ids: JSON.stringify([tags[i % tags.length], tags[(i * 3) % tags.length]]),
      price_region: null,
    });
  }
  const battlenet = [{ uid: 'wow', name: 'World of Warcraft', version: '1', install_dir: '/', last_played: null, cover_url: null, multiplayer: true, update_pending: false }];
  return { library, installed, battlenet, metadata };
}

/** The fake program's scenario for a signed-in user past onboarding with a library of `n` games. */
export function signedInWithLibrary(n, extra = {}) {
  const { library, installed, battlenet, metadata } = bigLibrary(n);
  return {
    apiKeyPresent: true,
    user: ada,
    settings: { onboarding_completed: true, auto_update_check: false },
    library: { games: library, fetched_at: 1, source: 'cache' },
    installed,
    battlenet,
    metadata,
    ...extra,
  };
}

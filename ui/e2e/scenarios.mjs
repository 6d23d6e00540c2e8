// Scenario builders shared by the chromium runs and their benchmarks.

export const ada = {
  steam_id: '76561197960287930',
  persona_name: 'Ada',
  avatar_url: null,
  game_details_private: false,
  created_at: 1,
};

/** Ada with an avatar address, which never loads: the harness blocks every address but loopback. */
export const adaWithAvatar = { ...ada, avatar_url: 'https://avatars.example/ada.jpg' };

/** Another user, for the header's fallback to the name's initial when the avatar does not load. */
export const gordon = {
  steam_id: '76561197960287931',
  persona_name: 'Gordon',
  avatar_url: 'https://avatars.example/gordon.jpg',
  game_details_private: false,
  created_at: 1,
};

/**
 * The fake program's scenario for a signed-in user past onboarding with the library of `fixture` (the
 * harness's `fixtures.makeLibrary(n)`).
 */
export function signedInWithLibrary(fixture, extra = {}) {
  return {
    apiKeyPresent: true,
    user: ada,
    settings: { onboarding_completed: true, auto_update_check: false },
    library: fixture.library,
    installed: fixture.installed,
    battlenet: fixture.battlenet,
    metadata: fixture.metadata,
    ...extra,
  };
}

// Scenario builders shared by the chromium runs and their benchmarks.

export const ada = {
  steam_id: '76561197960287930',
  persona_name: 'Ada',
  avatar_url: null,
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

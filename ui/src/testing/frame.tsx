/** The main frame mounted for a signed-in user on a fake clock, with the fixtures its tests share. */
import { act } from '@testing-library/react';
import { vi } from 'vitest';
import type { UserRecord } from '../data/account/types';
import type { LibraryResult } from '../data/library/types';
import { Frame } from '../frame/Frame';
import type { FakeBridge, Scenario } from './fakeBridge';
import { freshPage, renderPage } from './render';
import { defaultSettings } from './settingsDefaults';
import { installedGame } from './builders';
import { loadDetails } from '../features/details';
import { loadGroup } from '../features/group';
import { loadLibraryView } from '../features/library';
import { loadSettings } from '../features/settings';
import { loadStats } from '../features/stats';
import { loadUpdates } from '../features/updates';

export const ada: UserRecord = {
  steam_id: '76561197960287930',
  persona_name: 'Ada',
  avatar_url: 'https://avatars.example/ada.jpg',
  game_details_private: false,
  created_at: 1,
};

export const library: LibraryResult = {
  games: [{ app_id: 570, name: 'Dota 2', playtime_minutes: 10, icon_url: null, fetched_at: 1, last_played: null }],
  fetched_at: 1,
  source: 'cache',
};

export const installed = installedGame;

export const flush = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

/**
 * Loads the screens that the page keeps in chunks of their own (in a test run, their modules), so that a
 * test's first opening shows them at once, as the page's idle-time fetch does.
 */
export function loadLaterParts(): Promise<unknown> {
  return Promise.all([loadLibraryView(), loadDetails(), loadGroup(), loadStats(), loadUpdates(), loadSettings()]);
}

export function mountFrame(scenario: Partial<Scenario> = {}): FakeBridge {
  const page = freshPage({
    apiKeyPresent: true,
    user: ada,
    library,
    settings: { ...defaultSettings(), onboarding_completed: true, auto_update_check: false },
    ...scenario,
  });
  renderPage(<Frame />, page.client);
  return page.fake;
}

export const trayNames = (fake: FakeBridge) => fake.callsOf('tray_playing_set').map((c) => c.args.name);

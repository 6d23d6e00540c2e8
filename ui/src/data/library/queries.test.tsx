import { act, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { removeFakeBridge } from '../../testing/fakeBridge';
import { freshPage, renderHookIn } from '../../testing/render';
import { useBattlenetQuery, useGameList, useLibraryRefresh } from './queries';

afterEach(removeFakeBridge);

describe('library refresh', () => {
  it('writes the fresh library straight into the cache and re-reads only the installed list', async () => {
    const page = freshPage();
    const hook = renderHookIn(
      () => ({ list: useGameList(), bnet: useBattlenetQuery(), refresh: useLibraryRefresh() }),
      page.client,
    );
    await waitFor(() => expect(hook.result.current.list.isLoading).toBe(false));
    await waitFor(() => expect(hook.result.current.bnet.isSuccess).toBe(true));
    page.fake.state.library = {
      games: [{ app_id: 570, name: 'Dota 2', playtime_minutes: 1, icon_url: null, fetched_at: 2, last_played: null }],
      fetched_at: 2,
      source: 'fresh',
    };
    await act(() => hook.result.current.refresh.mutateAsync());
    await waitFor(() => expect(page.fake.callsOf('installed_games_get')).toHaveLength(2));
    expect(hook.result.current.list.games.map((g) => g.name)).toEqual(['Dota 2']);
    expect(page.fake.callsOf('library_get').map((c) => c.args)).toEqual([
      { forceRefresh: false },
      { forceRefresh: true },
    ]);
    expect(page.fake.callsOf('battlenet_games_get')).toHaveLength(1);
  });
});

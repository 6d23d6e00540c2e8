/** The game library: Steam's owned games, the installed games, Battle.net games, their merged list and prices. */
import { queryOptions, useQuery } from '@tanstack/react-query';
import { mergeGameList } from './games';
import type { GameEntry } from './types';
import { call } from '../call';
import { keys } from '../keys';
import { useCallMutation } from '../mutation';

export const libraryOptions = queryOptions({
  queryKey: keys.library,
  queryFn: () => call('library_get', { forceRefresh: false }),
  staleTime: 1_800_000,
});

export function useLibraryQuery() {
  return useQuery(libraryOptions);
}

export function useInstalledQuery(refetchInterval: number | false = false) {
  return useQuery({
    queryKey: keys.installed,
    queryFn: () => call('installed_games_get'),
    staleTime: 60_000,
    refetchInterval,
  });
}

export const battlenetOptions = queryOptions({
  queryKey: keys.battlenet,
  queryFn: () => call('battlenet_games_get'),
  staleTime: 300_000,
});

export function useBattlenetQuery() {
  return useQuery(battlenetOptions);
}

type MergeInputs = Parameters<typeof mergeGameList>;

// The frame, the Library and the Lounge each read the merged list: they share the one merge of the latest
// inputs rather than each copying thousands of entries.
let lastMerge: { inputs: MergeInputs; games: GameEntry[] } | null = null;

function sharedMerge(...inputs: MergeInputs): GameEntry[] {
  if (lastMerge === null || inputs.some((input, i) => input !== lastMerge!.inputs[i])) {
    lastMerge = { inputs, games: mergeGameList(...inputs) };
  }
  return lastMerge.games;
}

/** The merged game list; recomputed only when one of its three inputs changes. */
export function useGameList() {
  const library = useLibraryQuery();
  const installed = useInstalledQuery();
  const battlenet = useBattlenetQuery();
  const games = sharedMerge(library.data?.games, installed.data, battlenet.data);
  return { games, library, installed, battlenet, isLoading: library.isPending || installed.isPending };
}

export type LibraryStatus =
  { state: 'loading' } | { state: 'failed'; error: unknown } | { state: 'empty' } | { state: 'ready' };

/** Where the game list stands, read from its three queries without merging them. */
export function useLibraryStatus(): LibraryStatus {
  const library = useLibraryQuery();
  const installed = useInstalledQuery();
  const battlenet = useBattlenetQuery();
  if (library.isPending || installed.isPending) return { state: 'loading' };
  if (library.isError) return { state: 'failed', error: library.error };
  const count = (library.data?.games.length ?? 0) + (battlenet.data?.length ?? 0);
  return count === 0 ? { state: 'empty' } : { state: 'ready' };
}

/** Writes a forced refresh straight into ["library"] and re-reads only the installed list. */
export function useLibraryRefresh() {
  return useCallMutation(() => call('library_get', { forceRefresh: true }), {
    store: (client, result) => client.setQueryData(keys.library, result),
    stale: [keys.installed],
    exact: true,
  });
}

export function usePriceQuery(appId: number | null, enabled = true) {
  return useQuery({
    queryKey: keys.price(appId ?? 0),
    queryFn: () => call('app_price_refresh', { appId: appId ?? 0 }),
    staleTime: 3_600_000,
    retry: 0,
    enabled: enabled && appId !== null,
  });
}

/**
 * The one way data/ changes something through the program: a TanStack mutation over a call, with what its
 * answer does to the cached queries.
 */
import { useMutation, useQueryClient, type QueryClient, type QueryKey } from '@tanstack/react-query';

export interface MutationEffects<TResult, TArgs> {
  /** Names the mutation for those that count it running (useIsMutating). */
  key?: QueryKey;
  /** Writes the answer (or what was sent) into the cache at once, before any query is read again. */
  store?: (client: QueryClient, result: TResult, args: TArgs) => void;
  /** Queries read again once the change succeeds; a function picks them by the answer. */
  stale?: readonly QueryKey[] | ((result: TResult) => readonly QueryKey[]);
  /** Queries read again whatever the outcome, where the program's state says what really happened. */
  staleEitherWay?: readonly QueryKey[];
  /** Reads only the listed queries again, not those whose keys start with them. */
  exact?: boolean;
}

export function useCallMutation<TArgs = void, TResult = unknown>(
  run: (args: TArgs) => Promise<TResult>,
  { key, store, stale, staleEitherWay, exact = false }: MutationEffects<TResult, TArgs> = {},
) {
  const client = useQueryClient();
  const refresh = (queryKeys: readonly QueryKey[]) => {
    for (const queryKey of queryKeys) void client.invalidateQueries({ queryKey, exact });
  };
  return useMutation<TResult, unknown, TArgs>({
    ...(key && { mutationKey: key }),
    mutationFn: run,
    onSuccess: (result, args) => {
      store?.(client, result, args);
      if (stale) refresh(typeof stale === 'function' ? stale(result) : stale);
    },
    onSettled: () => {
      if (staleEitherWay) refresh(staleEitherWay);
    },
  });
}

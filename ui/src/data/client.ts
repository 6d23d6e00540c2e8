import { QueryClient } from '@tanstack/react-query';

/**
 * The page's one cache. Calls go to the program, not the network, so they must never wait for
 * navigator.onLine (the web view may report offline on a machine with only loopback): networkMode 'always'.
 */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: 30_000,
        retry: 1,
        retryDelay: 1000,
        refetchOnWindowFocus: false,
        gcTime: 5 * 60_000,
        networkMode: 'always',
      },
      mutations: {
        retry: 0,
        networkMode: 'always',
      },
    },
  });
}

/** Data that only an invalidation or a cache write changes. */
export const NEVER_STALE = Infinity;

/**
 * The gate's three queries, asked for as the page starts instead of after the root's first render. The
 * promise settles once all three have answered, or after `limitMs` whatever they do: the root's first
 * render can then show its gate at once, while the document's own "Loading…" status stands in for it, and
 * a slow answer leaves the root to show the loading screen as ever.
 */
import type { QueryClient } from '@tanstack/react-query';
import { apiKeyStatusOptions, currentUserOptions } from '../data/account/queries';
import { settingsOptions } from '../data/settings/queries';

export function fetchGateQueries(client: QueryClient, limitMs: number): Promise<void> {
  // prefetchQuery never rejects; a failed query is the root's to show, as when it asks itself.
  const answered = Promise.all([
    client.prefetchQuery(apiKeyStatusOptions),
    client.prefetchQuery(currentUserOptions),
    client.prefetchQuery(settingsOptions),
  ]);
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, limitMs);
    void answered.then(() => {
      clearTimeout(timer);
      resolve();
    });
  });
}

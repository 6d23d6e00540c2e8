import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { render, renderHook } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';
import { createQueryClient } from '../data/client';
import { resetAutomaticCheckForTests } from '../data/updates/appUpdate';
import { appUpdateStore, detailsRequestStore } from '../data/state/globals';
import { loungeStore } from '../data/state/lounge';
import { installFakeBridge, type FakeBridge, type Scenario } from './fakeBridge';

/** A fresh page life: a new cache, initial stores, and a fake program behind the bridge. */
let latest: QueryClient | null = null;

/** The cache of the page made last by freshPage. */
export function lastClient(): QueryClient {
  if (!latest) throw new Error('no page yet');
  return latest;
}

export function freshPage(scenario: Partial<Scenario> = {}): { fake: FakeBridge; client: QueryClient } {
  appUpdateStore.reset();
  loungeStore.reset();
  detailsRequestStore.reset();
  resetAutomaticCheckForTests();
  latest = createQueryClient();
  return { fake: installFakeBridge(scenario), client: latest };
}

export function wrapperFor(client: QueryClient) {
  return ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
}

export function renderPage(ui: ReactElement, client: QueryClient) {
  return render(ui, { wrapper: wrapperFor(client) });
}

export function renderHookIn<T>(hook: () => T, client: QueryClient) {
  return renderHook(hook, { wrapper: wrapperFor(client) });
}

import { act } from '@testing-library/react';
import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { renderHookIn } from '../testing/render';
import { createQueryClient } from './client';
import { useCallMutation, type MutationEffects } from './mutation';

const LIST = ['things'] as const;
const ONE = ['things', 7] as const;
const OTHER = ['other'] as const;

/** A client holding the three queries, none stale yet. */
function seeded(): QueryClient {
  const client = createQueryClient();
  for (const key of [LIST, ONE, OTHER]) client.setQueryData(key, 'cached');
  return client;
}

const staleOf = (client: QueryClient) =>
  [LIST, ONE, OTHER].filter((key: QueryKey) => client.getQueryState(key)?.isInvalidated);

async function run(outcome: 'answers' | 'fails', effects: MutationEffects<string, number>) {
  const client = seeded();
  const change = renderHookIn(
    () =>
      useCallMutation(
        (n: number) => (outcome === 'answers' ? Promise.resolve(`answer ${n}`) : Promise.reject(new Error('no'))),
        effects,
      ),
    client,
  );
  await act(async () => {
    await change.result.current.mutateAsync(7).catch(() => {});
  });
  return client;
}

describe('useCallMutation', () => {
  it.each<[string, 'answers' | 'fails', MutationEffects<string, number>, QueryKey[]]>([
    ['a success makes stale the listed keys and those under them', 'answers', { stale: [LIST] }, [LIST, ONE]],
    ['exact keeps the keys under them', 'answers', { stale: [LIST], exact: true }, [LIST]],
    ['the answer can pick the stale keys', 'answers', { stale: (a) => (a === 'answer 7' ? [OTHER] : []) }, [OTHER]],
    ['a failure leaves the success keys', 'fails', { stale: [LIST] }, []],
    ['either way the keys go stale after a failure', 'fails', { staleEitherWay: [OTHER] }, [OTHER]],
    ['either way the keys go stale after a success', 'answers', { staleEitherWay: [ONE], exact: true }, [ONE]],
  ])('%s', async (_name, outcome, effects, expected) => {
    expect(staleOf(await run(outcome, effects))).toEqual(expected);
  });

  it('stores the answer and what was sent on success only', async () => {
    const store: MutationEffects<string, number>['store'] = (client, answer, sent) =>
      client.setQueryData(OTHER, `${answer} for ${sent}`);
    expect((await run('answers', { store })).getQueryData(OTHER)).toBe('answer 7 for 7');
    expect((await run('fails', { store })).getQueryData(OTHER)).toBe('cached');
  });
});

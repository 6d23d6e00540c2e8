/** The poll list, the open poll, the poll actions and the store search behind the game search box. */
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { call } from '../call';
import { keys } from '../keys';
import { useCallMutation, type MutationEffects } from '../mutation';
import { useAccountStatusQuery } from '../account/queries';
import type { Poll, PollCreateInput, StoreHit } from '../group/types';

const LIST_POLL_MS = 60_000;
const OPEN_POLL_MS = 5_000;
const STORE_SEARCH_STALE_MS = 600_000;
export function isOpen(poll: Pick<Poll, 'status'>): boolean {
  return poll.status === 'open';
}

export const MIN_SEARCH_LENGTH = 2;

export function useSignedIn(): boolean {
  return useAccountStatusQuery().data?.signedIn === true;
}

export function usePollsQuery(signedIn: boolean) {
  return useQuery({
    queryKey: keys.polls,
    queryFn: () => call('polls_list'),
    enabled: signedIn,
    refetchInterval: signedIn ? LIST_POLL_MS : false,
    retry: 0,
  });
}

export function usePollQuery(pollId: string | null) {
  return useQuery({
    queryKey: keys.poll(pollId),
    queryFn: () => call('poll_get', { pollId: pollId ?? '' }),
    enabled: pollId !== null,
    refetchInterval: OPEN_POLL_MS,
    retry: 0,
  });
}

/** A poll action: the returned poll shows at once, then every poll query is fetched again. */
const POLL_ANSWER: MutationEffects<Poll, unknown> = {
  store: (client, poll) => client.setQueryData(keys.poll(poll.pollId), poll),
  stale: [keys.polls],
};

export function useCreatePoll() {
  return useCallMutation((input: PollCreateInput) => call('poll_create', { input }), POLL_ANSWER);
}

export function usePollActions(pollId: string) {
  return {
    suggest: useCallMutation((hit: StoreHit) => call('poll_suggest', { pollId, ...hit }), POLL_ANSWER),
    ballot: useCallMutation((appIds: number[]) => call('poll_ballot', { pollId, appIds }), POLL_ANSWER),
    report: useCallMutation((appIds: number[]) => call('poll_report', { pollId, appIds }), POLL_ANSWER),
    close: useCallMutation(() => call('poll_close', { pollId }), POLL_ANSWER),
  };
}

/**
 * Reports the options of an open poll once per dialog opening, and again whenever its option list changes;
 * a failed report is ignored.
 */
export function useAutomaticReport(poll: Poll | undefined, report: (appIds: number[]) => void) {
  const lastReported = useRef<string | null>(null);
  const appIds = poll && isOpen(poll) ? poll.options.map((o) => o.appId) : [];
  const idText = appIds.join(',');
  useEffect(() => {
    if (idText === '' || idText === lastReported.current) return;
    lastReported.current = idText;
    report(idText.split(',').map(Number));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new report function is no new option list
  }, [idText]);
}

export function useStoreSearch(debounced: string) {
  const active = debounced.trim().length >= MIN_SEARCH_LENGTH;
  return useQuery({
    queryKey: keys.storeSearch(debounced),
    queryFn: () => call('store_search', { term: debounced }),
    enabled: active,
    staleTime: STORE_SEARCH_STALE_MS,
    retry: 0,
  });
}

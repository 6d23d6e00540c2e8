/** The poll rules the dialogs show: option order, names, the ballot, the list line, messages and the link. */
import { POLL_SITE_HOST, pollErrorTexts, pollText, pollTextFor } from '../../../texts/group';
import { isOpen } from '../../../data/polls/queries';
import type { GroupMember, Poll, PollOption } from '../../../data/group/types';
import { sessionText } from './pollTime';

/** Most voters first, then most owners, then the earliest suggestion. */
export function orderedOptions(options: readonly PollOption[]): PollOption[] {
  return options
    .slice()
    .sort(
      (a, b) => b.voters.length - a.voters.length || b.owners.length - a.owners.length || a.suggestedAt - b.suggestedAt,
    );
}

export function personName(steamId: string, poll: Pick<Poll, 'people'>, members: readonly GroupMember[]): string {
  return poll.people[steamId]?.name ?? members.find((m) => m.steam_id === steamId)?.persona_name ?? pollText.someone;
}

/** The ballot after a tick: the id leaves when it was there, else it joins at the end. */
export function toggledBallot(ballot: readonly number[], appId: number): number[] {
  return ballot.includes(appId) ? ballot.filter((id) => id !== appId) : [...ballot, appId];
}

export function leaderOption(poll: Pick<Poll, 'leader' | 'options'>): PollOption | undefined {
  return poll.leader === null ? undefined : poll.options.find((o) => o.appId === poll.leader);
}

/** The list's second line: the session time, then the leader (or winner), else the option count. */
export function pollListLine(poll: Poll): string {
  const leader = leaderOption(poll);
  const choice = leader
    ? `${isOpen(poll) ? pollText.leading : pollText.won}: ${leader.name}`
    : pollTextFor.games(poll.options.length);
  return [sessionText(poll.sessionAt), choice].filter((part) => part !== '').join(pollText.join);
}

/** The failure itself when a text, an error's message, else its JSON form (errorText would give "[object Object]"). */
function failureDetail(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  const message = (failure as { message?: unknown } | null)?.message;
  if (typeof message === 'string') return message;
  return JSON.stringify(failure) ?? String(failure);
}

/** A poll failure as the user reads it. */
export function pollMessage(failure: unknown): string {
  if (typeof failure === 'string' && Object.hasOwn(pollErrorTexts, failure)) return pollErrorTexts[failure]!;
  return pollTextFor.generic(failureDetail(failure));
}

export function shareLink(pollId: string): string {
  return `https://${POLL_SITE_HOST}/lumenhaven/polls/${encodeURIComponent(pollId)}`;
}

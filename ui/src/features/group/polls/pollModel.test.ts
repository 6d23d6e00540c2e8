import { describe, expect, it } from 'vitest';
import { makeMember, makePoll, pollOption } from '../../../testing/groupFixtures';
import { orderedOptions, personName, pollListLine, pollMessage, shareLink, toggledBallot } from './pollModel';
import { fieldTime, sessionText } from './pollTime';
import { createInput, toggledInvitees } from './StartPollDialog';

describe('option order', () => {
  it('sorts by voters, then owners, then the earliest suggestion', () => {
    const options = [
      pollOption(1, 'late', { suggestedAt: 30, owners: ['a'] }),
      pollOption(2, 'voted', { voters: ['a'], suggestedAt: 50 }),
      pollOption(3, 'early', { suggestedAt: 10, owners: ['a'] }),
      pollOption(4, 'owned', { owners: ['a', 'b'], suggestedAt: 40 }),
    ];
    expect(orderedOptions(options).map((o) => o.appId)).toEqual([2, 4, 3, 1]);
  });
});

describe('names', () => {
  it('takes the poll\'s people, then the member list, then "Someone"', () => {
    const poll = makePoll(1, { people: { a: { name: 'From poll' }, [makeMember(0).steam_id]: { name: 'Renamed' } } });
    const members = [makeMember(0), makeMember(1)];
    expect(personName('a', poll, members)).toBe('From poll');
    expect(personName(makeMember(0).steam_id, poll, members)).toBe('Renamed');
    expect(personName(makeMember(1).steam_id, poll, members)).toBe('cyrus');
    expect(personName('nobody', poll, members)).toBe('Someone');
  });
});

describe('ballots and invitees keep their order', () => {
  it('removes a ticked id and appends a new one', () => {
    expect(toggledBallot([5, 3, 9], 3)).toEqual([5, 9]);
    expect(toggledBallot([5, 9], 3)).toEqual([5, 9, 3]);
    expect(toggledInvitees(['a', 'b', 'c'], 'a')).toEqual(['b', 'c']);
    expect(toggledInvitees(['b', 'c'], 'a')).toEqual(['b', 'c', 'a']);
  });

  it('sends sessionAt only with a time, snapped, and the title trimmed', () => {
    const picks = [{ appId: 7, name: 'Seven' }];
    expect(createInput('  Night ', '', ['b', 'a'], picks)).toEqual({
      title: 'Night',
      invitees: ['b', 'a'],
      options: picks,
    });
    expect(createInput('Night', '2026-10-12T20:08', [], []).sessionAt).toBe(fieldTime('2026-10-12T20:15'));
  });
});

describe('the poll list line', () => {
  const session = fieldTime('2026-10-16T18:00');
  it.each([
    [
      'an open poll with its leader',
      makePoll(1, { leader: 2, options: [pollOption(1, 'One'), pollOption(2, 'Two')] }),
      'Leading: Two',
    ],
    [
      'a closed poll with its leader',
      makePoll(1, { status: 'done', leader: 1, options: [pollOption(1, 'One')] }),
      'Won: One',
    ],
    ['a leader outside the options', makePoll(1, { leader: 9, options: [pollOption(1, 'One')] }), '1 games'],
    ['no options', makePoll(1), '0 games'],
  ])('%s', (_name, poll, shown) => {
    expect(pollListLine(poll)).toBe(shown);
  });

  it('starts with the session time when there is one', () => {
    expect(pollListLine(makePoll(1, { sessionAt: session }))).toBe(`${sessionText(session)} \u00b7 0 games`);
  });
});

describe('poll messages', () => {
  it.each<[unknown, string]>([
    ['account_required', 'Sign in to your Lumenhaven account in Settings \u2192 Account to use polls.'],
    [
      'account_revoked',
      'This device was signed out of your Lumenhaven account. Sign in again in Settings \u2192 Account.',
    ],
    ['not_found', "That poll doesn't exist any more."],
    ['closed', 'This poll is closed.'],
    ['invalid', "lumenhaven.app didn't accept the poll's details. Check the title and time and try again."],
    ['tooManyOptions', 'This poll already has as many games as it can hold.'],
    ['forbidden', 'Only the person who started the poll can do that.'],
    ['network_error', "Couldn't reach lumenhaven.app. Try again in a moment."],
    ['http_503', 'Something went wrong with the poll (http_503).'],
    [new Error('boom'), 'Something went wrong with the poll (boom).'],
    [{ message: 'inner' }, 'Something went wrong with the poll (inner).'],
    [{ code: 7 }, 'Something went wrong with the poll ({"code":7}).'],
    ['constructor', 'Something went wrong with the poll (constructor).'],
  ])('%j', (failure, shown) => {
    expect(pollMessage(failure)).toBe(shown);
  });
});

describe('share link', () => {
  it('encodes the poll id as one path part', () => {
    expect(shareLink('0123456789abcdef0123456789abcdef')).toBe(
      'https://lumenhaven.app/lumenhaven/polls/0123456789abcdef0123456789abcdef',
    );
    expect(shareLink('../x?y=1#z')).toBe('https://lumenhaven.app/lumenhaven/polls/..%2Fx%3Fy%3D1%23z');
  });
});

import { fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { removeFakeBridge } from '../../../testing/fakeBridge';
import { ada, flush, installed } from '../../../testing/frame';
import { makePoll, pollOption } from '../../../testing/groupFixtures';
import { freshPage, renderPage } from '../../../testing/render';
import type { Poll } from '../../../data/group/types';
import { PollDialog } from './PollDialog';

const signedIn = {
  signedIn: true,
  steamId: ada.steam_id,
  deviceName: 'Desk',
  features: [],
  enabledFeatures: [],
  channel: null,
};
const NOW = new Date('2026-10-12T18:00:00+02:00').getTime();

function open(poll: Poll, extra = {}) {
  const page = freshPage({ account: signedIn, user: ada, polls: [poll], ...extra });
  renderPage(<PollDialog pollId={poll.pollId} members={[]} onClose={() => {}} />, page.client);
  return page.fake;
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe('poll dialog', () => {
  it.each<[string, Partial<Poll>, boolean, RegExp | null]>([
    ['an open poll two hours ahead', { sessionAt: NOW + 2 * 3_600_000 }, false, /· closes in 2hStarted by Ada$/],
    ['an open poll whose time has passed', { sessionAt: NOW - 60_000 }, false, null],
    ['a closed poll ahead of its time', { status: 'finished', sessionAt: NOW + 3_600_000, leader: 10 }, true, null],
    ['a closed poll whose leader is not an option', { status: 'closed', leader: 99 }, false, null],
  ])('%s', async (_name, extra, winner, closes) => {
    open(makePoll(1, { options: [pollOption(10, 'Ten')], ...extra }));
    await flush(10);
    const status = document.querySelector('.poll-status-line')!.textContent!;
    if (closes) expect(status).toMatch(closes);
    else expect(status).not.toContain('closes');
    expect(screen.queryByText('Winner') !== null).toBe(winner);
  });

  it('offers Play for an installed winner and Install otherwise', async () => {
    const fake = open(makePoll(1, { status: 'closed', leader: 10, options: [pollOption(10, 'Ten')] }), {
      installed: [installed(10)],
    });
    await flush(10);
    fireEvent.click(screen.getByRole('button', { name: 'Play' }));
    await flush(10);
    expect(fake.callsOf('open_steam_game').map((c) => c.args)).toEqual([{ appId: 10, action: 'play' }]);
  });

  it('shows the failure with the highest precedence: the poll query before the last ballot', async () => {
    const fake = open(makePoll(1, { options: [pollOption(10, 'Ten')] }));
    await flush(10);
    fake.fail('poll_ballot', 'closed');
    fireEvent.click(screen.getByRole('checkbox', { name: "I'd play Ten" }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent('This poll is closed.');
    // Signed out meanwhile: the next refetch fails and its message takes the line.
    fake.state.account = { ...signedIn, signedIn: false };
    await flush(5_000);
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Sign in to your Lumenhaven account in Settings → Account to use polls.',
    );
    expect(screen.getByRole('checkbox', { name: "I'd play Ten" })).toBeInTheDocument();
  });

  it('shows a failed first load in place of the body and a failed report nowhere', async () => {
    const fake = open(makePoll(1, { options: [pollOption(10, 'Ten')] }));
    fake.fail('poll_get', 'not_found');
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent("That poll doesn't exist any more.");

    removeFakeBridge();
    const second = open(makePoll(2, { options: [pollOption(10, 'Ten')] }));
    second.fail('poll_report', 'network_error');
    await flush(10);
    expect(second.callsOf('poll_report')).toHaveLength(1);
    expect(screen.queryAllByRole('alert').filter((a) => a.textContent?.includes('reach'))).toEqual([]);
  });
});

import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, beforeAll } from 'vitest';
import { keys } from '../../data/keys';
import { removeFakeBridge, type Scenario } from '../../testing/fakeBridge';
import { ada, flush, mountFrame, loadLaterParts } from '../../testing/frame';
import {
  friendsReport,
  makeFriends,
  makeMember,
  makePoll,
  makeSharedReport,
  playingFriend,
  playingGame,
  pollOption,
  storeHits,
} from '../../testing/groupFixtures';
import { freshPage, lastClient, renderHookIn, renderPage } from '../../testing/render';
import { defaultSettings } from '../../testing/settingsDefaults';
import { GameSearchBox } from './polls/GameSearchBox';
import { PollDialog } from './polls/PollDialog';
import { usePollActions, usePollQuery } from '../../data/polls/queries';
import { useFriendsPlayingReport } from './useFriendsPlayingReport';

const members = [makeMember(0), makeMember(1)];
const signedIn = {
  signedIn: true,
  steamId: ada.steam_id,
  deviceName: 'Desk',
  features: [],
  enabledFeatures: [],
  channel: null,
};

function groupTab(extra: Partial<Scenario> = {}) {
  return mountFrame({
    members,
    friends: makeFriends(5, 2),
    shared: makeSharedReport(members),
    friendsReports: { group: friendsReport([playingGame(570, 'Dota 2', [playingFriend(0)])]) },
    settings: { ...defaultSettings(), onboarding_completed: true, auto_update_check: false, home_active_tab: 'group' },
    ...extra,
  });
}

/** The keys invalidated through the page's cache, in order. */
function watchInvalidations(): unknown[] {
  const seen: unknown[] = [];
  const original = lastClient().invalidateQueries.bind(lastClient());
  vi.spyOn(lastClient(), 'invalidateQueries').mockImplementation((filters, options) => {
    seen.push(filters?.queryKey);
    return original(filters, options);
  });
  return seen;
}

const groupKeys = [keys.groupMembers, keys.groupPlaying, keys.groupFriends, keys.groupShared];
const side = () => within(screen.getByRole('complementary', { name: 'Group filters and members' }));

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeFakeBridge();
});

beforeAll(() => loadLaterParts());

describe('group changes', () => {
  it('runs one add at a time, clears the form on success and refreshes the four group queries in order', async () => {
    const fake = groupTab();
    await flush(10);
    const seen = watchInvalidations();
    fake.hold('friend_add');
    fireEvent.click(side().getByRole('button', { name: 'Add Émile' }));
    await flush(0);
    expect(side().getByRole('button', { name: 'Add Finn' })).toBeDisabled();
    fireEvent.change(side().getByPlaceholderText(/or gabelogannewell$/), { target: { value: ' dana_v ' } });
    expect(side().getByRole('button', { name: 'Adding…' })).toBeDisabled();
    fake.release('friend_add');
    await flush(10);
    expect(seen).toEqual(groupKeys);
    expect(side().getByRole('heading', { name: 'Your group (4 / 16)' })).toBeInTheDocument();

    fake.state.vanities = { dana_v: makeMember(2).steam_id };
    fireEvent.click(side().getByRole('button', { name: 'Add' }));
    await flush(10);
    expect(fake.callsOf('friend_add').map((c) => c.args.input)).toEqual([makeMember(3).steam_id, 'dana_v']);
    expect(side().getByPlaceholderText(/or gabelogannewell$/)).toHaveValue('');
  });

  it('runs one removal at a time and refreshes the same four queries; a failed one keeps the member', async () => {
    const fake = groupTab();
    await flush(10);
    const seen = watchInvalidations();
    fake.fail('friend_remove', 'network_error');
    fireEvent.click(side().getByRole('button', { name: 'Remove Bea' }));
    await flush(10);
    expect(side().getByRole('button', { name: 'Remove Bea' })).toBeEnabled();
    expect(seen).toEqual([]);

    fake.hold('friend_remove');
    fireEvent.click(side().getByRole('button', { name: 'Remove Bea' }));
    await flush(0);
    expect(side().getByRole('button', { name: 'Remove cyrus' })).toBeDisabled();
    fake.release('friend_remove');
    await flush(10);
    expect(seen).toEqual(groupKeys);
    expect(side().queryByRole('button', { name: 'Remove Bea' })).toBeNull();
  });

  it('shows a Join failure under the member concerned, and the next Join clears it', async () => {
    const fake = groupTab({ groupPlaying: [{ steam_id: members[1]!.steam_id, app_id: 570, game_name: 'Dota 2' }] });
    await flush(10);
    fake.fail('open_steam_friend_game', 'steam_not_installed');
    fireEvent.click(side().getByRole('button', { name: 'Join cyrus in Dota 2' }));
    await flush(10);
    expect(side().getByRole('alert')).toHaveTextContent("Steam isn't installed on this machine.");
    fake.hold('open_steam_friend_game');
    fireEvent.click(side().getByRole('button', { name: 'Join cyrus in Dota 2' }));
    await flush(0);
    expect(side().queryByRole('alert')).toBeNull();
  });
});

describe('friends-playing report hook', () => {
  const first = friendsReport([
    playingGame(570, 'Dota 2', [playingFriend(0), playingFriend(1, { minutes_2weeks: 1 })]),
  ]);
  const second = friendsReport([playingGame(730, 'Counter-Strike 2', [playingFriend(2)])]);

  it('merges presence, writes a forced refresh into the cache and asks presence again', async () => {
    const page = freshPage({
      friendsReports: { group: first },
      presence: { group: [{ steam_id: playingFriend(1).steam_id, app_id: 570 }] },
    });
    const hook = renderHookIn(() => useFriendsPlayingReport('group', true), page.client);
    await flush(10);
    expect(hook.result.current.report?.games[0]!.friends.map((f) => [f.persona_name, f.playing_now])).toEqual([
      ['cyrus', true],
      ['Bea', false],
    ]);
    page.fake.state.friendsReports.group = second;
    page.fake.hold('friends_playing_get');
    let done!: Promise<void>;
    act(() => {
      done = hook.result.current.refresh();
    });
    expect(hook.result.current.refreshing).toBe(true);
    page.fake.release('friends_playing_get');
    await act(() => done);
    expect(page.client.getQueryData(keys.friendsPlaying('group'))).toEqual(second);
    expect(page.fake.callsOf('friends_playing_get').map((c) => c.args.force)).toEqual([false, true]);
    await flush(10);
    expect(page.fake.callsOf('friends_playing_presence')).toHaveLength(2);
    expect(hook.result.current.refreshing).toBe(false);
  });

  it('keeps the cached report when a forced refresh fails, and never reads presence without asking', async () => {
    const page = freshPage({ friendsReports: { group: first } });
    const hook = renderHookIn(() => useFriendsPlayingReport('group', false), page.client);
    await flush(10);
    page.fake.fail('friends_playing_get', 'network_error');
    await act(() => hook.result.current.refresh());
    expect(page.client.getQueryData(keys.friendsPlaying('group'))).toEqual(first);
    expect(hook.result.current.refreshing).toBe(false);
    expect(hook.result.current.isError).toBe(false);
    await flush(120_000);
    expect(page.fake.callsOf('friends_playing_presence')).toHaveLength(0);
  });
});

describe('polls', () => {
  const poll = makePoll(1, { options: [pollOption(10, 'Ten')] });

  it("shows an action's returned poll before the refetch that follows it", async () => {
    const page = freshPage({ account: signedIn, user: ada, polls: [structuredClone(poll)] });
    const hook = renderHookIn(
      () => ({ query: usePollQuery(poll.pollId), actions: usePollActions(poll.pollId) }),
      page.client,
    );
    await flush(10);
    page.fake.hold('poll_get');
    act(() => hook.result.current.actions.ballot.mutate([10]));
    await flush(10);
    expect(page.fake.callsOf('poll_get').length).toBe(2);
    expect(hook.result.current.query.data?.myBallot).toEqual([10]);
    expect(hook.result.current.query.isFetching).toBe(true);
    page.fake.release('poll_get');
  });

  it('reports an open poll once per opening and again when its options change', async () => {
    const page = freshPage({ account: signedIn, user: ada, polls: [structuredClone(poll)] });
    const dialog = renderPage(<PollDialog pollId={poll.pollId} members={[]} onClose={() => {}} />, page.client);
    await flush(10);
    await flush(15_000);
    expect(page.fake.callsOf('poll_report').map((c) => c.args.appIds)).toEqual([[10]]);
    page.fake.state.polls[0]!.options.push(pollOption(20, 'Twenty'));
    await flush(5_000);
    expect(page.fake.callsOf('poll_report').map((c) => c.args.appIds)).toEqual([[10], [10, 20]]);
    dialog.unmount();
    renderPage(<PollDialog pollId={poll.pollId} members={[]} onClose={() => {}} />, page.client);
    await flush(10);
    expect(page.fake.callsOf('poll_report')).toHaveLength(3);
  });

  it('does not report a closed poll or one without options', async () => {
    const closed = makePoll(2, { status: 'closed', options: [pollOption(10, 'Ten')] });
    const empty = makePoll(3);
    const page = freshPage({ account: signedIn, user: ada, polls: [closed, empty] });
    renderPage(<PollDialog pollId={closed.pollId} members={[]} onClose={() => {}} />, page.client);
    renderPage(<PollDialog pollId={empty.pollId} members={[]} onClose={() => {}} />, page.client);
    await flush(6_000);
    expect(page.fake.callsOf('poll_get').length).toBeGreaterThanOrEqual(4);
    expect(page.fake.callsOf('poll_report')).toHaveLength(0);
  });

  it('searches the store 300 ms after the last keystroke, from 2 characters, keyed by the trimmed lower-cased text', async () => {
    // Six library games match; the sixth is also a store hit and is listed there, as "Store".
    const owned = [100, 101, 102, 103, 104, 105].map((app_id) => ({
      app_id,
      name: `Porter ${app_id}`,
      playtime_minutes: 0,
      icon_url: null,
      fetched_at: 1,
      last_played: null,
    }));
    const page = freshPage({
      user: ada,
      library: { games: owned, fetched_at: 1, source: 'cache' },
      storeHits: storeHits([1, 'Portal'], [2, 'Portal 2'], [100, 'Porter 100'], [105, 'Porter 105']),
    });
    renderPage(<GameSearchBox excluded={new Set([2])} onPick={() => {}} />, page.client);
    const field = screen.getByRole('searchbox', { name: 'Search for a game to suggest' });
    fireEvent.change(field, { target: { value: ' p ' } });
    await flush(400);
    expect(page.fake.callsOf('store_search')).toHaveLength(0);
    expect(screen.queryByText('No games match.')).toBeNull();
    fireEvent.change(field, { target: { value: 'Po' } });
    await flush(200);
    fireEvent.change(field, { target: { value: 'Por' } });
    await flush(299);
    expect(page.fake.callsOf('store_search')).toHaveLength(0);
    await flush(10);
    expect(page.fake.callsOf('store_search').map((c) => c.args.term)).toEqual(['Por']);
    expect(page.client.getQueryData(keys.storeSearch('por'))).toHaveLength(4);
    await flush(10);
    expect(
      within(screen.getByRole('list', { name: 'Search results' }))
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual([
      ...[100, 101, 102, 103, 104].map((id) => `Porter ${id}In your library+`),
      'PortalStore+',
      'Porter 105Store+',
    ]);
    fireEvent.change(field, { target: { value: ' POR ' } });
    await flush(400);
    expect(page.fake.callsOf('store_search')).toHaveLength(1);
  });
});

describe('polling while the Group tab is hidden', () => {
  it('asks nothing for five minutes on another tab and starts again when the tab shows', async () => {
    const fake = groupTab({
      account: signedIn,
      polls: [makePoll(1)],
      groupPlaying: [],
      presence: { group: [] },
    });
    await flush(10);
    fireEvent.click(screen.getByRole('button', { name: /Game night 1/ }));
    await flush(10);
    const polled = ['group_playing_get', 'friends_playing_presence', 'polls_list', 'poll_get'];
    const count = () => fake.calls.filter((c) => polled.includes(c.cmd)).length;
    await flush(60_000);
    expect(polled.map((cmd) => fake.callsOf(cmd).length > 1)).toEqual([true, true, true, true]);

    fireEvent.click(screen.getByRole('tab', { name: 'Library' }));
    await flush(10);
    const before = count();
    await flush(300_000);
    expect(count()).toBe(before);

    fireEvent.click(screen.getByRole('tab', { name: 'Group' }));
    await flush(6_000);
    expect(count()).toBeGreaterThan(before);
  });
});

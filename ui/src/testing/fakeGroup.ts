/**
 * The fake program's friends-and-groups and poll commands: the group, the friends list, shared games,
 * friends-playing reports and presence, polls and the store search. Poll actions answer the updated poll,
 * as the service does.
 */
import type {
  Friend,
  FriendsPlayingReport,
  GroupMember,
  MemberPlaying,
  Poll,
  PollCreateInput,
  PresenceEntry,
  SharedGamesReport,
  StoreHit,
} from '../data/group/types';
import type { AccountStatus, UserRecord } from '../data/account/types';
import type { CommandArgs } from '../platform/ipc';

const GROUP_LIMIT = 15;

/**
 * A copy through JSON, as the program's bridge carries every answer; for a report of thousands of games it
 * costs the page a fraction of what structuredClone does, so the table's timings measure the table.
 */
function viaJson<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

export interface GroupScenario {
  members: GroupMember[];
  friends: Friend[];
  /** Vanity names that friend_add resolves, to their Steam ids. */
  vanities: Record<string, string>;
  groupPlaying: MemberPlaying[];
  shared: SharedGamesReport;
  /** The friends-playing report per scope; a missing scope answers a report of no friends. */
  friendsReports: Record<string, FriendsPlayingReport>;
  presence: Record<string, PresenceEntry[]>;
  polls: Poll[];
  storeHits: StoreHit[];
}

export function defaultGroupScenario(): GroupScenario {
  return {
    members: [],
    friends: [],
    vanities: {},
    groupPlaying: [],
    shared: { games: [], private_member_ids: [] },
    friendsReports: {},
    presence: {},
    polls: [],
    storeHits: [],
  };
}

type State = GroupScenario & {
  user: UserRecord | null;
  account: AccountStatus;
  friendsPlaying: Array<{ app_id: number; name: string; owned: boolean }>;
};

function resolveInput(input: string, s: State): string {
  if (/^\d{17}$/.test(input)) return input;
  const id = s.vanities[input.toLowerCase()];
  if (!id) throw 'vanity_not_resolved';
  return id;
}

function addMember(input: string, s: State): GroupMember {
  const steamId = resolveInput(input, s);
  if (steamId === s.user?.steam_id) throw 'self_add';
  const friend = s.friends.find((f) => f.steam_id === steamId);
  const existing = s.members.find((m) => m.steam_id === steamId);
  if (existing) return existing;
  if (s.members.length >= GROUP_LIMIT) throw 'group_full';
  const member: GroupMember = {
    steam_id: steamId,
    persona_name: friend?.persona_name ?? `Player ${steamId.slice(-4)}`,
    avatar_url: friend?.avatar_url ?? '',
    added_at: 1_700_000_000 + s.members.length,
  };
  s.members = [...s.members, member].sort((a, b) =>
    a.persona_name.toLowerCase().localeCompare(b.persona_name.toLowerCase()),
  );
  if (friend) friend.in_group = true;
  return member;
}

function signedIn(s: State): void {
  if (!s.account.signedIn) throw 'account_required';
}

function pollOf(args: CommandArgs, s: State): Poll {
  signedIn(s);
  const poll = s.polls.find((p) => p.pollId === args.pollId);
  if (!poll) throw 'not_found';
  return poll;
}

function openPollOf(args: CommandArgs, s: State): Poll {
  const poll = pollOf(args, s);
  if (poll.status !== 'open') throw 'closed';
  return poll;
}

function newPollId(count: number): string {
  return (count + 1).toString(16).padStart(8, '0') + 'f'.repeat(24);
}

export const groupHandlers: Record<string, (args: CommandArgs, s: State) => unknown> = {
  friends_list: (_a, s) => structuredClone(s.friends),
  group_members_list: (_a, s) => structuredClone(s.members),
  friend_add: (args, s) => structuredClone(addMember(String(args.input), s)),
  friend_remove(args, s) {
    s.members = s.members.filter((m) => m.steam_id !== args.steamId);
    const friend = s.friends.find((f) => f.steam_id === args.steamId);
    if (friend) friend.in_group = false;
    return null;
  },
  group_playing_get: (_a, s) => structuredClone(s.groupPlaying),
  group_shared_games: (_a, s) => viaJson(s.shared),
  open_steam_friend_game: () => null,
  friends_playing_get: (args, s) =>
    structuredClone(
      s.friendsReports[String(args.scope)] ?? {
        games: s.friendsPlaying,
        friend_count: 0,
        hidden_friends: { count: 0, names: [] },
        failed_friends: 0,
        fetched_at: 1_700_000_000,
      },
    ),
  friends_playing_presence: (args, s) => structuredClone(s.presence[String(args.scope)] ?? []),
  polls_list(_a, s) {
    signedIn(s);
    return structuredClone(s.polls);
  },
  poll_get: (args, s) => structuredClone(pollOf(args, s)),
  poll_create(args, s) {
    signedIn(s);
    const input = args.input as PollCreateInput;
    const hostId = s.user?.steam_id ?? '';
    const people: Poll['people'] = { [hostId]: { name: s.user?.persona_name ?? '' } };
    for (const id of input.invitees) {
      const member = s.members.find((m) => m.steam_id === id);
      if (member) people[id] = { name: member.persona_name };
    }
    const poll: Poll = {
      pollId: newPollId(s.polls.length),
      title: input.title,
      status: 'open',
      sessionAt: input.sessionAt ?? null,
      creatorSteamId: hostId,
      people,
      participants: [hostId, ...input.invitees],
      leader: null,
      options: input.options.map((o, i) => ({ ...o, voters: [], owners: [], installedBy: [], suggestedAt: i })),
      myBallot: [],
    };
    s.polls = [poll, ...s.polls];
    return structuredClone(poll);
  },
  poll_suggest(args, s) {
    const poll = openPollOf(args, s);
    const appId = Number(args.appId);
    if (!poll.options.some((o) => o.appId === appId)) {
      poll.options.push({
        appId,
        name: String(args.name),
        voters: [],
        owners: [],
        installedBy: [],
        suggestedAt: poll.options.length,
      });
    }
    return structuredClone(poll);
  },
  poll_ballot(args, s) {
    const poll = openPollOf(args, s);
    const me = s.user?.steam_id ?? '';
    const ballot = (args.appIds as number[]).filter((id) => poll.options.some((o) => o.appId === id));
    poll.myBallot = ballot;
    for (const option of poll.options) {
      option.voters = option.voters.filter((v) => v !== me);
      if (ballot.includes(option.appId)) option.voters.push(me);
    }
    const top = poll.options.slice().sort((a, b) => b.voters.length - a.voters.length)[0];
    poll.leader = top && top.voters.length > 0 ? top.appId : null;
    return structuredClone(poll);
  },
  poll_report: (args, s) => structuredClone(pollOf(args, s)),
  poll_close(args, s) {
    const poll = openPollOf(args, s);
    if (poll.creatorSteamId !== s.user?.steam_id) throw 'forbidden';
    poll.status = 'closed';
    return structuredClone(poll);
  },
  store_search(args, s) {
    const term = String(args.term).trim().toLowerCase();
    return s.storeHits.filter((hit) => hit.name.toLowerCase().includes(term));
  },
};

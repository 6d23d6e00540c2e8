/**
 * Plain-data builders for the group, friends-playing and poll scenarios of the fake program, shared by the
 * unit tests, the browser runs and their benchmarks.
 */
import type {
  Friend,
  FriendsPlayingReport,
  GroupMember,
  PlayingFriend,
  PlayingGame,
  Poll,
  PollOption,
  SharedGame,
  SharedGamesReport,
  StoreHit,
} from '../data/group/types';

const NAMES = [
  'Bea',
  'cyrus',
  'Dana',
  'Émile',
  'Finn',
  'gwen',
  'Hiro',
  'Ines',
  'Jonas',
  'Kai',
  'Lena',
  'Mo',
  'Nia',
  'Otto',
  'Pia',
];

export const HOST_ID = '76561197960287930';

export function steamIdOf(i: number): string {
  return String(76561198000000000n + BigInt(i));
}

export function personaOf(i: number): string {
  return i < NAMES.length ? NAMES[i]! : `${NAMES[i % NAMES.length]} ${Math.floor(i / NAMES.length)}`;
}

export function makeMember(i: number): GroupMember {
  return { steam_id: steamIdOf(i), persona_name: personaOf(i), avatar_url: '', added_at: 1_700_000_000 + i };
}

/** `n` friends (at most 300), the first `inGroup` of them members, sorted by name as the program sends them. */
export function makeFriends(n: number, inGroup = 0): Friend[] {
  const friends = Array.from({ length: Math.min(n, 300) }, (_, i) => ({
    steam_id: steamIdOf(i),
    persona_name: personaOf(i),
    avatar_url: '',
    in_group: i < inGroup,
  }));
  return friends.sort((a, b) => a.persona_name.localeCompare(b.persona_name));
}

export function sharedGame(
  appId: number,
  name: string,
  ownerIds: string[],
  extra: Partial<SharedGame> = {},
): SharedGame {
  return {
    app_id: appId,
    name,
    icon_url: null,
    host_installed: false,
    installed_count: 0,
    total_playtime_minutes: 0,
    owners: ownerIds.map((steam_id, i) => ({ steam_id, playtime_minutes: 60 * (i + 1) })),
    all_members_own: false,
    ...extra,
  };
}

/**
 * A shared-games report over the host and `members`: games owned by all, by some, by one owner, an
 * unnamed game, and the private members' libraries left out.
 */
export function makeSharedReport(members: GroupMember[], privateIds: string[] = []): SharedGamesReport {
  const everyone = [HOST_ID, ...members.filter((m) => !privateIds.includes(m.steam_id)).map((m) => m.steam_id)];
  const some = everyone.slice(0, Math.max(2, Math.ceil(everyone.length / 2)));
  return {
    games: [
      sharedGame(570, 'Dota 2', everyone, {
        all_members_own: true,
        host_installed: true,
        installed_count: 3,
        total_playtime_minutes: 600,
      }),
      sharedGame(730, 'Counter-Strike 2', some, { installed_count: 2, total_playtime_minutes: 599 }),
      sharedGame(440, 'Team Fortress 2', everyone, {
        all_members_own: true,
        installed_count: 1,
        total_playtime_minutes: 60,
      }),
      sharedGame(892970, 'Valheim', some.slice(1), { installed_count: 1, total_playtime_minutes: 59 }),
      sharedGame(1172470, 'Apex Legends', [everyone[0]!], { installed_count: 1 }),
      sharedGame(999001, '', everyone, { all_members_own: true }),
    ],
    private_member_ids: privateIds,
  };
}

/** `n` shared games over the host and `members`, every fifth owned by all, for the table's benchmark. */
export function makeManySharedGames(n: number, members: GroupMember[]): SharedGamesReport {
  const ids = [HOST_ID, ...members.map((m) => m.steam_id)];
  const games = Array.from({ length: n }, (_, i) => {
    const owners = i % 5 === 0 ? ids : ids.filter((_, k) => (i + k) % 3 !== 0 || k === 0);
    return sharedGame(100_000 + i, `${personaOf(i % 15)} Quest ${i % 97}`, owners, {
      all_members_own: owners.length === ids.length,
      installed_count: i % 7,
      total_playtime_minutes: (i * 37) % 4000,
      host_installed: i % 4 === 0,
    });
  });
  return { games, private_member_ids: [] };
}

export function playingFriend(i: number, extra: Partial<PlayingFriend> = {}): PlayingFriend {
  return {
    steam_id: steamIdOf(i),
    persona_name: personaOf(i),
    avatar_url: '',
    minutes_2weeks: 30 + i,
    playtime_minutes: 600 + i,
    playing_now: false,
    ...extra,
  };
}

export function playingGame(
  appId: number,
  name: string,
  friends: PlayingFriend[],
  extra: Partial<PlayingGame> = {},
): PlayingGame {
  return {
    app_id: appId,
    name,
    friends,
    minutes_2weeks: friends.reduce((sum, f) => sum + f.minutes_2weeks, 0),
    owned: false,
    installed: false,
    update_pending: false,
    price: null,
    download: null,
    cover_url: null,
    header_url: null,
    ...extra,
  };
}

export function friendsReport(games: PlayingGame[], extra: Partial<FriendsPlayingReport> = {}): FriendsPlayingReport {
  return {
    games,
    friend_count: Math.max(1, new Set(games.flatMap((g) => g.friends.map((f) => f.steam_id))).size),
    hidden_friends: { count: 0, names: [] },
    failed_friends: 0,
    fetched_at: 1_700_000_000,
    ...extra,
  };
}

/** `friends` friends spread over `games` games, each game with up to 12 of them. */
export function makeLargeFriendsReport(friends: number, games: number): FriendsPlayingReport {
  const list = Array.from({ length: games }, (_, g) =>
    playingGame(
      200_000 + g,
      `Online ${g}`,
      Array.from({ length: 12 }, (_, k) => playingFriend((g * 7 + k) % friends)),
    ),
  );
  return friendsReport(list, { friend_count: friends });
}

export function pollOption(appId: number, name: string, extra: Partial<PollOption> = {}): PollOption {
  return { appId, name, voters: [], owners: [], installedBy: [], suggestedAt: appId, ...extra };
}

/** A poll with a 32-hex id; open unless told otherwise, started by the host. */
export function makePoll(n: number, extra: Partial<Poll> = {}): Poll {
  return {
    pollId: (n.toString(16) + 'a'.repeat(32)).slice(0, 32),
    title: `Game night ${n}`,
    status: 'open',
    sessionAt: null,
    creatorSteamId: HOST_ID,
    people: { [HOST_ID]: { name: 'Ada' } },
    participants: [HOST_ID],
    leader: null,
    options: [],
    myBallot: [],
    ...extra,
  };
}

export function storeHits(...names: Array<[number, string]>): StoreHit[] {
  return names.map(([appId, name]) => ({ appId, name }));
}

import { bench, describe } from 'vitest';
import { makeLargeFriendsReport, steamIdOf } from '../../testing/groupFixtures';
import { mergePresence } from './friendsReport';

// One refetch of the full section: 300 friends over 200 games (12 friends a game), 60 of them in a game now.
const report = makeLargeFriendsReport(300, 200);
const presence = Array.from({ length: 60 }, (_, i) => ({ steam_id: steamIdOf(i * 5), app_id: 200_000 + (i % 200) }));

describe('friends-playing report', () => {
  bench('presence merge and re-order, 300 friends over 200 games', () => {
    mergePresence(report, presence);
  });
});

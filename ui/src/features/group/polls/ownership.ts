/** What the user has of a game, judged from the local library: owned, installed, update pending. */
import { useMemo } from 'react';
import { pendingUpdateIds } from '../../../data/library/games';
import { useGameList } from '../../../data/library/queries';

export interface LocalGames {
  owned: ReadonlySet<number>;
  installed: ReadonlySet<number>;
  pending: ReadonlySet<number>;
}

export function useLocalGames(): LocalGames & { games: ReturnType<typeof useGameList>['games'] } {
  const { games, installed } = useGameList();
  return useMemo(
    () => ({
      games,
      owned: new Set(games.filter((g) => g.app_id > 0).map((g) => g.app_id)),
      installed: new Set((installed.data ?? []).filter((g) => g.fully_installed).map((g) => g.app_id)),
      pending: pendingUpdateIds(installed.data),
    }),
    [games, installed.data],
  );
}

import { useState } from 'react';
import { joinFriendGame } from '../../data/group/queries';
import { groupTextFor } from '../../texts/group';

/** Join through Steam; the last failure's text, keyed by who it was for. */
export function useJoin() {
  const [failure, setFailure] = useState<{ steamId: string; message: string } | null>(null);
  const join = (steamId: string) => {
    setFailure(null);
    joinFriendGame(steamId).catch((code: unknown) => setFailure({ steamId, message: groupTextFor.joinError(code) }));
  };
  return { failure, join };
}

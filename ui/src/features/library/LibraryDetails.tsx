/** The Library's game details: the chosen entry's record, the machines that played it, the update mark. */
import type { EntryFacts } from '../../data/library/games';
import type { GameEntry } from '../../data/library/types';
import { libraryDetailsRecord, lastPlayedList, GameDetailsDialog, useUpdateMark } from '../details';
import { loungeStore } from '../../data/state/lounge';
import { useSettingsQuery } from '../../data/settings/queries';
import { useMachinesQuery } from '../../data/account/machines';
import { useStore } from '../../data/state/store';

export interface DetailsChoice {
  appId: number;
  /** Open with the lighting editor. */
  lighting: boolean;
}

export function LibraryDetails({
  choice,
  games,
  factsOf,
  onClose,
}: {
  choice: DetailsChoice | null;
  games: readonly GameEntry[];
  factsOf: (entry: GameEntry) => EntryFacts;
  onClose: () => void;
}) {
  const mark = useUpdateMark();
  const syncOn = useSettingsQuery().data?.play_sync_enabled === true;
  const machines = useMachinesQuery(syncOn);
  const runningAppId = useStore(loungeStore, (s) => s.runningAppId);
  const entry = choice === null ? undefined : games.find((g) => g.app_id === choice.appId);
  const entryFacts = entry ? factsOf(entry) : undefined;
  const record =
    entry && entryFacts
      ? libraryDetailsRecord(entry, entryFacts, runningAppId, syncOn ? lastPlayedList(machines.data, entry.app_id) : [])
      : null;
  return (
    <GameDetailsDialog
      open={record !== null}
      record={record}
      onClose={onClose}
      startWithLightingEditor={choice?.lighting ?? false}
      updateMark={mark}
    />
  );
}

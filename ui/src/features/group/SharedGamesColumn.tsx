/** The right column's shared games: the privacy warning, the loading rows, the failure, or the table. */
import { useState } from 'react';
import { Placeholder } from '../../components/ArtTile';
import { errorText } from '../../platform/ipc';
import { groupText } from '../../ui/groupStrings';
import type { UpdateMark } from '../details/updateMark';
import { GameContextMenu, type ContextMenuTarget } from '../library/GameContextMenu';
import { useCurrentUserQuery } from '../settings/accountQueries';
import { useMembers } from './groupQueries';
import { SharedGameDetails } from './GroupDetails';
import { SharedGamesTable } from './SharedGamesTable';
import { visibleMembers, type OwnershipFilter, type TableSort } from './sharedGames';
import type { useSharedView } from './useSharedView';

const PLACEHOLDER_ROWS = 8;

export function SharedGamesColumn({
  view,
  ownership,
  sort,
  onSort,
  updateMark,
}: {
  view: ReturnType<typeof useSharedView>;
  ownership: OwnershipFilter;
  sort: TableSort;
  onSort: (sort: TableSort) => void;
  updateMark: UpdateMark;
}) {
  const user = useCurrentUserQuery().data;
  const members = useMembers();
  const [detailsId, setDetailsId] = useState<number | null>(null);
  const [menu, setMenu] = useState<ContextMenuTarget | null>(null);
  const { query } = view;
  const privateIds = query.data?.private_member_ids ?? [];
  const visible = visibleMembers(user, members, privateIds);
  const detailsGame = query.data?.games.find((g) => g.app_id === detailsId) ?? null;

  return (
    <section className="group-section shared-games" aria-label={groupText.sharedGames}>
      {privateIds.length > 0 && (
        <p className="warning-box" role="note">
          {groupText.privacyWarning}
          <strong>{groupText.public}</strong>
          {groupText.privacyWarningTail}
        </p>
      )}
      {query.isPending && (
        <div className="shared-placeholders" role="status" aria-busy="true" aria-label={groupText.fetchingLibraries}>
          {Array.from({ length: PLACEHOLDER_ROWS }, (_, i) => (
            <Placeholder key={i} />
          ))}
        </div>
      )}
      {query.isError && (
        <p className="error-line">
          {groupText.sharedFailedPrefix}
          {errorText(query.error)}
        </p>
      )}
      {query.data && (
        <SharedGamesTable
          games={view.sorted}
          statusFor={view.metadata.statusFor}
          userId={user?.steam_id ?? null}
          owners={ownership === 'some' ? visible : []}
          sort={sort}
          onSort={onSort}
          onOpen={setDetailsId}
          onMenu={(appId, x, y) => setMenu({ appId, x, y, installed: false })}
        />
      )}
      {menu !== null && <GameContextMenu target={menu} onClose={() => setMenu(null)} />}
      <SharedGameDetails
        game={detailsGame}
        userId={user?.steam_id ?? null}
        visible={visible}
        art={detailsGame ? view.metadata.byAppId.get(detailsGame.app_id) : undefined}
        status={detailsGame ? view.metadata.statusFor(detailsGame.app_id) : 'unknown'}
        updateMark={updateMark}
        onClose={() => setDetailsId(null)}
      />
    </section>
  );
}

/** The right column's shared games: the privacy warning, the loading rows, the failure, or the table. */
import { useCallback, useMemo, useState } from 'react';
import { Placeholder } from '../../components/ArtTile';
import { errorText } from '../../platform/ipc';
import { groupText } from '../../texts/group';
import type { UpdateMark } from '../details';
import { GameContextMenu, type ContextMenuTarget } from '../../components/GameContextMenu';
import { useCurrentUserQuery } from '../../data/account/queries';
import { useMembers } from '../../data/group/queries';
import { SharedGameDetails } from './GroupDetails';
import { SharedGamesTable } from './SharedGamesTable';
import {
  INITIAL_SORT,
  sortSharedGames,
  visibleMembers,
  type OwnershipFilter,
  type TableSort,
  type VisibleMember,
} from './sharedGames';
import type { useSharedView } from './useSharedView';

const PLACEHOLDER_ROWS = 8;
const NO_IDS: string[] = [];
const NO_MEMBERS: VisibleMember[] = [];

export function SharedGamesColumn({
  view,
  ownership,
  updateMark,
}: {
  view: ReturnType<typeof useSharedView>;
  ownership: OwnershipFilter;
  updateMark: UpdateMark;
}) {
  // The sort lives here, so a header click re-renders this column and not the rest of the tab.
  const [sort, setSort] = useState<TableSort>(INITIAL_SORT);
  const sorted = useMemo(() => sortSharedGames(view.shown, sort), [view.shown, sort]);
  const user = useCurrentUserQuery().data;
  const members = useMembers();
  const [detailsId, setDetailsId] = useState<number | null>(null);
  const [menu, setMenu] = useState<ContextMenuTarget | null>(null);
  const { query } = view;
  const privateIds = query.data?.private_member_ids ?? NO_IDS;
  // Stable between renders, so a sort re-renders only the rows that moved.
  const visible = useMemo(() => visibleMembers(user, members, privateIds), [user, members, privateIds]);
  const tableOwners = ownership === 'some' ? visible : NO_MEMBERS;
  const openMenu = useCallback((appId: number, x: number, y: number) => setMenu({ appId, x, y, installed: false }), []);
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
          games={sorted}
          order={`${view.filters}/${sort.column}/${sort.ascending ? 'up' : 'down'}`}
          statusFor={view.metadata.statusFor}
          userId={user?.steam_id ?? null}
          owners={tableOwners}
          sort={sort}
          onSort={setSort}
          onOpen={setDetailsId}
          onMenu={openMenu}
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

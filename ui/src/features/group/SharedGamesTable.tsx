/** The shared-games table: sortable columns, one row per game, the Owners column under "Some members". */
import { memo, useMemo, useRef, type CSSProperties } from 'react';
import { DownloadEstimateChip } from '../../components/DownloadEstimateChip';
import type { MultiplayerStatus } from '../../data/library/games';
import { groupText, groupTextFor } from '../../texts/group';
import { textFor } from '../../texts/page';
import { useProgressiveCount } from '../../components/useProgressiveCount';
import { useSeen } from '../../components/useSeen';
import { nextSort, tablePlaytime, type SortColumn, type TableSort, type VisibleMember } from './sharedGames';
import type { SharedGame } from '../../data/group/types';

/** One Owners-column member with both of its texts, built once per member list instead of once per cell. */
interface OwnerColumn {
  steamId: string;
  avatarUrl: string | null;
  owns: { tip: string; label: string };
  lacks: { tip: string; label: string };
}

function ownerColumns(owners: readonly VisibleMember[]): OwnerColumn[] {
  return owners.map((m) => ({
    steamId: m.steamId,
    avatarUrl: m.avatarUrl,
    owns: { tip: groupTextFor.ownerTip(m.personaName, true), label: groupTextFor.ownerLabel(m.personaName, true) },
    lacks: { tip: groupTextFor.ownerTip(m.personaName, false), label: groupTextFor.ownerLabel(m.personaName, false) },
  }));
}

interface RowActions {
  onOpen: (appId: number) => void;
  onMenu: (appId: number, x: number, y: number) => void;
}

export function SharedGamesTable({
  games,
  statusFor,
  userId,
  owners,
  sort,
  onSort,
  ...actions
}: {
  games: readonly SharedGame[];
  statusFor: (appId: number) => MultiplayerStatus;
  userId: string | null;
  /** The members shown in the Owners column; empty hides the column. */
  owners: readonly VisibleMember[];
  sort: TableSort;
  onSort: (sort: TableSort) => void;
} & RowActions) {
  // Thousands of rows mount a screenful first and the rest in later steps, as the Library's list does.
  const mountedCount = useProgressiveCount(games.length);
  const columns = useMemo(() => ownerColumns(owners), [owners]);
  if (games.length === 0) return <p className="card muted">{groupText.noGamesMatch}</p>;
  const mounted = games.length <= mountedCount ? games : games.slice(0, mountedCount);
  const header = (column: SortColumn, label: string, className = '') => {
    const current = sort.column === column;
    return (
      <th
        role="columnheader"
        className={className}
        aria-sort={current ? (sort.ascending ? 'ascending' : 'descending') : 'none'}
      >
        <button type="button" className="th-button" onClick={() => onSort(nextSort(sort, column))}>
          {label}
          {current && (sort.ascending ? ` ${groupText.ascending}` : ` ${groupText.descending}`)}
        </button>
      </th>
    );
  };
  return (
    // The rows are grids (group.css), so the table's roles are spelled out; the Owners width follows the members.
    <table
      role="table"
      className={owners.length > 0 ? 'shared-table with-owners' : 'shared-table'}
      style={{ '--owner-count': owners.length } as CSSProperties}
    >
      <thead role="rowgroup">
        <tr role="row">
          {header('name', groupText.columnGame)}
          {header('installed', groupText.columnInstalled, 'num')}
          {header('playtime', groupText.columnPlaytime, 'num')}
          {owners.length > 0 && (
            <th role="columnheader" className="num" aria-label={groupText.owners}>
              {groupText.owners}
            </th>
          )}
        </tr>
      </thead>
      <tbody role="rowgroup">
        {mounted.map((game) => (
          <SharedRow
            key={game.app_id}
            game={game}
            status={statusFor(game.app_id)}
            userId={userId}
            owners={columns}
            {...actions}
          />
        ))}
      </tbody>
    </table>
  );
}

const SharedRow = memo(function SharedRow({
  game,
  status,
  userId,
  owners,
  onOpen,
  onMenu,
}: {
  game: SharedGame;
  status: MultiplayerStatus;
  userId: string | null;
  owners: readonly OwnerColumn[];
} & RowActions) {
  const row = useRef<HTMLTableRowElement>(null);
  const seen = useSeen(row);
  const name = game.name === '' ? textFor.appFallbackName(game.app_id) : game.name;
  const ownerIds = new Set(game.owners.map((o) => o.steam_id));
  return (
    <tr
      ref={row}
      role="row"
      className="shared-row"
      onClick={() => onOpen(game.app_id)}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(game.app_id, event.clientX, event.clientY);
      }}
    >
      <td role="cell">
        <span className="shared-game">
          {game.icon_url ? (
            <img className="shared-icon" src={game.icon_url} alt="" width={24} height={24} loading="lazy" />
          ) : (
            <span className="shared-icon" />
          )}
          <span className="row-name" title={name}>
            {name}
          </span>
          {status === 'multiplayer' && <span className="mp-badge">{groupText.multi}</span>}
          {status === 'unknown' && <span className="mp-badge dim">{groupText.unknownMark}</span>}
          {userId !== null && !ownerIds.has(userId) && (
            <span className="price-mark" title={groupText.priceMarkTip} aria-label={groupText.priceMarkLabel}>
              {groupText.priceMark}
            </span>
          )}
        </span>
      </td>
      <td role="cell" className="num">
        {game.host_installed ? (
          <span className="pill green">{groupText.you}</span>
        ) : (
          seen && <DownloadEstimateChip appId={game.app_id} compact />
        )}
      </td>
      <td role="cell" className="num">
        {tablePlaytime(game.total_playtime_minutes)}
      </td>
      {owners.length > 0 && (
        <td role="cell" className="num">
          <span className="owner-avatars">
            {owners.map((member) => {
              const owns = ownerIds.has(member.steamId);
              const { tip, label } = owns ? member.owns : member.lacks;
              const className = owns ? 'owner-avatar owns' : 'owner-avatar';
              // One element per avatar: thousands of rows times the group's size add up.
              return member.avatarUrl ? (
                <img
                  key={member.steamId}
                  className={className}
                  src={member.avatarUrl}
                  alt={label}
                  title={tip}
                  aria-label={label}
                  width={20}
                  height={20}
                  loading="lazy"
                />
              ) : (
                <span
                  key={member.steamId}
                  className={`${className} owner-blank`}
                  title={tip}
                  role="img"
                  aria-label={label}
                />
              );
            })}
          </span>
        </td>
      )}
    </tr>
  );
});

/**
 * The shared-games table: sortable columns, one row per game, the Owners column under "Some members". Only
 * the rows near the view are in the document; the table's row count and each row's index tell the rest.
 */
import { memo, useMemo, type CSSProperties } from 'react';
import { DownloadEstimateChip } from '../../components/DownloadEstimateChip';
import type { MultiplayerStatus } from '../../data/library/games';
import { groupText, groupTextFor } from '../../texts/group';
import { textFor } from '../../texts/page';
import { useWindowedEntries } from '../../components/windowed/useWindowedEntries';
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
  order,
  statusFor,
  userId,
  owners,
  sort,
  onSort,
  ...actions
}: {
  games: readonly SharedGame[];
  /** The user's filters and sort that chose `games`: a new one shows the table from its top. */
  order: string;
  statusFor: (appId: number) => MultiplayerStatus;
  userId: string | null;
  /** The members shown in the Owners column; empty hides the column. */
  owners: readonly VisibleMember[];
  sort: TableSort;
  onSort: (sort: TableSort) => void;
} & RowActions) {
  const columns = useMemo(() => ownerColumns(owners), [owners]);
  if (games.length === 0) return <p className="card muted">{groupText.noGamesMatch}</p>;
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
      aria-rowcount={games.length + 1}
      className={owners.length > 0 ? 'shared-table with-owners' : 'shared-table'}
      style={{ '--owner-count': owners.length } as CSSProperties}
    >
      <thead role="rowgroup">
        <tr role="row" aria-rowindex={1}>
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
      <SharedRows games={games} order={order} statusFor={statusFor} userId={userId} owners={columns} {...actions} />
    </table>
  );
}

// What a row measures in the page's fonts, so that measuring the mounted rows moves nothing.
const ROW_HEIGHT = 35;
const rowHeight = () => ROW_HEIGHT;
const gameKey = (game: SharedGame) => game.app_id;

function SharedRows({
  games,
  order,
  statusFor,
  userId,
  owners,
  ...actions
}: {
  games: readonly SharedGame[];
  order: string;
  statusFor: (appId: number) => MultiplayerStatus;
  userId: string | null;
  owners: readonly OwnerColumn[];
} & RowActions) {
  const windowed = useWindowedEntries<SharedGame, HTMLTableSectionElement>({
    items: games,
    keyOf: gameKey,
    order,
    rowHeight,
  });
  return (
    <tbody role="rowgroup" {...windowed.listProps}>
      {windowed.rows.map((row) => {
        const { item: game, index } = row.entries[0]!;
        return (
          <SharedRow
            key={game.app_id}
            game={game}
            index={index}
            offset={row.offset}
            measure={windowed.measureRow}
            status={statusFor(game.app_id)}
            userId={userId}
            owners={owners}
            {...actions}
          />
        );
      })}
    </tbody>
  );
}

const SharedRow = memo(function SharedRow({
  game,
  index,
  offset,
  measure,
  status,
  userId,
  owners,
  onOpen,
  onMenu,
}: {
  game: SharedGame;
  /** Its place among all rows, from 0. */
  index: number;
  offset: number;
  measure: (row: HTMLTableRowElement | null) => void;
  status: MultiplayerStatus;
  userId: string | null;
  owners: readonly OwnerColumn[];
} & RowActions) {
  const name = game.name === '' ? textFor.appFallbackName(game.app_id) : game.name;
  const ownerIds = new Set(game.owners.map((o) => o.steam_id));
  return (
    <tr
      ref={measure}
      data-index={index}
      role="row"
      aria-rowindex={index + 2}
      style={{ transform: `translateY(${offset}px)` }}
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
          <DownloadEstimateChip appId={game.app_id} compact />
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
